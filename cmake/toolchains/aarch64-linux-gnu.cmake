# Cross build of the core for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the arm64 builds of the libraries, installed beside the machine's
# own through dpkg's multiarch (scripts/bootstrap --cross). The programs run under qemu-user.
#
#   cmake -S . -B build-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#     -DKAVRO_BUILD_JAVA=OFF -DKAVRO_BUILD_RENDERER=OFF -DKAVRO_BUILD_BENCH=OFF
#
# scripts/test cross does this and runs CTest; by hand, export KAVRO_TEST_EMULATOR (the emulator
# command below, words separated by blanks) so that the tests run kavro-sim and kavroctl through
# it too.
#
# Left out of such a build: the Java desktop host and the JVM tests (the desktop's stand-in for
# the phone's Java side; they would need an arm64 JDK under the emulator), the SDL renderer and
# the desktop runner (desktop only), the benchmarks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The libraries live in Debian's multiarch folders (/usr/lib/aarch64-linux-gnu,
# /usr/include/aarch64-linux-gnu); the C library and libstdc++ of the cross compiler under
# /usr/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
# Programs (javac, python3, qemu) are the build machine's. Libraries, headers and packages are
# looked for in the multiarch folders of the usual prefixes as well as under the root above;
# CMAKE_LIBRARY_ARCHITECTURE makes the arm64 folder the one searched, and the linker refuses an
# amd64 library should one ever be picked.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config (used by some find modules) reports the arm64 packages.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
# CTest and gtest_discover_tests run the test programs through the emulator. The loader comes
# from the cross compiler's C library (-L); its libc, libstdc++ and libgcc_s must be the same
# build, so they are looked up there first, before the multiarch folders that hold the other
# arm64 libraries (and a libc6:arm64 of another version that the -dev packages pull in).
find_program(KAVRO_QEMU_AARCH64 qemu-aarch64)
if(KAVRO_QEMU_AARCH64 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${KAVRO_QEMU_AARCH64};-L;/usr/aarch64-linux-gnu;-E;LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib")
endif()
