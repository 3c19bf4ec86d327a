# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack before and after it packs the staged files (CPACK_PRE_BUILD_SCRIPTS and
# CPACK_POST_BUILD_SCRIPTS), so that packages of the same files made at another time, or on another
# file system, are the same bytes: no file is dated later than SOURCE_DATE_EPOCH (its modification and
# access times, which a zip keeps both), and the zip is written again with its files in the order of
# their names, since CPack adds them in whatever order the file system lists them.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(epoch "@$ENV{SOURCE_DATE_EPOCH}")
execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -newermt "${epoch}" -exec touch -h -d "${epoch}" {} +
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT CPACK_PACKAGE_FILES)
    return()
endif()

# The archive's entries are the staged folder's files below a folder of the package's name.
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.zip$")
        continue()
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${top}" "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT files)
    list(JOIN files "\n" listed)
    file(WRITE "${top}/zip-files.txt" "${listed}\n")
    file(REMOVE "${package}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${package}" --format=zip --files-from=zip-files.txt
        WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
