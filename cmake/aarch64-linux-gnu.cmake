# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The program is linked static, as on x86-64, so qemu-aarch64 runs it as it
# stands; CTest and test discovery run the test binaries through qemu-aarch64
# with the ARM libraries of the cross compiler.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ESTMOD_CROSS_PREFIX aarch64-linux-gnu- CACHE STRING "Prefix of the cross compiler's tools")
set(CMAKE_C_COMPILER ${ESTMOD_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ESTMOD_CROSS_PREFIX}g++)

find_program(ESTMOD_QEMU_AARCH64 qemu-aarch64)
if(ESTMOD_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ESTMOD_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()

# Headers and libraries from the ARM tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
