# Bash completion of the orvan program: its commands, each command's
# options, and files (folders for -C).

_orvan()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --) break ;;
        -k | --key | -o | --output | -C | --output-dir | -j | --jobs | --suffix | -l | --length | \
            --authentication-file) ((i++)) ;;
        -*) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    case $prev in
    -k | --key | -o | --output | --authentication-file)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return ;;
    -C | --output-dir)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return ;;
    -j | --jobs | -l | --length | --suffix)
        COMPREPLY=()
        return ;;
    esac

    local options
    case $command in
    keygen) options="--length --authentication-file --force --quiet --json --help" ;;
    encrypt) options="--key --output --output-dir --suffix --force --jobs --quiet --json --help" ;;
    decrypt) options="--key --output --output-dir --force --jobs --quiet --json --help" ;;
    verify | inspect) options="--key --jobs --quiet --json --help" ;;
    *) options="--help --version" ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "keygen encrypt decrypt verify inspect" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _orvan orvan
