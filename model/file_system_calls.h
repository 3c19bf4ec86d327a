// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Inside the seam only: what each system's file (file_access_posix.cpp, file_access_win.cpp) gives the
// loops that file_access.cpp holds for both. Each call here is one call of the system's, made once:
// whether it is tried again, how a transfer goes on after a short one and what the test's hook may do
// to it are decided above it, the same on every system.

#include "file_access.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace tarkanis::systemcall {

// What one read or write did: the bytes it moved, and its error, if any. A read at the end of the
// file moves nothing without an error.
struct Moved {
    std::size_t bytes = 0;
    std::error_code error;
};

Moved readSome(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes);
Moved writeSome(std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes);
std::error_code flush(std::intptr_t file);
std::error_code stamp(std::intptr_t file, FileStamp& stamp);
// `opened`: the stamp of `file` when it was opened, which the file found by the name is measured against.
std::error_code whereLeads(
    std::intptr_t file, const FileStamp& opened, const std::filesystem::path& path, PathTarget& target);
// Releases the file whatever it reports.
std::error_code close(std::intptr_t file);
// Called by each system's open between its look at the name and the opening: the test's hook may act
// on the name there, or fail the opening with the error returned.
std::error_code beforeOpening();

// How the system's calls fail, in std::system_category()'s numbers.
struct Rules {
    // The error of a call that a signal interrupted before it did anything, which is tried again;
    // 0 where the system interrupts no call.
    int interrupted = 0;
    // How often one call is tried again in a row: a signal that keeps coming (a misbehaving timer)
    // must still end in a reported failure rather than an endless loop.
    int interruptRetries = 0;
    // What a write that the system says moved nothing is reported as.
    int wroteNothing = 0;
};

extern const Rules rules;

} // namespace tarkanis::systemcall
