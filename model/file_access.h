// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The one place that speaks to the operating system. It knows files and their system calls, nothing of
// save states: every rule of the game and every message for the user are the model's own. The header
// holds no type of any one system, so that each system's implementation (file_access_posix.cpp,
// file_access_win.cpp) sits beside the other behind it; file_access.cpp holds what they share.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace tarkanis {

// Which file a path named and which version of its contents it held when it was opened: the identity
// (device or volume, and the file's number on it) changes when the path is renamed over or points
// elsewhere, the size and the times when another program writes to it in place. The modification time
// alone is not enough: rsync -t, cp -p and touch -r put an old one back after a change. The change time
// moves on with every write, so a change with its old modification time put back still shows; so does
// a chmod, which is the safe side to err on. What holds for it differs by system: on Linux and the
// other POSIX systems no call sets the status change time (ctime) but the kernel's own clock, short of
// changing the system's clock; on Windows SetFileInformationByHandle(FileBasicInfo) sets the change
// time to any value, so a program that means to hide a change can, and the stamp then shows only what
// the identity, the size and the modification time show.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The upper half of a 128-bit file id (ReFS gives them, and its 64-bit index may not be unique);
    // 0 where a file's number has 64 bits.
    std::uint64_t inodeHigh = 0;
    std::uintmax_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    // The same file, whatever its contents: false when the name now leads to another one.
    bool sameFileAs(const FileStamp& other) const noexcept
    {
        return device == other.device && inode == other.inode && inodeHigh == other.inodeHigh;
    }

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What a read gives when the file ends before the bytes asked for: not a system error, but a file that
// is shorter than the caller expected.
enum class FileCondition { EndOfFile = 1 };
const std::error_category& fileConditionCategory() noexcept;
std::error_code make_error_code(FileCondition condition) noexcept;

// Why an open was refused. `error` holds the system's error (in std::system_category()) for
// CannotOpen and CannotExamine; `type` what the name leads to for NotRegularFile.
struct OpenFailure {
    enum class Reason {
        NotFound, // the name leads to no file
        NotRegularFile, // a folder, a pipe, a device: refused before it is opened
        CannotOpen,
        CannotExamine, // opened, but the system would not tell what it is
    };
    Reason reason;
    std::error_code error;
    std::filesystem::file_type type = std::filesystem::file_type::unknown;
};

// Where a path leads when it is looked up afresh, measured against a file that is open.
enum class PathTarget {
    ThisFile,
    AnotherFile, // renamed over, or a link that points elsewhere now
    NoFile, // removed, or moved away
};

// One open file, for the length of one operation. It is always an existing regular file, opened in
// place: never created, never truncated. Calls that the system interrupts are tried again, but only so
// often, so that a steady stream of signals ends in a reported failure rather than an endless loop.
class SystemFile {
public:
    enum class Access { Read, ReadWrite };

    SystemFile() = default;
    ~SystemFile();
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    // Returns false, with why in `failure`, when the file cannot be had; nothing is then left open.
    bool open(const std::filesystem::path& path, Access access, OpenFailure& failure);

    // The stamp of the open file as it was when it was opened.
    const FileStamp& opened() const noexcept { return m_opened; }

    // Each returns an empty error_code on success; a read that finds the end of the file first returns
    // FileCondition::EndOfFile.
    std::error_code readAt(std::uint64_t offset, std::span<std::byte> bytes) const;
    std::error_code writeAt(std::uint64_t offset, std::span<const std::byte> bytes);
    // Returns once the written bytes are on the storage device, not only in the system's cache.
    std::error_code flush();
    std::error_code stamp(FileStamp& stamp) const;
    // Looks `path` up again, following links as the open did, and says whether it still leads to this
    // file: the descriptor writes into the file whatever becomes of its name.
    std::error_code whereLeads(const std::filesystem::path& path, PathTarget& target) const;

    // Releases the file, reporting a failed close, which can be the first sign of a lost write.
    std::error_code close();
    // Releases the file without a word: for use once a flush has confirmed the bytes, when a failing
    // close cannot lose them.
    void release() noexcept;

private:
    std::intptr_t m_handle = -1;
    FileStamp m_opened;
};

} // namespace tarkanis

template <> struct std::is_error_code_enum<tarkanis::FileCondition> : std::true_type { };
