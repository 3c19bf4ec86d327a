# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Installs the build into a scratch prefix and checks what a desktop and a distribution look for: the
# executable, the desktop entry and the AppStream metainfo (each passing its validator, and naming the
# installed executable, icons and entry), the hicolor icons at their sizes and the manual page.
# Usage: cmake [-DBUILD_DIR=...] -DSCRATCH=... [-DAPP_ID=...] -DBINDIR=... -DDATADIR=... -DMANDIR=...
#        -P install_test.cmake
# With BUILD_DIR, that build is installed into the scratch prefix first and removed after a pass;
# without it, SCRATCH is a prefix that already holds the files (a package's, unpacked) and is left as
# it is. Without APP_ID, the application id is the name of the one desktop entry there.
if(DEFINED BUILD_DIR)
    file(REMOVE_RECURSE "${SCRATCH}")
    execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${SCRATCH}"
        RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install failed: ${result}")
    endif()
endif()
if(NOT DEFINED APP_ID)
    file(GLOB entries RELATIVE "${SCRATCH}/${DATADIR}/applications" "${SCRATCH}/${DATADIR}/applications/*.desktop")
    list(LENGTH entries count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "not one desktop entry in ${SCRATCH}/${DATADIR}/applications: ${entries}")
    endif()
    string(REGEX REPLACE "\\.desktop$" "" APP_ID "${entries}")
endif()

set(failures)
function(fail text)
    set(failures ${failures} "${text}" PARENT_SCOPE)
endfunction()

function(require_tool variable name package)
    find_program(${variable} ${name})
    if(NOT ${variable})
        message(FATAL_ERROR "${name} is needed to check the installed files; it comes with the Debian "
            "package ${package} (scripts/install-deps.sh test installs it)")
    endif()
endfunction()
require_tool(DESKTOP_FILE_VALIDATE desktop-file-validate desktop-file-utils)
require_tool(APPSTREAMCLI appstreamcli appstream)
require_tool(GZIP gzip gzip)

# Runs a validator and records its output when it does not pass.
function(validate)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        list(JOIN ARGN " " command)
        fail("${command} failed (${status}):\n${out}")
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(entry "${SCRATCH}/${DATADIR}/applications/${APP_ID}.desktop")
set(metainfo "${SCRATCH}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml")
set(manual "${SCRATCH}/${MANDIR}/man1/tarkanis-editor.1.gz")
foreach(path IN ITEMS "${entry}" "${metainfo}" "${manual}")
    if(NOT EXISTS "${path}")
        fail("not installed: ${path}")
    endif()
endforeach()

if(EXISTS "${entry}")
    validate(${DESKTOP_FILE_VALIDATE} "${entry}")
    # The validator checks the entry's form; whether it names what was installed is checked here.
    file(STRINGS "${entry}" execLine REGEX "^Exec=")
    file(STRINGS "${entry}" iconLine REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" program "${execLine}")
    string(REGEX REPLACE "^Icon=" "" icon "${iconLine}")
    set(executable "${SCRATCH}/${BINDIR}/${program}")
    execute_process(COMMAND test -f "${executable}" -a -x "${executable}" RESULT_VARIABLE notExecutable)
    if(program STREQUAL "" OR notExecutable)
        fail("the entry's Exec= names '${program}', but ${executable} is no installed executable")
    endif()
    if(NOT icon STREQUAL APP_ID)
        fail("the entry's Icon= is '${icon}', not the application id ${APP_ID}")
    endif()
endif()
if(EXISTS "${metainfo}")
    validate(${APPSTREAMCLI} validate --no-net "${metainfo}")
    # The tree check also finds the desktop entry that the metainfo's launchable names.
    validate(${APPSTREAMCLI} validate-tree --no-net "${SCRATCH}")
endif()

# Each PNG must be as large as the folder it lies in says: its width and height are the 8 bytes at
# offset 16, in the PNG header.
set(iconDir "${SCRATCH}/${DATADIR}/icons/hicolor")
foreach(size IN ITEMS 16 24 32 48 64 128 256)
    set(png "${iconDir}/${size}x${size}/apps/${APP_ID}.png")
    if(NOT EXISTS "${png}")
        fail("not installed: ${png}")
        continue()
    endif()
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR sizeHex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "0000000" sizeHex "${sizeHex}")
    string(REGEX REPLACE "^0*(........)$" "\\1" sizeHex "${sizeHex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL "${sizeHex}${sizeHex}")
        fail("${png} is not a ${size}x${size} PNG (header ${header})")
    endif()
endforeach()
set(svg "${iconDir}/scalable/apps/${APP_ID}.svg")
if(NOT EXISTS "${svg}")
    fail("not installed: ${svg}")
endif()

if(EXISTS "${manual}")
    validate(${GZIP} --test "${manual}")
endif()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
if(DEFINED BUILD_DIR)
    file(REMOVE_RECURSE "${SCRATCH}")
endif()
message(STATUS "installed and valid: ${SCRATCH} (${APP_ID})")
