# 64-bit ARM Linux handhelds (Debian arm64):
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/arm64.cmake
set(ZARN_CROSS_TRIPLET aarch64-linux-gnu)
set(ZARN_CROSS_PROCESSOR aarch64)
set(ZARN_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
