# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package of the editor: `cpack` in a build tree configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh does both). The version is project(VERSION); the dependencies come from
# dpkg-shlibdeps, and the one it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarkanis-editor)
set(CPACK_PACKAGE_VENDOR "Nebula Works")
set(CPACK_PACKAGE_CONTACT "Nebula Works <editor@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "editor for the score, lives and power meters of Tarkanis save states")
# CPack indents each line and turns the empty one into the " ." that separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
Tarkanis Save State Editor opens a save state that an SNES emulator wrote
for the game Tarkanis and shows nine of its values: the score, the highest
score, the lives, and the current and maximum P. power, A. power and boss
power. The values can be changed and written back into the same file.

Only the 17 bytes of those nine values are written; every other byte of the
file and its length stay as they were. A file that is too short or a value
that does not fit the save state is reported, and nothing is written; a
failed write is reported and undone as far as it can be, and a file that
another program changed since it was loaded is written only after asking.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# utils, not games: the package holds a tool for a game's files, not a game.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The about box's picture is read through Qt's SVG image plugin, which the program loads at run time
# and so never names among the libraries it needs; dpkg-shlibdeps cannot see it. CPack adds this to
# what dpkg-shlibdeps finds. Since qt6-svg 6.7.2-5 (Debian 13) the plugin is in a package of its own;
# before, libqt6svg6 held it. The alternative lets the one package built on Debian 12 find it on both.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-svg-plugins | libqt6svg6 (<< 6.7.2-5~)")
# Qt runs as a native client on Wayland desktops only with this plugin; without it, XWayland serves.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# Directories that cmake --install creates would otherwise take the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
