// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fields.h"

#include "file_access.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace tarkanis {
namespace {

using FieldBytes = std::array<std::byte, 2>;

// Little-endian, two's complement: the SNES's own order, whatever the host's.
FieldBytes encode(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return { static_cast<std::byte>(bits & 0xFFu), static_cast<std::byte>((bits >> 8) & 0xFFu) };
}

std::int32_t decode(const SaveStateField& field, const FieldBytes& bytes)
{
    const auto low = std::to_integer<std::uint32_t>(bytes[0]);
    if (field.width == 1)
        return static_cast<std::int32_t>(low);
    const auto word = static_cast<std::uint16_t>(low | (std::to_integer<std::uint32_t>(bytes[1]) << 8));
    return field.isSigned ? static_cast<std::int16_t>(word) : word;
}

std::span<std::byte> fieldSpan(const SaveStateField& field, FieldBytes& bytes)
{
    return std::span(bytes).first(field.width);
}

using AllFieldBytes = std::array<FieldBytes, SaveStateFieldMap.size()>;

std::uint64_t fieldEnd(const SaveStateField& field)
{
    return std::uint64_t { field.offset() } + field.width;
}

bool sameField(const SaveStateField& field, const FieldBytes& a, const FieldBytes& b)
{
    return std::equal(a.begin(), a.begin() + field.width, b.begin());
}

std::string reason(int error)
{
    return std::system_category().message(error);
}

int tryReadFields(const SaveStateFile& file, AllFieldBytes& bytes)
{
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (const int error
            = file.tryReadAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], bytes[i])))
            return error;
    }
    return 0;
}

// "Score", "Score and Lives", "Score, Lives and Boss Power".
std::string listOf(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// After a failed write, what the fields hold is read back rather than assumed: a write that failed may
// have changed nothing (a full disk refuses a field whose block is not yet allocated, however often it is
// tried), and writing such a field back would only fail again. So only fields that differ from what they
// held before are put back, and the verdict comes from a second read.
std::string recover(SaveStateFile& file, const AllFieldBytes& before)
{
    const std::string unknown = "Whether its earlier values are still there could not be checked, so it "
                                "may be damaged.";
    AllFieldBytes now {};
    if (tryReadFields(file, now) != 0)
        return unknown;
    bool putBack = false;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        if (!sameField(field, now[i], before[i])) {
            FieldBytes earlier = before[i];
            file.tryWriteAt(field.offset(), fieldSpan(field, earlier));
            putBack = true;
        }
    }
    // Flushed even when nothing was put back: it costs little and leaves no doubt about what is on the disk.
    const bool flushed = file.trySync() == 0;
    if (putBack && tryReadFields(file, now) != 0)
        return unknown;

    std::vector<std::string_view> damaged;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (!sameField(SaveStateFieldMap[i], now[i], before[i]))
            damaged.push_back(SaveStateFieldMap[i].caption);
    }
    if (!damaged.empty())
        return (damaged.size() == 1 ? "The earlier value of " : "The earlier values of ") + listOf(damaged)
            + " could not be put back, so the file may be damaged.";
    // Bytes that differed were in the system's cache; without a confirmed flush some may be on the disk.
    if (putBack && !flushed)
        return "Its earlier values were put back, but the disk did not confirm them, so the file may be "
               "damaged.";
    return "The file was left as it was.";
}

[[noreturn]] void failWrite(SaveStateFile& file, const std::filesystem::path& path,
    const AllFieldBytes& before, const std::string& what)
{
    const std::string outcome = recover(file, before);
    std::optional<FileStamp> stamp { FileStamp {} };
    if (file.tryStamp(*stamp) != 0)
        stamp.reset();
    throw SaveStateError(SaveStateError::Kind::WriteFailed, path,
        "Writing the file " + quotedPath(path) + " failed: " + what + ". " + outcome, stamp);
}

