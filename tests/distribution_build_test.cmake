# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
cmake_minimum_required(VERSION 3.25)
# Configures the source tree as a distribution does, with -DBUILD_TESTING=OFF and no option of the
# project's own, and reads CMake's file API to check that the build makes the program and nothing
# else (besides the tool that renders its icons) and that no warning is an error in it.
# Usage: cmake -DSOURCE_DIR=... -DSCRATCH=... -DGENERATOR=... -DCXX=... -P distribution_build_test.cmake
file(REMOVE_RECURSE "${SCRATCH}")
set(api "${SCRATCH}/.cmake/api/v1")
file(WRITE "${api}/query/codemodel-v2" "")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${SCRATCH}" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${CXX}" -DBUILD_TESTING=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring with -DBUILD_TESTING=OFF failed (${result}):\n${output}")
endif()

file(GLOB index "${api}/reply/index-*.json")
file(READ "${index}" json)
string(JSON codemodelFile GET "${json}" reply codemodel-v2 jsonFile)
file(READ "${api}/reply/${codemodelFile}" codemodel)
string(JSON targets GET "${codemodel}" configurations 0 targets)
string(JSON targetCount LENGTH "${targets}")

set(failures)
set(executables)
math(EXPR last "${targetCount} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${targets}" ${i} name)
    string(JSON targetFile GET "${targets}" ${i} jsonFile)
    file(READ "${api}/reply/${targetFile}" target)
    string(JSON type GET "${target}" type)
    if(type STREQUAL "EXECUTABLE")
        list(APPEND executables ${name})
    endif()
    string(JSON groupCount ERROR_VARIABLE noGroups LENGTH "${target}" compileGroups)
    if(noGroups OR groupCount EQUAL 0)
        continue()
    endif()
    math(EXPR lastGroup "${groupCount} - 1")
    foreach(group RANGE ${lastGroup})
        string(JSON fragments ERROR_VARIABLE noFragments GET "${target}" compileGroups ${group}
            compileCommandFragments)
        # -Werror alone turns every warning into an error; -Werror=NAME (Debian's flags carry
        # -Werror=format-security) only the one it names, which a distribution chooses itself.
        if(NOT noFragments AND fragments MATCHES "(-Werror|/WX)[ \"]")
            list(APPEND failures "${name} is compiled with warnings as errors")
        endif()
    endforeach()
endforeach()

list(SORT executables)
list(JOIN executables ", " built)
if(NOT built STREQUAL "render_icon, tarkanis-editor")
    list(APPEND failures "It builds the executables ${built}, not only the program and its icon tool")
endif()

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "-DBUILD_TESTING=OFF builds ${built}, with no warning as an error")
