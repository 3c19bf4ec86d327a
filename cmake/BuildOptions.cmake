# SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
# SPDX-License-Identifier: GPL-3.0-or-later
# Every target of the project links tarkanis_build_options: the warnings (errors with
# TARKANIS_WERROR), and the sanitizer build, which instruments the project's own code and its tests
# alike.
add_library(tarkanis_build_options INTERFACE)
target_compile_options(tarkanis_build_options INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /permissive->)
# On Windows, <windows.h> without the rarely used APIs and without its min and max macros, which would
# otherwise stand in for std::min and std::max in every file that includes it.
if(WIN32)
    target_compile_definitions(tarkanis_build_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
if(TARKANIS_WERROR)
    target_compile_options(tarkanis_build_options INTERFACE
        $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>
        $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()

# The one set of sanitizer flags, for the sanitizer build and for the fuzz targets alike: every finding
# stops the program, and frame pointers keep the reports' stacks whole.
set(TARKANIS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(TARKANIS_SANITIZE)
    target_compile_options(tarkanis_build_options INTERFACE ${TARKANIS_SANITIZER_FLAGS})
    target_link_options(tarkanis_build_options INTERFACE ${TARKANIS_SANITIZER_FLAGS})
endif()

# gcov's counts, for scripts/coverage.sh: without optimisation, so that each line counts as written.
if(TARKANIS_COVERAGE)
    target_compile_options(tarkanis_build_options INTERFACE --coverage -O0)
    target_link_options(tarkanis_build_options INTERFACE --coverage)
endif()
