# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows packages of the editor, made by `cpack` in a build tree: an installer, beside which
# scripts/package-windows.sh ships the program file it installs. The Debian package is made by
# Debian's own tools from debian/.
set(CPACK_PACKAGE_NAME tarkanis-editor)
set(CPACK_PACKAGE_VENDOR "${TARKANIS_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${TARKANIS_VENDOR} <${TARKANIS_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "editor for the score, lives and power meters of Tarkanis save states")
# CPack indents each line and turns the empty one into the " ." that separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "${TARKANIS_DISPLAY_NAME}")
string(APPEND CPACK_PACKAGE_DESCRIPTION [[ opens a save state that an SNES emulator wrote
for the game Tarkanis and shows nine of its values: the score, the highest
score, the lives, and the current and maximum P. power, A. power and boss
power. The values can be changed and written back into the same file.

Only the 17 bytes of those nine values are written; every other byte of the
file and its length stay as they were. A file that is too short or a value
that does not fit the save state is reported, and nothing is written; a
failed write is reported and undone as far as it can be, and a file that
another program changed since it was loaded is written only after asking.]])

if(WIN32)
    # The installer alone: the program is one file, shipped on its own too (scripts/package-windows.sh).
    set(CPACK_GENERATOR NSIS)
    # The installer's commands below are written as NSIS reads them, quotes and backslashes included.
    set(CPACK_VERBATIM_VARIABLES ON)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x64-setup")
    # A folder of its own under Program Files, named after the program rather than its version, so
    # that a newer installer replaces an older one.
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "${TARKANIS_DISPLAY_NAME}")
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${TARKANIS_APP_ID}")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    # A 64-bit installer for a 64-bit program: it writes into the 64-bit Program Files and registry
    # view, and runs where the 32-bit subsystem is missing (a wine without its 32-bit half, for one).
    # And no file dates in it: each file is dated when it is installed, so that two builds of one
    # commit make the same installer.
    # The line at the foot of each page names the program rather than the tool that made the installer
    # (CPack's own setting for it writes an option that makensis refuses outside Windows).
    set(CPACK_NSIS_DEFINES "Target amd64-unicode
  SetDateSave off
  BrandingText \"${TARKANIS_DISPLAY_NAME} ${PROJECT_VERSION}\"")
    set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
    set(CPACK_NSIS_PACKAGE_NAME "${TARKANIS_DISPLAY_NAME}")
    set(CPACK_NSIS_DISPLAY_NAME "${TARKANIS_DISPLAY_NAME}")
    # The program lies at the top of the installed folder, beside its licence and notices.
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
    # The Start menu entry starts the program in the Documents folder rather than in its own, so that
    # nothing it is asked for starts among the installed files; CPack's own entries would take
    # the program's folder.
    set(shortcut "$SMPROGRAMS\\$STARTMENU_FOLDER\\${TARKANIS_DISPLAY_NAME}.lnk")
    set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  StrCpy $OUTDIR \"$DOCUMENTS\"
  CreateShortCut \"${shortcut}\" \"$INSTDIR\\tarkanis-editor.exe\"
  SetOutPath \"$INSTDIR\"")
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \"$SMPROGRAMS\\$MUI_TEMP\\${TARKANIS_DISPLAY_NAME}.lnk\"")
    set(CPACK_NSIS_INSTALLED_ICON_NAME tarkanis-editor.exe)
    set(CPACK_NSIS_MUI_ICON "${TARKANIS_WINDOWS_ICON}")
    set(CPACK_NSIS_MUI_UNIICON "${TARKANIS_WINDOWS_ICON}")
    set(CPACK_NSIS_MUI_HEADERIMAGE "${TARKANIS_INSTALLER_HEADER}")
    set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP "${TARKANIS_INSTALLER_SIDE}")
    set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP "${TARKANIS_INSTALLER_SIDE}")
    set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
    set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
    # An earlier version is uninstalled first, rather than leaving two entries in the system's list.
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # CPack's uninstaller removes the program's key but leaves the maker's, empty; this one goes too
    # when nothing else of the maker's is in it.
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegKey SHCTX \"Software\\${TARKANIS_VENDOR}\\${TARKANIS_APP_ID}\"
  DeleteRegKey /ifempty SHCTX \"Software\\${TARKANIS_VENDOR}\"")
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/ReproducibleArchives.cmake")
    include(CPack)
    return()
endif()
