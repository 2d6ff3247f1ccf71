# Cross-compiles mapkod for 64-bit Windows with Debian's mingw-w64, the
# posix-threads variant (std::thread and std::mutex need it), and runs what it
# builds under Wine.
#
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
#
# Executables are linked statically against libgcc, libstdc++ and winpthread,
# so mapkod.exe is one file to copy into a data directory.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MAPKOD_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(MAPKOD_MINGW_CXX ${MAPKOD_MINGW_TRIPLET}-g++-posix)
if(NOT MAPKOD_MINGW_CXX)
  message(FATAL_ERROR "${MAPKOD_MINGW_TRIPLET}-g++-posix missing (Debian package g++-mingw-w64-x86-64-posix; "
                      "scripts/setup-deps build windows installs it)")
endif()
set(CMAKE_C_COMPILER ${MAPKOD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MAPKOD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MAPKOD_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw sysroot only, never from the host;
# programs (pkg-config aside, which finds nothing there) still run from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MAPKOD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/${MAPKOD_MINGW_TRIPLET}/lib/pkgconfig)

# -static also takes libwinpthread.a instead of libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GoogleTest has no mingw build in Debian; find_package(GTest) builds it from
# the source package (/usr/src/googletest) with this compiler.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw-gtest)

# Test discovery and ctest run the .exe files through Wine, in a prefix of the
# build tree's own so that runs of different trees never share a wineserver.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tests/e2e_win/wine-run --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
