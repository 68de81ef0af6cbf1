#!/usr/bin/env bash
# Checks the manual pages given as arguments: each renders on every output
# device man uses without a single warning of the formatter or of man, its
# NAME line gives a whatis entry, it has the sections a page of this kind
# needs, its OPTIONS section has an item for every switch and its EXIT STATUS
# section one for every status.
set -uo pipefail

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Fails when a command exits non-zero or writes anything to standard error.
quiet() {
    local what=$1 err
    shift
    err=$("$@" 2>&1 >/dev/null)
    local status=$?
    if ((status != 0)) || [[ -n $err ]]; then
        fail "$what (exit status $status)"
        printf '%s\n' "$err" | sed 's/^/    /'
    fi
}

for tool in groff man lexgrog; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

for page in "$@"; do
    # The editions' switches; the orvan program's options, each with its
    # long form.
    switches=(-e -d -m -k -p -c -f -l -a) codes=(0 11 12 14)
    orvan_switches=("-k, --key" "-o, --output" "-C, --output-dir" "-f, --force" "-j, --jobs" "-q, --quiet"
                    --json --suffix "-l, --length" --authentication-file "-h, --help" --version)
    case $page in
    */orvan-en.1)
        sections=(NAME SYNOPSIS DESCRIPTION OPTIONS "PARAMETER FILE" FILES "EXIT STATUS"
                  EXAMPLES SECURITY "SEE ALSO")
        options=OPTIONS statuses="EXIT STATUS" ;;
    */orvan-de.1)
        sections=(BEZEICHNUNG ÜBERSICHT BESCHREIBUNG OPTIONEN PARAMETERDATEI DATEIEN EXIT-STATUS
                  BEISPIELE SICHERHEIT "SIEHE AUCH")
        options=OPTIONEN statuses=EXIT-STATUS ;;
    */de/orvan.1)
        sections=(BEZEICHNUNG ÜBERSICHT BESCHREIBUNG BEFEHLE OPTIONEN EXIT-STATUS UMGEBUNGSVARIABLEN
                  BEISPIELE SICHERHEIT "SIEHE AUCH")
        options=OPTIONEN statuses=EXIT-STATUS switches=("${orvan_switches[@]}") codes=(0 1 2) ;;
    */orvan.1)
        sections=(NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" ENVIRONMENT
                  EXAMPLES SECURITY "SEE ALSO")
        options=OPTIONS statuses="EXIT STATUS" switches=("${orvan_switches[@]}") codes=(0 1 2) ;;
    *)
        fail "$page: no expectations for a page of this name"
        continue ;;
    esac

    # Not -z: without output, troff never looks up a glyph and stays silent
    # about characters the device lacks.
    for device in utf8 latin1 ascii; do
        quiet "$page: groff -T$device -ww" groff -man -T"$device" -ww "$page"
    done
    for locale in C.UTF-8 C; do
        quiet "$page: man -l in the $locale locale" \
            env LC_ALL="$locale" MANWIDTH=80 man --warnings=w -l "$page"
    done
    quiet "$page: no whatis entry from its NAME section" lexgrog "$page"

    text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
    found=()
    while IFS= read -r heading; do found+=("$heading"); done < <(printf '%s\n' "$text" | grep -E '^[^ ]' | sed 1d | sed '$d')
    if [[ "${found[*]}" != "${sections[*]}" ]]; then
        fail "$page: sections are (${found[*]}), expected (${sections[*]})"
    fi

    section() {
        printf '%s\n' "$text" | awk -v h="$1" '/^[^ ]/ { on = ($0 == h); next } on'
    }
    # The synopsis fits an 80-column terminal and breaks its lines only
    # between a switch with its value and the next, or before an operand.
    synopsis=$(env LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null |
               awk '/^[^ ]/ { on = (++heading == 3); next } on && NF')
    while IFS= read -r line; do
        width=$(LC_ALL=C.UTF-8 && echo "${#line}")
        ((width <= 80)) || fail "$page: synopsis line wider than 80 columns: $line"
        # A continued line starts with a switch, or with a file operand
        # after a line that ends with no switch waiting for its value.
        [[ $line =~ ^\ {7}[^\ ] || $line =~ ^\ +[-[] || $line =~ ^\ +[[:alpha:]] ]] ||
            fail "$page: synopsis line breaks inside a switch: $line"
        [[ $line != *- && ! $line =~ \ \[?-[a-z]$ ]] || fail "$page: synopsis line parts a value: $line"
    done <<<"$synopsis"
    [[ -n $synopsis ]] || fail "$page: no synopsis at 80 columns"

    items=$(section "$options")
    for switch in "${switches[@]}"; do
        grep -qE -- "^       $switch( |\$)" <<<"$items" || fail "$page: $options has no item for $switch"
    done
    items=$(section "$statuses")
    for status in "${codes[@]}"; do
        grep -qE "^       $status( |\$)" <<<"$items" || fail "$page: $statuses has no item for $status"
    done
done

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "checked: $*"
