# 32-bit ARM Linux handhelds (Debian armhf):
#   cmake -S . -B build-armhf --toolchain cmake/toolchains/armhf.cmake
set(ZARN_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZARN_CROSS_PROCESSOR armv7l)
set(ZARN_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
