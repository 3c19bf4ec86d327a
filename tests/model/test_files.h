// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "field_places.h"
#include "save_state_fields.h"
#include "throwing_save_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarkanis::test {

using Bytes = std::vector<std::uint8_t>;

// The field's bytes as the file holds the value: least significant byte first.
Bytes encoded(const FieldPlace& place, std::int32_t value);

// Puts `bytes` into `file` from `offset` on.
void put(Bytes& file, std::uint32_t offset, const Bytes& bytes);

// `file` with the nine values put into their fields, as a save writes them and nothing else.
Bytes withFields(Bytes file, const SaveStateValues& values);

// A fresh directory under the system's temporary directory, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Bytes that differ from their neighbours and from one seed to the next, so that a byte read or written
// at the wrong place shows up.
Bytes patternBytes(std::size_t size, std::uint32_t seed = 1);

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Writes patternBytes(size, seed) to path and returns them.
Bytes makeFile(const std::filesystem::path& path, std::size_t size, std::uint32_t seed = 1);

Bytes readFile(const std::filesystem::path& path);

// The path in double quotes, as error messages name a file.
std::string quoted(const std::filesystem::path& path);

// Compares two byte runs and, when they differ, says where: the first differing offset and the lengths.
::testing::AssertionResult sameBytes(
    std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual);

// Bytes that the file holds at offset, read without going through the code under test.
Bytes bytesAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t count);

// The stamp of what the path names, taken with the system's own calls rather than by the code under test.
FileStamp statStamp(const std::filesystem::path& path);

// Returns once a change made now gives `file` a later status change time than it has. The system takes
// that time from a clock that may move on only every few milliseconds, so that a change made at once
// after a load could otherwise get the very time the load saw.
void waitForALaterChangeTime(const std::filesystem::path& file);

// Sets the time of the last change exactly, so that no test depends on how fine the clock is.
void setModified(const std::filesystem::path& path, std::int64_t seconds, std::int64_t nanoseconds);

} // namespace tarkanis::test
