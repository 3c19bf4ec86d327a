# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program file holds Qt and, through it, other people's code: NOTICES.txt names each part,
# its licence and where its source comes from, followed by the licence texts themselves. The texts come
# from the Qt source that the cross Qt was built from (scripts/build-windows.sh copies them into the
# cross Qt's folder, under licences/) and from Debian's copyright file of the MinGW-w64 runtime that
# every program is linked with. Sets TARKANIS_WINDOWS_NOTICES to the file's path.

set(qt_licences ${QT6_INSTALL_PREFIX}/licences)
if(NOT EXISTS ${qt_licences}/SOURCE.txt)
    message(FATAL_ERROR "The cross Qt in ${QT6_INSTALL_PREFIX} has no licences/SOURCE.txt: build it with "
        "scripts/build-windows.sh, which copies the licence texts of its source beside it.")
endif()
set(mingw_copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright)
if(NOT EXISTS ${mingw_copyright})
    message(FATAL_ERROR "${mingw_copyright} is missing: the MinGW-w64 runtime's notices come from it "
        "(package mingw-w64-x86-64-dev).")
endif()

# Each part linked into the program: its name, what it is there for and its licence, and its licence
# texts, as paths below the cross Qt's licences/ folder (absolute paths come from this machine).
set(parts qt freetype harfbuzz pcre2 double_conversion md4c libpng zlib tinycbor hashes easing mingw)
set(qt_name "Qt ${Qt6_VERSION} (Qt Base: Qt Core, Qt Gui, Qt Widgets and their Windows plugins)")
set(qt_licence "LGPL-3.0-only. Copyright (C) The Qt Company Ltd. and other contributors.")
set(qt_texts LICENSES/LGPL-3.0-only.txt)
set(freetype_name "FreeType 2, the font renderer of Qt Gui")
set(freetype_licence "FreeType Project License (FTL), one of its two licences. Portions of this software are
copyright (C) 2022 The FreeType Project (www.freetype.org). All rights reserved.")
set(freetype_texts src/3rdparty/freetype/docs/FTL.TXT src/3rdparty/freetype/LICENSE.txt
    src/3rdparty/freetype/BDF-LICENSE.txt src/3rdparty/freetype/PCF-LICENSE.txt
    src/3rdparty/freetype/ZLIB-LICENSE.txt)
set(harfbuzz_name "HarfBuzz, the text shaper of Qt Gui")
set(harfbuzz_licence "MIT (\"Old MIT\"), with the copyright holders named in its text.")
set(harfbuzz_texts src/3rdparty/harfbuzz-ng/COPYING)
set(pcre2_name "PCRE2, the regular expressions of Qt Core")
set(pcre2_licence "BSD-3-Clause, with the exemption for library-like binary packages in its text.")
set(pcre2_texts src/3rdparty/pcre2/LICENCE src/3rdparty/pcre2/LICENCE-SLJIT)
set(double_conversion_name "double-conversion, the number conversions of Qt Core")
set(double_conversion_licence "BSD-3-Clause.")
set(double_conversion_texts src/3rdparty/double-conversion/LICENSE)
set(md4c_name "MD4C, the Markdown reader of Qt Gui")
set(md4c_licence "MIT.")
set(md4c_texts src/3rdparty/md4c/LICENSE.md)
set(libpng_name "libpng, the PNG reader of Qt Gui")
set(libpng_licence "PNG Reference Library License version 2 and the libpng license.")
set(libpng_texts src/3rdparty/libpng/LICENSE)
set(zlib_name "zlib, the compression of Qt Core and of the PNG reader")
set(zlib_licence "Zlib.")
set(zlib_texts src/3rdparty/zlib/LICENSE)
set(tinycbor_name "TinyCBOR, the CBOR streams of Qt Core")
set(tinycbor_licence "MIT.")
set(tinycbor_texts src/3rdparty/tinycbor/LICENSE)
set(hashes_name "The hash functions of Qt Core (QCryptographicHash)")
set(hashes_licence "SHA-1, MD4 and MD5: public domain. SHA-224 to SHA-512 (RFC 6234): BSD-3-Clause.
SHA-3 (Keccak): CC0-1.0, with Brian Gladman's endianness header under its own terms. BLAKE2: CC0-1.0 or
Apache-2.0.")
set(hashes_texts src/3rdparty/rfc6234/LICENSE src/3rdparty/sha3/CC0_LICENSE src/3rdparty/sha3/BRG_ENDIAN_LICENSE)
set(easing_name "Easing equations by Robert Penner, the animation curves of Qt Core")
set(easing_licence "BSD-3-Clause.")
set(easing_texts src/3rdparty/easing/LICENSE)
set(mingw_name "The MinGW-w64 runtime and its POSIX threads (winpthreads), and GCC's libstdc++ and libgcc")
set(mingw_licence "MinGW-w64: ZPL-2.1 and the terms in Debian's copyright file below (winpthreads: MIT
and BSD-3-Clause). libstdc++ and libgcc: GPL-3.0-or-later with the GCC Runtime Library Exception 3.1,
which sets no condition on a program compiled with GCC.")
set(mingw_texts ${mingw_copyright})

file(READ ${qt_licences}/SOURCE.txt qt_source)
string(CONCAT notices
    "${TARKANIS_DISPLAY_NAME} ${PROJECT_VERSION}: licences and notices\n"
    "\n"
    "The program is free software under the GNU General Public License, version 3 or any later\n"
    "version (GPL-3.0-or-later); its text is in LICENSE.txt beside the program, and the program file\n"
    "holds it as a resource. Its source, with the scripts that build this program file and the exact\n"
    "Qt it links, is at ${PROJECT_HOMEPAGE_URL}.\n"
    "\n"
    "The program file also holds the following parts, linked statically. Qt was built from\n"
    "${qt_source}"
    "Under the LGPL, you may change Qt and build the program again with it: the scripts named above\n"
    "do both, from the program's own source.\n")
foreach(part IN LISTS parts)
    string(REPLACE "\n" "\n  " licence "${${part}_licence}")
    string(APPEND notices "\n- ${${part}_name}\n  ${licence}\n")
endforeach()
foreach(part IN LISTS parts)
    foreach(text IN LISTS ${part}_texts)
        # Named by where it comes from, not by where this machine keeps it: two builds must agree.
        set(label "${text}, from this machine's Debian package")
        if(NOT IS_ABSOLUTE ${text})
            set(label "${text}, from the Qt source")
            set(text ${qt_licences}/${text})
        endif()
        if(NOT EXISTS ${text})
            message(FATAL_ERROR "The licence text ${text} of ${${part}_name} is missing.")
        endif()
        file(READ ${text} content)
        string(APPEND notices "\n\n======== ${${part}_name}: ${label}\n\n${content}")
    endforeach()
endforeach()
# Windows line ends, so that any text viewer shows the lines; written only when they change, so that a
# new configure run does not link the program again.
string(REPLACE "\r" "" notices "${notices}")
string(REPLACE "\n" "\r\n" notices "${notices}")
set(TARKANIS_WINDOWS_NOTICES ${PROJECT_BINARY_DIR}/NOTICES.txt)
file(WRITE ${PROJECT_BINARY_DIR}/NOTICES.txt.new "${notices}")
configure_file(${PROJECT_BINARY_DIR}/NOTICES.txt.new ${TARKANIS_WINDOWS_NOTICES} COPYONLY)
