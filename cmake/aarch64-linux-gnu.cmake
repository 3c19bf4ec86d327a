# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit ARM Linux (Debian's arm64) on an amd64 Debian with its multiarch cross
# tools: crossbuild-essential-arm64, and the arm64 libraries (qt6-base-dev:arm64, ...) installed beside
# the machine's own, in /usr/lib/aarch64-linux-gnu. Qt's tools (moc, rcc, uic) are the host's. Programs
# of the target run through qemu-user, when it is installed: the tests, and GoogleTest's listing of them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TARKANIS_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TARKANIS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TARKANIS_CROSS_TRIPLET}-g++)
set(PKG_CONFIG_EXECUTABLE ${TARKANIS_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Multiarch: no sysroot; the arm64 libraries and headers lie beside this machine's own, which CMake
# tells apart by the library architecture it reads from the compiler.
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools run during the build")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake packages")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(TARKANIS_QEMU_AARCH64 qemu-aarch64-static)
if(TARKANIS_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARKANIS_QEMU_AARCH64})
endif()
