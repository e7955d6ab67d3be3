# Cross-compiles for macOS with zig's C++ compiler: Clang with Apple's C library headers and
# a Mach-O linker of its own, needing no SDK. For tests/check_macos.sh, which builds the
# program with it for each processor:
#   cmake -S . -B FOLDER -DCMAKE_TOOLCHAIN_FILE=tests/macos/zig-macos.cmake \
#     -DSTARSIGN_ZIG=path/to/zig -DSTARSIGN_MACOS_ARCH=x86_64|aarch64
# The SDK's libiconv, which zig lacks, is a stub beside this file: what it links cannot be
# run.
set(CMAKE_SYSTEM_NAME Darwin)
if(STARSIGN_MACOS_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
elseif(STARSIGN_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
else()
  message(FATAL_ERROR "STARSIGN_MACOS_ARCH must be x86_64 or aarch64, not '${STARSIGN_MACOS_ARCH}'")
endif()
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STARSIGN_ZIG STARSIGN_MACOS_ARCH)

set(CMAKE_CXX_COMPILER ${STARSIGN_ZIG} c++ -target ${STARSIGN_MACOS_ARCH}-macos)
# zig's linker takes no -v, which CMake gives Apple's to learn the compiler's own folders.
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/zig-rules.cmake)

# Nothing of the Linux machine's own headers and libraries; its programs (msgfmt) serve.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# iconv.h is Apple's, among zig's headers; libiconv is the stub.
get_filename_component(zig_folder ${STARSIGN_ZIG} DIRECTORY)
set(Iconv_INCLUDE_DIR ${zig_folder}/lib/libc/include/any-macos-any CACHE PATH "")
set(Iconv_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/libiconv.tbd CACHE FILEPATH "")
