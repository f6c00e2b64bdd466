# The browser build makes only the page: no tests, no benchmarks, no runner, and the
# program's .js and .wasm beside index.html at the top of the build folder.
set(BUILD_TESTING OFF)
set(KD_BUILD_BENCH OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Debian's emcc runs node scripts that need node modules from the system's folder.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
