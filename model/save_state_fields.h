// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The game's fields and the reading and writing of save-state files. How each layer reports a failure:
// - The system seam (file_access.h) returns a std::error_code, and words nothing for the user.
// - Below the public calls, every step of a read or a write returns its failure as a value (its kind,
//   the user's message and, where the kind has one, a stamp), which the step above passes on: every
//   way out of a save, the put-back after a failed write among them, stands in its code as a return.
//   Nothing is thrown inside the model to be caught a few lines up.
// - The public calls that a user's action runs (tryReadSaveState for Load, trySaveState for Save, and
//   storedValues in field_text.h for the check of the nine texts) return a Result (result.h): the
//   value, or the error with the user's message. The window checks each and catches nothing; Save
//   asks the user about a change on disk and tries again, which a value says as plainly as a loop.
// - The error types, SaveStateError and FieldRangeError, derive from std::runtime_error, so that
//   code which ends a case on any failure (the tests, the fuzzer, the benchmark) can throw them as
//   they are; nothing in the model or the window throws them.
// - setFieldValue throws std::out_of_range: a value outside a field's range is the caller's mistake,
//   not a file's.

#include "file_access.h"
#include "result.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// How a box shows the field: a score times 100, a power kept within 0 to 32767, or a plain byte.
enum class DisplayKind { ScaledScore, Power, Byte };

struct SaveStateField {
    FieldId id;
    std::string_view name;
    std::string_view caption; // the name the user knows, as the window's label shows it
    std::uint32_t position; // counted from 1, as the game's documentation addresses bytes
    std::uint8_t width; // in bytes: 1 or 2
    bool isSigned;
    DisplayKind display;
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
    { FieldId::Score, "Score", "Score", 6434, 2, true, DisplayKind::ScaledScore, &SaveStateValues::Score },
    { FieldId::MaxScore, "MaxScore", "Highest Score", 6438, 2, true, DisplayKind::ScaledScore,
        &SaveStateValues::MaxScore },
    { FieldId::CurrentPPower, "CurrentPPower", "Current P. Power", 7224, 2, true, DisplayKind::Power,
        &SaveStateValues::CurrentPPower },
    { FieldId::MaxPPower, "MaxPPower", "Max P. Power", 7226, 2, true, DisplayKind::Power,
        &SaveStateValues::MaxPPower },
    { FieldId::Lives, "Lives", "Lives", 7280, 1, false, DisplayKind::Byte, &SaveStateValues::Lives },
    { FieldId::CurrentAPower, "CurrentAPower", "Current A. Power", 7352, 2, true, DisplayKind::Power,
        &SaveStateValues::CurrentAPower },
    { FieldId::MaxAPower, "MaxAPower", "Max A. Power", 7354, 2, true, DisplayKind::Power,
        &SaveStateValues::MaxAPower },
    { FieldId::BossPower, "BossPower", "Boss Power", 9912, 2, true, DisplayKind::Power,
        &SaveStateValues::BossPower },
    { FieldId::MaxBossPower, "MaxBossPower", "Max Boss Power", 9914, 2, true, DisplayKind::Power,
        &SaveStateValues::MaxBossPower },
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

constexpr DisplayKind displayKind(FieldId id)
{
    return fieldInfo(id).display;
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

// Why a read or a write of a save state failed: its kind, the file and the message for the user.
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
        ChangedOnDisk, // not the file, or not the version of it, that the caller expected; nothing written
        ChangedWhileWriting, // another program changed the file while the values were written
        // Once the values were in, the name led to another file or to none: another program replaced,
        // moved or removed the file meanwhile, so the name does not lead to the values written.
        NameLeadsElsewhere,
    };

    SaveStateError(Kind kind, const std::filesystem::path& path, const std::string& message,
        std::optional<FileStamp> stamp = std::nullopt, std::optional<SaveStateValues> values = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    const std::filesystem::path& path() const noexcept { return m_path; }
    // ChangedOnDisk: the stamp the file has now, so that a caller who chooses to write anyway can expect
    // exactly that and still notice a further change. WriteFailed: the stamp as the failed write left the
    // file, when it could be taken, since its own writes changed the time of the last change.
    const std::optional<FileStamp>& stamp() const noexcept { return m_stamp; }
    // Beside the stamp: the nine values that the file held with it (for WriteFailed, as this save left
    // them), so that a save that expects them writes over exactly what the user was told of.
    const std::optional<SaveStateValues>& values() const noexcept { return m_values; }

private:
    Kind m_kind;
    std::filesystem::path m_path;
    std::optional<FileStamp> m_stamp;
    std::optional<SaveStateValues> m_values;
};

// The version of a file that a save expects to write over: its stamp, and the nine values that it held,
// as a Load read them or as the last save left them. The stamp alone is not enough: a write through a
// shared mapping into a page that is already dirty moves none of the file's times.
struct ExpectedFile {
    FileStamp stamp;
    SaveStateValues values;
};

// Each call here opens the file for the length of the call only.
// The file's nine values with its stamp: the version that a save of it then expects.
Result<ExpectedFile, SaveStateError> tryReadSaveState(const std::filesystem::path& path);

// Writes exactly the bytes of the nine fields in place and returns the file's stamp once they are on the
// disk. When a write fails, the fields are read back and a byte is put back only where it holds what
// this save wrote into it: a field not written yet is never touched, and a byte that holds neither this
// save's value nor the one from before was changed by another program and stays. The error says
// whether the file was left as it was, which fields another program changed, and which values could
// not be put back (a put-back whose write failed among them, whatever a read shows). The file's length
// is never changed by a save, and no field is written past the end found just before it. The whole
// stamp is compared again just before the first write: a file changed since it was opened is refused
// (ChangedOnDisk) with nothing written, and one replaced or removed meanwhile is told as such. Once on
// the disk, the name is looked up again and then opened afresh, and the length and the seventeen bytes
// are read through it: a name that leads to another file or to none is reported (NameLeadsElsewhere),
// and a file that another program changed meanwhile (another length, or a field that does not hold
// what was written) is reported (ChangedWhileWriting), never taken as saved.
// What no check can see, since no call writes in place and checks in the same step and no lock binds
// programs that do not take it: another program's write in the last instant before a write of this
// save's. A rewrite of the whole file between the last look and the first write (a truncating open and
// a file of the same length written anew, or a write through a shared mapping) takes this save's
// seventeen bytes over its own; the fields then hold the values shown, and the save is silent. A cut
// between a field's length check and its write lets that write extend the file again up to the field's
// end, with zeros between the cut and the field; where this restores the length seen at opening and the
// bytes read back are those written (the last field's end, or fields written as zeros past the cut),
// the save is silent too. A crash or a power loss part-way can still leave some fields new and some
// old, as any in-place write can.
// Refuses with Kind::ChangedOnDisk, before writing anything, when the opened file's stamp or the nine
// fields' bytes are not those `expected`; the message names what differs. The comparison is made on the
// descriptor that then writes. Gives the file's stamp and the values written, for the next save to
// expect. Of the errors, ChangedOnDisk carries the stamp and, where the file still holds the fields, the
// values found, for a save that writes anyway to expect, so that a further change is asked about again;
// WriteFailed the stamp and the values as the failed write left the file, where they could be taken
// (its own writes moved its times). A field that another program changed during a failed save keeps
// its earlier value there, so that the next save asks before it writes over that change.
Result<ExpectedFile, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values, const ExpectedFile& expected);
// The same without a version to expect, for a caller that made the file itself: no program's Save, but
// the tests', the fuzzer's and the benchmark's, which write files they have just written.
Result<FileStamp, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values);

} // namespace tarkanis
