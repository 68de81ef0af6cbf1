#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds a program outside
# the tree against the installed library with find_package(orvan) and
# orvan::orvan (tests/package_consumer), and runs it: a key file, a file
# encrypted, its header read, decrypted under the stored name, and decrypted
# again from a pipe.
# Arguments: the cmake program, the build folder, a scratch folder, the C++
# compiler, and the compiler's and the linker's flags of the build (so that
# a sanitizer build links its runtime).
set -uo pipefail
cmake=$1 build=$2 scratch=$3 compiler=$4 cxx_flags=$5 linker_flags=$6
source_folder=$(cd "$(dirname "$0")/package_consumer" && pwd)
prefix=$scratch/prefix

fail() {
    echo "FAIL: $*"
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/run"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install"; }

"$cmake" -S "$source_folder" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; fail "configuring the program outside the tree"; }
"$cmake" --build "$scratch/consumer" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "building the program outside the tree"; }
# Built against the installed copy: its header, and the library of the prefix.
grep -q -- "-isystem $prefix/include" "$scratch/consumer/build.ninja" ||
    fail "the program was not compiled with the installed header folder $prefix/include"
grep -q -- "$prefix/lib/liborvan.a" "$scratch/consumer/build.ninja" ||
    fail "the program was not linked with $prefix/lib/liborvan.a"

output=$(cd "$scratch/run" && "$scratch/consumer/round_trip" 2>&1) ||
    { echo "$output"; fail "the program's round trip"; }
echo "$output"
grep -qx "stored name: letter.txt" <<<"$output" || fail "no stored name letter.txt in the output"
grep -qE "^header: name letter.txt, key material at [0-9]+ and [0-9]+, CRC-32 [0-9A-F]{8}, body from byte 35$" \
    <<<"$output" || fail "no header of letter.txt in the output"
output=$(cd "$scratch/run" && cat letter.cry | "$scratch/consumer/round_trip" --stream 2>&1) ||
    { echo "$output"; fail "decrypting from a pipe"; }
echo "$output"
echo "built and ran a program against $prefix"
