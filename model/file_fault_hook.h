// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// For tests only. Failures that a real disk gives only now and then (an I/O error part-way, a full
// disk, a failing flush, a signal that keeps coming) and another program acting on the file at an
// exact moment cannot be made on demand otherwise. A test installs a hook, and every attempt of the
// seam's calls on an open file passes it first: the hook may fail the attempt with an error, let it
// move fewer bytes, let it reach the system and then fail it (a write that a dying disk's cache took),
// or act on the file itself. The hook sits in the seam rather than in a link-time
// wrap of one system's calls, so that the same tables of fault cases run against every implementation
// of the seam. It is compiled into the program, but nothing but a test ever sets it; unset, it costs
// one pointer load per system call, nothing beside a system call's own cost.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tarkanis {

struct FileCall {
    // Lookup: the path looked up afresh. Open: between the look at a name that is being opened and its
    // opening, where another program may swap the name for something else.
    enum class Kind { Read, Write, Flush, Stamp, Close, Lookup, Open };
    Kind kind;
    std::uint64_t offset = 0; // Read and Write: where this attempt starts
    std::size_t size = 0; // Read and Write: how many bytes this attempt asks for
};

struct FileCallVerdict {
    // The attempt fails with this error without reaching the system; a Close still releases the file,
    // as a failed close does, and an Open opens nothing.
    std::error_code fail;
    // A Read or Write moves at most this many bytes; 0 makes a read find the end of the file.
    std::size_t atMost = std::numeric_limits<std::size_t>::max();
    // The attempt reaches the system, which does what it was asked, and then reports this error: a
    // kernel that took the bytes into its cache and then failed to write them out.
    std::error_code failAfter;
};

class FileFaultHook {
public:
    virtual ~FileFaultHook() = default;
    // Before each attempt, a retried one included.
    virtual FileCallVerdict before(const FileCall& call) = 0;
    // After each attempt that reached the system.
    virtual void after(const FileCall&) { }
};

// Null removes the hook. Set and read from the one thread that uses the seam.
void setFileFaultHook(FileFaultHook* hook) noexcept;
FileFaultHook* fileFaultHook() noexcept;

} // namespace tarkanis
