# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# A Windows build makes one program file: the cross Qt is static (scripts/build-windows.sh), and every
# program links MinGW's runtime statically too, so that nothing but Windows' own DLLs has to lie beside
# it. What ships with it besides: the program's licence and the notices of everything linked into it,
# installed beside the program and compiled into its resources (app/tarkanis-editor.rc.in).

# -static-runtime in Qt's build links its own libraries' runtime statically, but a program linked
# without -static still takes libgcc_s_seh-1.dll, libstdc++-6.dll and libwinpthread-1.dll.
target_link_options(tarkanis_build_options INTERFACE -static)

# Qt links Direct3D 9 and 11, DXGI and DirectWrite for its GPU back ends, its adapter check and its
# font database; a raster-only program needs the first three never, and loaded at start they cost each
# start (under wine they bring its OpenGL and LLVM). Import libraries that load each DLL on its first
# call instead, found before MinGW's own: each DLL with the functions Qt imports from it.
set(delay_loaded_dlls d3d9 d3d11 dxgi DWrite)
set(delay_loaded_d3d9 Direct3DCreate9)
set(delay_loaded_d3d11 D3D11CreateDevice)
set(delay_loaded_dxgi CreateDXGIFactory1 CreateDXGIFactory2)
set(delay_loaded_DWrite DWriteCreateFactory)
find_program(TARKANIS_DLLTOOL NAMES ${TARKANIS_MINGW_TRIPLET}-dlltool dlltool REQUIRED)
set(delay_dir ${PROJECT_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${delay_dir})
foreach(dll IN LISTS delay_loaded_dlls)
    list(JOIN delay_loaded_${dll} "\n" exports)
    file(CONFIGURE OUTPUT ${delay_dir}/${dll}.def CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n${exports}\n" @ONLY)
    string(TOLOWER ${dll} library)
    set(archive ${delay_dir}/lib${library}.a)
    if(NOT EXISTS ${archive} OR ${delay_dir}/${dll}.def IS_NEWER_THAN ${archive})
        execute_process(COMMAND ${TARKANIS_DLLTOOL} --input-def ${delay_dir}/${dll}.def --output-delaylib ${archive}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
target_link_directories(tarkanis_build_options INTERFACE ${delay_dir})

if(NOT TARKANIS_BUILD_UI)
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/WindowsNotices.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${TARKANIS_WINDOWS_NOTICES} DESTINATION .)
