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
class SaveStateFile {
public:
    enum class Mode { Read, ReadWrite };

    SaveStateFile(const std::filesystem::path& path, Mode mode);
    ~SaveStateFile();
    SaveStateFile(const SaveStateFile&) = delete;
    SaveStateFile& operator=(const SaveStateFile&) = delete;

    void readAt(std::uint64_t offset, std::span<std::byte> bytes) const;
    // Returns 0 on success, or the system's error number.
    int tryWriteAt(std::uint64_t offset, std::span<const std::byte> bytes);
    int trySync();
    // Reports a failed close, which can be the first sign of a lost write.
    void close();

    [[noreturn]] void fail(SaveStateError::Kind kind, const std::string& what) const;
    [[noreturn]] void failSystemCall(SaveStateError::Kind kind, const char* action, int error) const;

private:
    std::filesystem::path m_path;
    Mode m_mode;
    int m_fd = -1;
};

} // namespace tarkanis
