# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A Windows build makes one program file: the cross Qt is static (scripts/build-windows.sh), and every
# program links MinGW's runtime statically too, so that nothing but Windows' own DLLs has to lie beside
# it. What ships with it besides: the program's licence and the notices of everything linked into it,
# installed beside the program and compiled into its resources (app/tarkanis-editor.rc.in).

# -static-runtime in Qt's build links its own libraries' runtime statically, but a program linked
# without -static still takes libgcc_s_seh-1.dll, libstdc++-6.dll and libwinpthread-1.dll.
target_link_options(tarkanis_build_options INTERFACE -static)

# Windows loads every DLL a program imports before the program starts. Qt imports some that a
# raster-only program needs never (Direct3D 9 and 11 and DXGI, for its GPU back ends and its adapter
# check; under wine they bring its OpenGL and LLVM), and others that it needs only for what comes after
# the first paint, or never: the file dialogs (comdlg32, shell32, shlwapi), the network shares and
# sockets of Qt Core (netapi32, ws2_32), NTFS permission checks (authz), the user's profile folders
# (userenv), session and multimedia timers (wtsapi32, winmm), version resources (version), and COM
# automation for accessibility (oleaut32); DirectWrite, Qt's font database, is used at start anyway.
# Each is linked through an import library that loads it on its first call instead, made here from
# MinGW's own import library (its functions; a data export would fail the link) and found before it.
set(delay_loaded_dlls d3d9 d3d11 dxgi dwrite comdlg32 shell32 shlwapi netapi32 ws2_32 authz userenv wtsapi32
    winmm version oleaut32)
foreach(tool IN ITEMS CMAKE_DLLTOOL CMAKE_NM)
    if(NOT ${tool})
        message(FATAL_ERROR "${tool} is not set: the MinGW toolchain has no binutils")
    endif()
endforeach()
set(delay_dir ${PROJECT_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${delay_dir})
foreach(dll IN LISTS delay_loaded_dlls)
    find_library(TARKANIS_IMPORT_LIBRARY_${dll} NAMES lib${dll}.a NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH REQUIRED)
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${TARKANIS_IMPORT_LIBRARY_${dll}}
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" functions "${symbols}")
    list(TRANSFORM functions REPLACE "^[0-9a-f]+ T " "")
    list(SORT functions)
    list(JOIN functions "\n" exports)
    file(CONFIGURE OUTPUT ${delay_dir}/${dll}.def CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n" @ONLY)
    set(archive ${delay_dir}/lib${dll}.a)
    # dlltool names the archive's members after the paths it is given: relative ones, so that the
    # program is the same bytes wherever the tree lies.
    if(NOT EXISTS ${archive} OR ${delay_dir}/${dll}.def IS_NEWER_THAN ${archive})
        execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${dll}.def --output-delaylib lib${dll}.a
            WORKING_DIRECTORY ${delay_dir} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # A changed import library links every program again.
    set_property(TARGET tarkanis_build_options APPEND PROPERTY INTERFACE_LINK_DEPENDS ${archive})
endforeach()
# Named relative to the build tree, where the linker runs: ld orders the delay-load stubs among
# MinGW's import libraries by the archives' paths, and an absolute one would make that order, and so
# the program's bytes, depend on where the tree lies.
file(RELATIVE_PATH delay_dir_from_build ${PROJECT_BINARY_DIR} ${delay_dir})
target_link_options(tarkanis_build_options INTERFACE -L${delay_dir_from_build})

if(NOT TARKANIS_BUILD_UI)
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/WindowsNotices.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${TARKANIS_WINDOWS_NOTICES} DESTINATION .)
