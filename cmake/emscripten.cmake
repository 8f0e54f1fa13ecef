# Builds the page with emscripten: its own toolchain file, from the
# emscripten that EMSCRIPTEN_ROOT names, Debian's by default (an emsdk's is
# its upstream/emscripten).
set(EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "The emscripten that builds the page")
# emscripten runs its JavaScript optimizer with node, which finds Debian's
# node-acorn only where NODE_PATH points; an emsdk brings its own and needs
# none.
set(EMSCRIPTEN_NODE_PATH /usr/share/nodejs CACHE PATH "The node modules that emscripten's optimizer takes (NODE_PATH)")
# The checks of the compiler read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_ROOT EMSCRIPTEN_NODE_PATH)

include("${EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# For the checks of the compiler, which run in this process, and for the
# links of the build, where the optimizer runs.
set(ENV{NODE_PATH} "${EMSCRIPTEN_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=${EMSCRIPTEN_NODE_PATH}")
