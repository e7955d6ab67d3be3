# Read by CMake after its rules for Clang on macOS (see zig-macos.cmake): the compiler's
# verbose flag without Apple's linker's -v, which zig's linker refuses.
set(CMAKE_CXX_VERBOSE_FLAG "-v")
