# Shared part of the ARM toolchain files (armhf.cmake, arm64.cmake): Debian's
# cross compiler for ZARN_CROSS_TRIPLET, the target's own libraries from the
# multiarch directories (libsdl1.2-compat-dev:<arch>, libgtest-dev:<arch>),
# and qemu-user to run what is built, tests included.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ZARN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${ZARN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZARN_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZARN_CROSS_TRIPLET})

# Libraries, headers and CMake packages of the target only; programs (cmake,
# pkg-config, Xvfb...) of the build machine. The target's files live in the
# ordinary tree under their multiarch names, so the root is / itself.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target: its .pc files only, never the build
# machine's (Debian 12 has no <triplet>-pkg-config for foreign architectures).
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/${ZARN_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# No binfmt handler is assumed: every target program (tests, their children,
# the picture generator) runs through this. `-L /` makes the target's own
# loader and the multiarch libraries (libstdc++6:<arch>, libSDL-1.2:<arch>)
# the ones used, whatever QEMU_LD_PREFIX says; the cross toolchain's
# /usr/<triplet>/lib has no SDL.
find_program(ZARN_QEMU ${ZARN_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARN_QEMU} -L /)
