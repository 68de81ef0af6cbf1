# Build for the browser with Debian's emscripten (Debian: emscripten):
#
#   cmake --workflow --preset web
#
# The wasm build has no threads (the background task runs its jobs in place),
# no hardening flags (they do not link there), wasm exceptions and SIMD, which
# the keystream needs to come near native speed. Debian's emscripten finds
# its optimiser's JavaScript modules only through NODE_PATH, and the
# JavaScript it generates runs under node 20 only without node's own fetch.
set(ORVAN_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
set(ORVAN_NODE_PATH /usr/share/nodejs CACHE PATH "Where the node modules of emscripten's tools are")
set(ENV{NODE_PATH} ${ORVAN_NODE_PATH})

find_program(ORVAN_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVAN_NODE} --no-experimental-fetch)

include(${ORVAN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_CXX_COMPILER_LAUNCHER /usr/bin/env NODE_PATH=${ORVAN_NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER /usr/bin/env NODE_PATH=${ORVAN_NODE_PATH})
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions -msimd128 -sALLOW_MEMORY_GROWTH=1")
