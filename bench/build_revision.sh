#!/usr/bin/env bash
# Builds the bench preset of a given revision into a folder of its own, so
# that the benchmarks can time it side by side with the working tree's build:
#   bench/build_revision.sh REVISION FOLDER
# FOLDER receives the revision's sources (from git archive, so neither the
# working tree nor its branches are touched) and its build in
# FOLDER/build/bench, the folder that the benchmarks' --baseline option takes.
set -euo pipefail
if (($# != 2)); then
    echo "usage: $0 REVISION FOLDER" >&2
    exit 2
fi
revision=$1
folder=$2
top=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
git -C "$top" archive --format=tar "$revision" | tar -x -C "$folder"
cd "$folder"
cmake --workflow --preset bench >/dev/null
echo "$folder/build/bench"
