#!/usr/bin/env bash
# Builds both programs and runs the main job once in a scratch folder: make a
# key file, encrypt a file with it, decrypt the result and check its CRC-32.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

cmake --workflow --preset release >/dev/null
program=${ORVAN:-$top/build/release/orvan-en}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'Dear reader,\nthis letter travels encrypted.\n' >letter.txt
cat >demo.par <<'PARAMETERS'
# A parameter file: the second character of a line selects the entry,
# its value starts at the fourth character.
-k demo.key
-a correct horse battery staple
-l 100000
PARAMETERS

run() { echo "\$ orvan $*"; "$program" "$@" || true; echo; }

run -m -p demo.par
run -e -p demo.par -f letter.txt -c letter.crypt
run -d -p demo.par -c letter.crypt -f letter.out

cmp letter.txt letter.out && echo "letter.out equals letter.txt."
