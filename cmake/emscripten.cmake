# Build for the browser with Debian's emscripten (Debian: emscripten):
#
#   cmake --workflow --preset web
#
# The wasm build has no threads (the background task runs its jobs in place),
# no hardening flags (they do not link there), SIMD, which the keystream
# needs to come near native speed, and the JavaScript way of exceptions,
# since Asyncify (which lets the page's writes wait, src/web/CMakeLists.txt)
# cannot unwind through wasm exceptions. Debian's emscripten finds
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
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -msimd128")
# A build folder configured when the build took wasm exceptions keeps them
# in its cache; say how to leave them instead of failing deep in the link.
if(DEFINED CACHE{CMAKE_CXX_FLAGS} AND "$CACHE{CMAKE_CXX_FLAGS}" MATCHES "-fwasm-exceptions")
    message(FATAL_ERROR "This build folder was configured with wasm exceptions: configure it anew, "
                        "with `cmake --fresh --preset web`, then run the workflow again.")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -msimd128 -sALLOW_MEMORY_GROWTH=1")
