# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack before it packs the staged files (CPACK_PRE_BUILD_SCRIPTS), so that packages of the same
# files made at another time are the same bytes: no file is dated later than SOURCE_DATE_EPOCH.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(epoch "@$ENV{SOURCE_DATE_EPOCH}")
execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -newermt "${epoch}" -exec touch -h -d "${epoch}" {} +
    COMMAND_ERROR_IS_FATAL ANY)
