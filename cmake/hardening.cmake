# The hardening that Debian's own packages get (dpkg-buildflags with hardening=+all), for
# every build type that optimises, so that a build from the README is as hardened as the
# package. Sanitizer and fuzzing builds go without: they instrument the same functions.
include(CheckCXXCompilerFlag)

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

if(WIN32)
  # Address space layout randomisation with high-entropy addresses, and no execution from
  # data pages.
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
elseif(NOT STARSIGN_SANITIZE)
  # A position-independent executable, its libraries compiled as part of it: -fPIE, not the
  # -fPIC that CMake would give them, with which every call between functions would go
  # through the PLT and none be inlined (7 % more instructions per token).
  # macOS links every executable so, and its compiler takes no -pie.
  add_compile_options(-fPIE)
  if(NOT APPLE)
    add_link_options(-pie)
  endif()
  set(hardening_flags -fstack-protector-strong -Wformat -Werror=format-security)
  # A flag that the compiler only warns it ignores (Clang's -fstack-clash-protection off
  # Linux) would fail every compile under -Werror: it counts as missing.
  set(CMAKE_REQUIRED_FLAGS -Werror)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "have${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
      list(APPEND hardening_flags ${flag})
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  add_compile_options("$<${optimised}:${hardening_flags}>")
  # Fortified libc calls need optimisation; _FORTIFY_SOURCE is undefined first, as some
  # compilers define it already.
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # ELF's RELRO with immediate binding: relocations bound at start, then read-only. Apple's
  # linker has no -z.
  if(NOT APPLE)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()

# Paths of the build machine stay out of the binaries, so that builds from two folders are
# bit for bit the same (their build IDs too). The build folder is mapped without its final
# slash, as the folder itself is recorded too: Ninja compiles in it, and the debugging
# information names it as the folder of every source. Where both maps fit, as for a build
# folder inside the sources, the build folder's wins: GCC takes the last map given, Clang
# the longest. An RPM build turns this off: rpm rewrites the paths itself when it moves the
# debugging information and the sources into their debuginfo packages, and finds the
# sources by those paths.
option(STARSIGN_MAP_PATHS "Keep the build machine's paths out of the binaries" ON)
if(STARSIGN_MAP_PATHS)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
