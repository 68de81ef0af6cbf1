#!/usr/bin/env bash
# The orvan program's shell completions: the bash one offers each command's
# own options, commands before the command, and files or folders where a
# value is a path; the zsh one is a valid zsh file for compinit.
# Arguments: the bash and the zsh completion file.
set -uo pipefail
bash_file=$(realpath "$1") zsh_file=$(realpath "$2")

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/letters" "$scratch/keys"
touch "$scratch/letters.txt" "$scratch/letters.crypt"

# completes WORD... : what the completion offers for the last word.
completes() {
    (
        cd "$scratch" || exit 1
        # shellcheck source=/dev/null
        source "$bash_file"
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _orvan
        printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
    )
}

check() {
    local want=$1 got
    shift
    got=$(completes "$@")
    [[ $got == "$want" ]] || fail "orvan ${*:2}: offered '$got', not '$want'"
}

check "decrypt" orvan dec
check "encrypt" orvan -q enc
check "keygen" orvan --json k
check "inspect" orvan -k office.key ins
check "--help --version" orvan --
check "--key" orvan encrypt --ke
check "--suffix" orvan encrypt letters.txt --su
check "" orvan verify --su
check "--length" orvan keygen --le
check "--output --output-dir" orvan decrypt --ou
check "letters letters.crypt letters.txt" orvan encrypt -k office.key let
check "letters" orvan decrypt -C let
check "keys" orvan decrypt --output-dir k
check "" orvan encrypt -j ""
check "letters letters.crypt letters.txt" orvan verify -- let

grep -q '^complete -F _orvan orvan$' "$bash_file" || fail "$bash_file does not register _orvan for orvan"

if command -v zsh >/dev/null; then
    err=$(zsh -n "$zsh_file" 2>&1) || fail "zsh -n $zsh_file: $err"
    [[ $(head -n 1 "$zsh_file") == "#compdef orvan" ]] || fail "$zsh_file does not begin with '#compdef orvan'"
    # compinit finds it in its folder and binds it to orvan.
    bound=$(zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D; print -r -- ${_comps[orvan]}' \
            zsh "$(dirname "$zsh_file")" 2>&1)
    [[ $bound == _orvan ]] || fail "compinit binds '$bound' to orvan, not _orvan"
else
    fail "zsh is not installed"
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "checked: $bash_file $zsh_file"
