// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace tarkanis {

enum class FieldId {
    Score,
    MaxScore,
    CurrentPPower,
    MaxPPower,
    Lives,
    CurrentAPower,
    MaxAPower,
    BossPower,
    MaxBossPower
};

// The stored values of one save state, exactly as the file holds them (the scores still divided by 100).
struct SaveStateValues {
    std::int16_t Score = 0;
    std::int16_t MaxScore = 0;
    std::int16_t CurrentPPower = 0;
    std::int16_t MaxPPower = 0;
    std::uint8_t Lives = 0;
    std::int16_t CurrentAPower = 0;
    std::int16_t MaxAPower = 0;
    std::int16_t BossPower = 0;
    std::int16_t MaxBossPower = 0;

    friend bool operator==(const SaveStateValues&, const SaveStateValues&) = default;
};

struct SaveStateField {
    FieldId id;
    std::string_view name;
    std::uint32_t position; // counted from 1, as the game's documentation addresses bytes
    std::uint8_t width; // in bytes: 1 or 2
    bool isSigned;
    std::variant<std::int16_t SaveStateValues::*, std::uint8_t SaveStateValues::*> member;

    constexpr std::uint32_t offset() const { return position - 1; }
    constexpr std::int32_t lowest() const { return isSigned ? -(1 << (8 * width - 1)) : 0; }
    constexpr std::int32_t highest() const
    {
        return isSigned ? (1 << (8 * width - 1)) - 1 : (1 << (8 * width)) - 1;
    }
};

// The nine fields in the order in which they are read, written and shown.
inline constexpr std::array<SaveStateField, 9> SaveStateFieldMap { {
    { FieldId::Score, "Score", 6434, 2, true, &SaveStateValues::Score },
    { FieldId::MaxScore, "MaxScore", 6438, 2, true, &SaveStateValues::MaxScore },
    { FieldId::CurrentPPower, "CurrentPPower", 7224, 2, true, &SaveStateValues::CurrentPPower },
    { FieldId::MaxPPower, "MaxPPower", 7226, 2, true, &SaveStateValues::MaxPPower },
    { FieldId::Lives, "Lives", 7280, 1, false, &SaveStateValues::Lives },
    { FieldId::CurrentAPower, "CurrentAPower", 7352, 2, true, &SaveStateValues::CurrentAPower },
    { FieldId::MaxAPower, "MaxAPower", 7354, 2, true, &SaveStateValues::MaxAPower },
    { FieldId::BossPower, "BossPower", 9912, 2, true, &SaveStateValues::BossPower },
    { FieldId::MaxBossPower, "MaxBossPower", 9914, 2, true, &SaveStateValues::MaxBossPower },
} };

static_assert(
    [] {
        for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
            if (static_cast<std::size_t>(SaveStateFieldMap[i].id) != i)
                return false;
        return true;
    }(),
    "FieldId must follow the order of SaveStateFieldMap");

constexpr const SaveStateField& fieldInfo(FieldId id)
{
    return SaveStateFieldMap[static_cast<std::size_t>(id)];
}

// A file must reach past the last byte of the last field.
inline constexpr std::uintmax_t MinimumSaveStateSize = [] {
    std::uintmax_t end = 0;
    for (const auto& field : SaveStateFieldMap)
        end = std::max<std::uintmax_t>(end, field.offset() + field.width);
    return end;
}();

constexpr std::int32_t fieldValue(const SaveStateValues& values, FieldId id)
{
    return std::visit(
        [&](auto member) { return static_cast<std::int32_t>(values.*member); }, fieldInfo(id).member);
}

// The caller keeps value within [lowest(), highest()] of the field; nothing here wraps a value silently.
void setFieldValue(SaveStateValues& values, FieldId id, std::int32_t value);

class SaveStateError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,
        NotRegularFile,
        CannotOpenForReading,
        CannotOpenForWriting,
        TooShort,
        ReadFailed,
        WriteFailed,
    };

    SaveStateError(Kind kind, const std::filesystem::path& path, const std::string& message);

    Kind kind() const noexcept { return m_kind; }
    const std::filesystem::path& path() const noexcept { return m_path; }

private:
    Kind m_kind;
    std::filesystem::path m_path;
};

// Both open the file for the length of the call only, and throw SaveStateError on any failure.
SaveStateValues readSaveState(const std::filesystem::path& path);

// Writes exactly the bytes of the nine fields in place. On failure the file keeps the bytes it had.
void writeSaveState(const std::filesystem::path& path, const SaveStateValues& values);

} // namespace tarkanis
