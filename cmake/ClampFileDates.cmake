# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack once the files are staged, before they are packed: no file or folder is dated later
# than SOURCE_DATE_EPOCH, so that an archive of the same files made at another time is the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(epoch "@$ENV{SOURCE_DATE_EPOCH}")
execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -newermt "${epoch}" -exec touch -h -d "${epoch}" {} +
    COMMAND_ERROR_IS_FATAL ANY)