// Another program changed the file's length while the values went in. The stamp was checked when the
// file was opened, so this is a change in the middle of the save: it is reported, never taken as
// success. `lastWritten` is the field written last, if any.
[[noreturn]] void failChangedWhileWriting(SaveStateFile& file, const std::filesystem::path& path,
    std::uintmax_t sizeNow, const SaveStateField* lastWritten)
{
    std::string cutBack;
    // The file was cut short in the instant between the length check and that field's write, so the
    // write extended it again. Everything from the field's offset on is this save's own and is taken
    // away again. Where the cut lay before the field, the zeros the system filled in up to it stay: the
    // other program's new end is not known. The length check before each field keeps this to one field.
    if (lastWritten && sizeNow < file.opened().size && sizeNow == fieldEnd(*lastWritten)) {
        if (file.tryTruncate(lastWritten->offset()) == 0) {
            sizeNow = lastWritten->offset();
            file.trySync();
        } else {
            cutBack = " What this save wrote past its new end could not be taken away again.";
        }
    }
    file.fail(SaveStateError::Kind::ChangedWhileWriting,
        "The file " + quotedPath(path) + " was changed by another program while it was being saved: it is "
            + std::to_string(sizeNow) + " bytes long now, not " + std::to_string(file.opened().size)
            + ". Not all values may have been written; load it again to see what it holds." + cutBack);
}

FileStamp writeFields(
    const std::filesystem::path& path, const SaveStateValues& values, const FileStamp* expected)
{
    SaveStateFile file(path, SaveStateFile::Mode::ReadWrite);
    // Compared on this descriptor, the one that then writes: a rename or a new link between the check and
    // the writes cannot slip in.
    if (expected && file.opened() != *expected)
        throw SaveStateError(SaveStateError::Kind::ChangedOnDisk, path,
            "The file " + quotedPath(path) + " has changed on disk since it was loaded.", file.opened());

    // Keep what the fields hold now, so that a write that fails part-way can put it back.
    AllFieldBytes before {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], before[i]));

    const SaveStateField* lastWritten = nullptr;
    for (const SaveStateField& field : SaveStateFieldMap) {
        // A write past the end would extend a file that another program has just cut short.
        FileStamp now;
        if (const int error = file.tryStamp(now))
            failWrite(file, path, before, reason(error));
        if (now.size < fieldEnd(field))
            failChangedWhileWriting(file, path, now.size, lastWritten);

        FieldBytes bytes = encode(fieldValue(values, field.id));
        if (const int error = file.tryWriteAt(field.offset(), fieldSpan(field, bytes)))
            failWrite(file, path, before, reason(error));
        lastWritten = &field;
    }
    // Success means the bytes are on the storage device, not only in the system's cache.
    if (const int error = file.trySync())
        failWrite(file, path, before, reason(error));

    FileStamp after;
    if (const int error = file.tryStamp(after))
        file.fail(SaveStateError::Kind::WriteFailed,
            "The values were written into the file " + quotedPath(path)
                + ", but checking the file afterwards failed: " + reason(error) + ".");
    if (after.size != file.opened().size)
        failChangedWhileWriting(file, path, after.size, lastWritten);
    file.closeAfterSync();
    return after;
}

} // namespace

SaveStateError::SaveStateError(
    Kind kind, const std::filesystem::path& path, const std::string& message, std::optional<FileStamp> stamp)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_path(path)
    , m_stamp(stamp)
{ }

void setFieldValue(SaveStateValues& values, FieldId id, std::int32_t value)
{
    const SaveStateField& field = fieldInfo(id);
    if (value < field.lowest() || value > field.highest())
        throw std::out_of_range(std::string(field.name) + " cannot hold " + std::to_string(value));
    std::visit(
        [&](auto member) {
            values.*member = static_cast<std::remove_reference_t<decltype(values.*member)>>(value);
        },
        field.member);
}

SaveStateValues readSaveState(const std::filesystem::path& path)
{
    FileStamp ignored;
    return readSaveState(path, ignored);
}

SaveStateValues readSaveState(const std::filesystem::path& path, FileStamp& stamp)
{
    SaveStateFile file(path, SaveStateFile::Mode::Read);
    SaveStateValues values;
    for (const SaveStateField& field : SaveStateFieldMap) {
        FieldBytes bytes {};
        file.readAt(field.offset(), fieldSpan(field, bytes));
        setFieldValue(values, field.id, decode(field, bytes));
    }
    file.close();
    stamp = file.opened();
    return values;
}

FileStamp writeSaveState(const std::filesystem::path& path, const SaveStateValues& values)
{
    return writeFields(path, values, nullptr);
}

FileStamp writeSaveState(
    const std::filesystem::path& path, const SaveStateValues& values, const FileStamp& expected)
{
    return writeFields(path, values, &expected);
}

} // namespace tarkanis
