# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers, the variant built on POSIX
# threads: its libstdc++ has std::thread and std::mutex, which Qt needs, where the win32 one has none.
# Used by scripts/build-windows.sh for the cross Qt and for the editor alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARKANIS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARKANIS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARKANIS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARKANIS_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot and from the prefixes given in CMAKE_PREFIX_PATH
# (the cross Qt); programs that run during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TARKANIS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
