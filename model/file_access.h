// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "save_state_fields.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tarkanis {

// A file name as failure messages show it.
std::string quotedPath(const std::filesystem::path& path);

// The one place that speaks to the operating system. An open save-state file is always a regular file
// of at least MinimumSaveStateSize bytes; anything else is refused before a byte is read or written.
// Calls that the system interrupts are tried again, but only so often, so that a steady stream of
// signals ends in a reported failure rather than an endless loop.
class SaveStateFile {
public:
    enum class Mode { Read, ReadWrite };

    // What tryReadAt returns when the file ends before the bytes asked for.
    static constexpr int EndOfFile = -1;

    SaveStateFile(const std::filesystem::path& path, Mode mode);
    ~SaveStateFile();
    SaveStateFile(const SaveStateFile&) = delete;
    SaveStateFile& operator=(const SaveStateFile&) = delete;

    // The stamp of the open descriptor as it was when the file was opened.
    const FileStamp& opened() const noexcept { return m_opened; }

    void readAt(std::uint64_t offset, std::span<std::byte> bytes) const;

    // Each returns 0 on success, or the system's error number (errno, or GetLastError on Windows: both
    // read through std::system_category()), or EndOfFile.
    int tryReadAt(std::uint64_t offset, std::span<std::byte> bytes) const;
    int tryWriteAt(std::uint64_t offset, std::span<const std::byte> bytes);
    int trySync();
    int tryStamp(FileStamp& stamp) const;
    int tryTruncate(std::uint64_t size);

    // Reports a failed close, which can be the first sign of a lost write.
    void close();
    // Once a flush has confirmed the bytes, a failing close cannot lose them: the descriptor is released
    // and its error is not reported.
    void closeAfterSync() noexcept;

    [[noreturn]] void fail(SaveStateError::Kind kind, const std::string& what) const;
    [[noreturn]] void failSystemCall(SaveStateError::Kind kind, const char* action, int error) const;

private:
    std::filesystem::path m_path;
    Mode m_mode;
#ifdef _WIN32
    void* m_handle = nullptr; // a HANDLE, without <windows.h> in every file that includes this one
#else
    int m_fd = -1;
#endif
    FileStamp m_opened;
};

} // namespace tarkanis
