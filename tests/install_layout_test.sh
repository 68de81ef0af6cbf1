#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks the result: exactly the
# expected files, both editions runnable from the PATH, and man finding both
# pages (the German one also for a German reader) and showing them without
# a warning.
# Arguments: the cmake program, the build folder, a scratch folder, the
# build's configuration in lower case (it names one of the package's files).
set -uo pipefail
cmake=$1 build=$2 scratch=$3 config=$4
prefix=$scratch/prefix

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }

expected="bin/orvan
bin/orvan-de
bin/orvan-en
include/orvan/orvan.h
lib/cmake/orvan/orvanConfig.cmake
lib/cmake/orvan/orvanConfigVersion.cmake
lib/cmake/orvan/orvanTargets-$config.cmake
lib/cmake/orvan/orvanTargets.cmake
lib/liborvan.a
share/bash-completion/completions/orvan
share/doc/orvan/LICENSE
share/doc/orvan/README.md
share/doc/orvan/examples/encrypt.par
share/man/de/man1/orvan-de.1.gz
share/man/de/man1/orvan.1.gz
share/man/man1/orvan-de.1.gz
share/man/man1/orvan-en.1.gz
share/man/man1/orvan.1.gz
share/zsh/vendor-completions/_orvan"
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed == "$expected" ]] ||
    fail "installed files differ from the expected ones:$(diff <(echo "$expected") <(echo "$installed") | sed 's/^/\n    /')"

for program in orvan-en orvan-de orvan; do
    [[ $(stat -c %a "$prefix/bin/$program" 2>/dev/null) == 755 ]] || fail "$program is not installed with mode 755"
done
version=$(cd "$scratch" && PATH="$prefix/bin:$PATH" orvan --version)
[[ $version =~ ^orvan\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "orvan --version from the PATH printed '$version'"

# The usage screen's first line, and its status.
check_usage() {
    local program=$1 title=$2 output status
    output=$(cd "$scratch" && PATH="$prefix/bin:$PATH" "$program" 2>&1)
    status=$?
    [[ $(PATH="$prefix/bin:$PATH" command -v "$program") == "$prefix/bin/$program" ]] ||
        fail "$program is not found in $prefix/bin through the PATH"
    ((status == 11)) || fail "$program without arguments ended with status $status, not 11"
    grep -qxF "$title" <<<"$output" || fail "$program without arguments did not print \"$title\""
}
check_usage orvan-en "Encryption and decryption of files and creation of random files."
check_usage orvan-de "Ver- und Entschluesselung von Dateien und Erzeugung von Schluesseldateien."

# The installed example parameter file reads as its comments say: they are
# ignored, and its entries give the mode and the three files.
cp "$prefix/share/doc/orvan/examples/encrypt.par" "$scratch/"
echo_lines=$(cd "$scratch" && "$prefix/bin/orvan-en" -p encrypt.par | head -n 4)
[[ $echo_lines == "Crypted file: letter.crypt
Plain file: letter.txt
Key file: office.key
Parameter file: encrypt.par" ]] ||
    fail "the example parameter file gives another echo:"$'\n'"$echo_lines"

if command -v man >/dev/null; then
    man_path=$prefix/share/man
    check_found() {
        local want=$1 got
        shift
        got=$(MANPATH=$man_path man "$@" 2>&1)
        [[ $got == "$want" ]] || fail "man $* found \"$got\", not \"$want\""
    }
    check_found "$man_path/man1/orvan-en.1.gz" -w orvan-en
    check_found "$man_path/man1/orvan-de.1.gz" -w orvan-de
    check_found "$man_path/de/man1/orvan-de.1.gz" -L de -w orvan-de
    check_found "$man_path/man1/orvan.1.gz" -L en -w orvan
    check_found "$man_path/de/man1/orvan.1.gz" -L de -w orvan
    for page in man1/orvan-en.1.gz man1/orvan-de.1.gz de/man1/orvan-de.1.gz man1/orvan.1.gz de/man1/orvan.1.gz; do
        err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$man_path/$page" 2>&1 >/dev/null)
        [[ -z $err ]] || fail "man -l $page warned: $err"
    done
else
    fail "man is not installed"
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "installed and checked in $prefix"
