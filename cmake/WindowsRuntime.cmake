# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# What the Windows program needs beside it to run on a machine that has neither Qt nor MinGW: the Qt
# libraries it links, the plugins Qt loads (the platform and the native style; the pictures are PNGs,
# which Qt reads without a plugin), and the MinGW runtime that Qt and the program were built with.
# Installed into the program's folder, so that the installer and the zip hold the same files.

# The MinGW runtime libraries, found where the compiler keeps them.
set(TARKANIS_MINGW_RUNTIME)
foreach(library IN ITEMS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW runtime library ${library} was not found by ${CMAKE_CXX_COMPILER}.")
    endif()
    list(APPEND TARKANIS_MINGW_RUNTIME ${found})
endforeach()

if(NOT TARKANIS_BUILD_UI)
    return()
endif()
set(TARKANIS_QT_RUNTIME Qt6::Core Qt6::Gui Qt6::Widgets)
install(FILES ${TARKANIS_MINGW_RUNTIME} DESTINATION .)
foreach(library IN LISTS TARKANIS_QT_RUNTIME)
    install(IMPORTED_RUNTIME_ARTIFACTS ${library} RUNTIME DESTINATION .)
endforeach()
# Qt looks for its plugins in folders named after their kind, beside its libraries.
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin LIBRARY DESTINATION platforms
    RUNTIME DESTINATION platforms)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin LIBRARY DESTINATION styles
    RUNTIME DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# A stripping install (cmake --install --strip, or CPack's CPACK_STRIP_FILES) strips only the project's
# own targets; these libraries come with their debugging information, which makes Debian's
# libstdc++-6.dll ten times its stripped size. Stripped the same way here.
set(runtime_files)
foreach(library IN LISTS TARKANIS_MINGW_RUNTIME)
    get_filename_component(name ${library} NAME)
    list(APPEND runtime_files ${name})
endforeach()
foreach(library IN LISTS TARKANIS_QT_RUNTIME)
    list(APPEND runtime_files $<TARGET_FILE_NAME:${library}>)
endforeach()
list(APPEND runtime_files platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>
    styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file IN ITEMS ${runtime_files})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
