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
    return std::generic_category().message(error);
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

// Reads the fields back and compares each with the bytes this save wrote into it: `differing` gets the
// captions of those that are not as shown, a field past the file's end among them. Returns 0, or the
// system's error number when they could not be read.
int readBack(
    const SaveStateFile& file, const AllFieldBytes& written, std::vector<std::string_view>& differing)
{
    differing.clear();
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FieldBytes now {};
        const int error = file.tryReadAt(field.offset(), fieldSpan(field, now));
        if (error != 0 && error != SaveStateFile::EndOfFile)
            return error;
        if (error == SaveStateFile::EndOfFile || !sameField(field, now, written[i]))
            differing.push_back(field.caption);
    }
    return 0;
}

// Another program changed the file while the values went in: the stamp was checked when the file was
// opened, so this is a change in the middle of the save. It is reported, never taken as success, and
// the file is left as that program left it: its length is never "repaired", since a length this save
// did not make cannot be told from one it did.
[[noreturn]] void failChangedWhileWriting(
    SaveStateFile& file, const std::filesystem::path& path, const AllFieldBytes& written)
{
    std::vector<std::string> found;
    FileStamp now;
    if (file.tryStamp(now) == 0 && now.size != file.opened().size)
        found.push_back("it is " + std::to_string(now.size) + " bytes long now, not "
            + std::to_string(file.opened().size));
    std::vector<std::string_view> differing;
    if (readBack(file, written, differing) != 0)
        found.emplace_back("what its values are now could not be checked");
    else if (differing.size() == SaveStateFieldMap.size())
        found.emplace_back("none of the nine values is as shown");
    else if (!differing.empty())
        found.push_back(listOf(differing) + (differing.size() == 1 ? " is" : " are") + " not as shown");
    std::string what;
    for (std::size_t i = 0; i < found.size(); ++i)
        what += (i == 0 ? ": " : "; ") + found[i];
    file.fail(SaveStateError::Kind::ChangedWhileWriting,
        "The file " + quotedPath(path) + " was changed by another program while it was being saved" + what
            + ". Load it again to see what it holds.");
}

// The name may lead through links; the user is told the file that it leads to now.
std::filesystem::path fileNamedBy(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target;
}

[[noreturn]] void failChangedOnDisk(
    const SaveStateFile& file, const std::filesystem::path& path, const FileStamp& expected)
{
    const std::string what = file.opened().sameFileAs(expected)
        ? "The file " + quotedPath(path) + " has changed on disk since it was loaded."
        : "The name " + quotedPath(path)
            + " now stands for another file than the one loaded: " + quotedPath(fileNamedBy(path)) + ".";
    throw SaveStateError(SaveStateError::Kind::ChangedOnDisk, path, what, file.opened());
}

// Each field is checked against the file's length just before its write, so that no write extends a
// file that another program has cut short. A cut that falls between that check and the write still
// lets the write extend the file up to the field's end: no call writes in place without that window.
// It is never silent: after the flush, the length and the seventeen bytes are read back through the
// same descriptor, and anything but the length seen at opening and exactly the bytes written is
// reported as a change by another program.
FileStamp writeFields(
    const std::filesystem::path& path, const SaveStateValues& values, const FileStamp* expected)
{
    SaveStateFile file(path, SaveStateFile::Mode::ReadWrite);
    // Compared on this descriptor, the one that then writes: a rename or a new link between the check and
    // the writes cannot slip in.
    if (expected && file.opened() != *expected)
        failChangedOnDisk(file, path, *expected);

    // Keep what the fields hold now, so that a write that fails part-way can put it back.
    AllFieldBytes before {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], before[i]));

    AllFieldBytes written {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        written[i] = encode(fieldValue(values, SaveStateFieldMap[i].id));

    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FileStamp now;
        if (const int error = file.tryStamp(now))
            failWrite(file, path, before, reason(error));
        if (now.size < fieldEnd(field))
            failChangedWhileWriting(file, path, written);
        if (const int error = file.tryWriteAt(field.offset(), fieldSpan(field, written[i])))
            failWrite(file, path, before, reason(error));
    }
    // Success means the bytes are on the storage device, not only in the system's cache.
    if (const int error = file.trySync())
        failWrite(file, path, before, reason(error));

    FileStamp after;
    std::vector<std::string_view> differing;
    int error = file.tryStamp(after);
    if (error == 0)
        error = readBack(file, written, differing);
    if (error != 0)
        file.fail(SaveStateError::Kind::WriteFailed,
            "The values were written into the file " + quotedPath(path)
                + ", but checking the file afterwards failed: " + reason(error) + ".");
    if (after.size != file.opened().size || !differing.empty())
        failChangedWhileWriting(file, path, written);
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
