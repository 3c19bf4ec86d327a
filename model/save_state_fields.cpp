// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fields.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>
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

// The bytes of the field from the first that differs to the last that does, as [first, last); empty
// when none does. A write that stopped half-way changed only the bytes before the point it reached.
std::pair<std::size_t, std::size_t> differingBytes(
    const SaveStateField& field, const FieldBytes& a, const FieldBytes& b)
{
    std::size_t first = 0;
    std::size_t last = field.width;
    while (first < last && a[first] == b[first])
        ++first;
    while (last > first && a[last - 1] == b[last - 1])
        --last;
    return { first, last };
}

// A file name as failure messages show it, in UTF-8 as all of them are: on Windows path::string()
// would give the ANSI code page, which cannot name every file.
std::string quotedPath(const std::filesystem::path& path)
{
    // Appended piece by piece: g++ 12 at -O3 gives a false -Wrestrict warning for "\"" + std::string.
    const std::u8string name = path.u8string();
    std::string text = "\"";
    text.append(reinterpret_cast<const char*>(name.data()), name.size());
    text += '"';
    return text;
}

// The system's own words for an error, as the messages end with them.
std::string reason(const std::error_code& error)
{
    std::string text = error.message();
    // Some systems end their texts with a period or a line break; each message adds its own period.
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

const char* kindOfFile(std::filesystem::file_type type)
{
    switch (type) {
    case std::filesystem::file_type::directory:
        return "a folder";
    case std::filesystem::file_type::fifo:
        return "a named pipe";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "a device";
    case std::filesystem::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// Why a read or a write of a save state failed, as the steps of both hand it on: the kind, the message
// for the user, and the stamp where the kind has one.
struct Failure {
    SaveStateError::Kind kind;
    std::string message;
    std::optional<FileStamp> stamp;
};

// A step's outcome: empty when it succeeded.
using Failed = std::optional<Failure>;

// A save-state file open for one operation: the system's file with the game's rules and the messages
// for the user.
class SaveStateFile {
public:
    enum class Mode { Read, ReadWrite };

    SaveStateFile(const std::filesystem::path& path, Mode mode)
        : m_path(path)
        , m_mode(mode)
    { }

    // Anything but a regular file of at least MinimumSaveStateSize bytes is refused before a byte is
    // read or written.
    Failed open()
    {
        const bool reading = m_mode == Mode::Read;
        OpenFailure why { OpenFailure::Reason::NotFound, {} };
        if (!m_file.open(m_path, reading ? SystemFile::Access::Read : SystemFile::Access::ReadWrite, why)) {
            switch (why.reason) {
            case OpenFailure::Reason::NotFound:
                return failure(
                    SaveStateError::Kind::NotFound, "The file " + quotedPath(m_path) + " does not exist.");
            case OpenFailure::Reason::NotRegularFile:
                return failure(SaveStateError::Kind::NotRegularFile,
                    quotedPath(m_path) + " is " + kindOfFile(why.type) + ", not a save-state file.");
            case OpenFailure::Reason::CannotOpen:
                return failure(reading ? SaveStateError::Kind::CannotOpenForReading
                                       : SaveStateError::Kind::CannotOpenForWriting,
                    "The file " + quotedPath(m_path) + " cannot be opened for "
                        + (reading ? "reading" : "writing") + ": " + reason(why.error) + ".");
            case OpenFailure::Reason::CannotExamine:
                break;
            }
            // Opened, but the system would not say what it is.
            return systemCallFailure(SaveStateError::Kind::ReadFailed, "Reading", why.error);
        }
        // The size rule is the game's: the last field must lie inside the file.
        const std::uintmax_t size = m_file.opened().size;
        if (size < MinimumSaveStateSize)
            return failure(SaveStateError::Kind::TooShort,
                "The file " + quotedPath(m_path) + " is " + std::to_string(size)
                    + " bytes long, but a Tarkanis save state has at least "
                    + std::to_string(MinimumSaveStateSize) + " bytes.");
        return {};
    }

    const FileStamp& opened() const noexcept { return m_file.opened(); }

    Failed readAt(std::uint64_t offset, std::span<std::byte> bytes) const
    {
        const std::error_code error = m_file.readAt(offset, bytes);
        if (error == FileCondition::EndOfFile)
            return failure(SaveStateError::Kind::ReadFailed,
                "The file " + quotedPath(m_path)
                    + " ended early while it was read; it may have been shortened meanwhile.");
        if (error)
            return systemCallFailure(SaveStateError::Kind::ReadFailed, "Reading", error);
        return {};
    }

    // The system's errors as they are, for the steps of a save that word their own messages.
    std::error_code tryReadAt(std::uint64_t offset, std::span<std::byte> bytes) const
    {
        return m_file.readAt(offset, bytes);
    }
    std::error_code tryWriteAt(std::uint64_t offset, std::span<const std::byte> bytes)
    {
        return m_file.writeAt(offset, bytes);
    }
    std::error_code trySync() { return m_file.flush(); }
    std::error_code tryStamp(FileStamp& stamp) const { return m_file.stamp(stamp); }
    std::error_code tryWhereNameLeads(PathTarget& target) const { return m_file.whereLeads(m_path, target); }

    // Reports a failed close, which can be the first sign of a lost write.
    Failed close()
    {
        if (const std::error_code error = m_file.close())
            return systemCallFailure(
                m_mode == Mode::Read ? SaveStateError::Kind::ReadFailed : SaveStateError::Kind::WriteFailed,
                "Closing", error);
        return {};
    }
    // Once a flush has confirmed the bytes, a failing close cannot lose them: the file is released and
    // its error is not reported.
    void closeAfterSync() noexcept { m_file.release(); }

    Failure failure(SaveStateError::Kind kind, const std::string& what) const
    {
        return { kind, what, std::nullopt };
    }
    // The error is taken as an argument, before building the message can change the system's.
    Failure systemCallFailure(
        SaveStateError::Kind kind, const char* action, const std::error_code& error) const
    {
        return failure(kind,
            std::string(action) + " the file " + quotedPath(m_path) + " failed: " + reason(error) + ".");
    }

private:
    std::filesystem::path m_path;
    Mode m_mode;
    SystemFile m_file;
};

std::error_code tryReadFields(const SaveStateFile& file, AllFieldBytes& bytes)
{
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (const std::error_code error
            = file.tryReadAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], bytes[i])))
            return error;
    }
    return {};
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
// tried), and writing such a field back would only fail again. So only the bytes that differ from what
// they held before are put back. A put-back whose write fails counts as not put back whatever a later
// read shows: the system may have taken the bytes into its cache and then failed to write them out, and
// a read gives the cache, not the disk.
std::string recover(SaveStateFile& file, const AllFieldBytes& before)
{
    const std::string unknown = "Whether its earlier values are still there could not be checked, so it "
                                "may be damaged.";
    AllFieldBytes now {};
    if (tryReadFields(file, now))
        return unknown;
    bool putBack = false;
    std::array<bool, SaveStateFieldMap.size()> notPutBack {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        const auto [first, last] = differingBytes(field, now[i], before[i]);
        if (first == last)
            continue;
        FieldBytes earlier = before[i];
        notPutBack[i] = static_cast<bool>(
            file.tryWriteAt(field.offset() + first, std::span(earlier).subspan(first, last - first)));
        putBack = true;
    }
    // Flushed even when nothing was put back: it costs little and leaves no doubt about what is on the disk.
    const bool flushed = !file.trySync();
    if (putBack && tryReadFields(file, now))
        return unknown;

    std::vector<std::string_view> damaged;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (notPutBack[i] || !sameField(SaveStateFieldMap[i], now[i], before[i]))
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

Failure writeFailure(SaveStateFile& file, const std::filesystem::path& path, const AllFieldBytes& before,
    const std::string& what)
{
    const std::string outcome = recover(file, before);
    std::optional<FileStamp> stamp { FileStamp {} };
    if (file.tryStamp(*stamp))
        stamp.reset();
    return { SaveStateError::Kind::WriteFailed,
        "Writing the file " + quotedPath(path) + " failed: " + what + ". " + outcome, stamp };
}

// Reads the fields back and compares each with the bytes this save wrote into it: `differing` gets the
// captions of those that are not as shown, a field past the file's end among them. Returns the
// system's error when they could not be read.
std::error_code readBack(
    const SaveStateFile& file, const AllFieldBytes& written, std::vector<std::string_view>& differing)
{
    differing.clear();
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FieldBytes now {};
        const std::error_code error = file.tryReadAt(field.offset(), fieldSpan(field, now));
        if (error && error != FileCondition::EndOfFile)
            return error;
        if (error == FileCondition::EndOfFile || !sameField(field, now, written[i]))
            differing.push_back(field.caption);
    }
    return {};
}

// Another program changed the file while the values went in: the stamp was checked when the file was
// opened, so this is a change in the middle of the save. It is reported, never taken as success, and
// the file is left as that program left it: its length is never "repaired", since a length this save
// did not make cannot be told from one it did.
Failure changedWhileWriting(
    SaveStateFile& file, const std::filesystem::path& path, const AllFieldBytes& written)
{
    std::vector<std::string> found;
    FileStamp now;
    if (!file.tryStamp(now) && now.size != file.opened().size)
        found.push_back("it is " + std::to_string(now.size) + " bytes long now, not "
            + std::to_string(file.opened().size));
    std::vector<std::string_view> differing;
    if (readBack(file, written, differing))
        found.emplace_back("what its values are now could not be checked");
    else if (differing.size() == SaveStateFieldMap.size())
        found.emplace_back("none of the nine values is as shown");
    else if (!differing.empty())
        found.push_back(listOf(differing) + (differing.size() == 1 ? " is" : " are") + " not as shown");
    std::string what;
    for (std::size_t i = 0; i < found.size(); ++i)
        what += (i == 0 ? ": " : "; ") + found[i];
    return file.failure(SaveStateError::Kind::ChangedWhileWriting,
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

// `found`: the stamp of the file as the check found it, for a save that writes anyway to expect.
Failure changedOnDisk(const std::filesystem::path& path, const FileStamp& found, const FileStamp& expected)
{
    const std::string what = found.sameFileAs(expected)
        ? "The file " + quotedPath(path) + " has changed on disk since it was loaded."
        : "The name " + quotedPath(path)
            + " now stands for another file than the one loaded: " + quotedPath(fileNamedBy(path)) + ".";
    return { SaveStateError::Kind::ChangedOnDisk, what, found };
}

// The descriptor wrote into the file it opened, whatever became of its name meanwhile; the user must
// not take the file that the name leads to now for the one that holds the values shown.
Failure nameLeadsElsewhere(const SaveStateFile& file, const std::filesystem::path& path, PathTarget target)
{
    const std::string what = target == PathTarget::AnotherFile
        ? "replaced the file " + quotedPath(path)
            + " while it was being saved, so the values shown are not in the file that the name leads "
              "to now: they went into the file that was there before. Load the file again to see what "
              "it holds."
        : "removed or moved the file " + quotedPath(path)
            + " while it was being saved, so no file has that name now: the values shown went into the "
              "file that had it.";
    return file.failure(SaveStateError::Kind::NameLeadsElsewhere, "Another program " + what);
}

// Each field is checked against the file's length just before its write, so that no write extends a
// file that another program has cut short, and the whole stamp once more just before the first write,
// after the earlier values were read, so that a file rewritten since it was opened is refused with
// nothing written. After the flush, the length and the seventeen bytes are read back through the same
// descriptor, and anything but the length seen at opening and exactly the bytes written is reported as
// a change by another program; then the name is looked up again, and a name that no longer leads to
// the file written is reported too.
// What stays possible: no call writes in place and checks the length in the same step, and no lock
// binds programs that do not take it. A cut made in the instant between a field's length check and its
// write lets that write extend the file again up to the field's end, with zeros between the cut and
// the field. Where that end is the length seen at opening and the fields past the cut were written as
// zeros (or the cut falls at or inside the last field), the read-back finds what it expects and the
// save is silent.
// Returns the file's stamp once the values are on the disk, or why not.
std::variant<FileStamp, Failure> writeFields(
    const std::filesystem::path& path, const SaveStateValues& values, const FileStamp* expected)
{
    SaveStateFile file(path, SaveStateFile::Mode::ReadWrite);
    if (Failed failed = file.open())
        return std::move(*failed);
    // Compared on this descriptor, the one that then writes: a rename or a new link between the check and
    // the writes cannot slip in.
    if (expected && file.opened() != *expected)
        return changedOnDisk(path, file.opened(), *expected);

    // Keep what the fields hold now, so that a write that fails part-way can put it back.
    AllFieldBytes before {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (Failed failed
            = file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], before[i])))
            return std::move(*failed);
    }

    AllFieldBytes written {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        written[i] = encode(fieldValue(values, SaveStateFieldMap[i].id));

    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FileStamp now;
        if (const std::error_code error = file.tryStamp(now))
            return writeFailure(file, path, before, reason(error));
        if (i == 0 && now != file.opened())
            return changedOnDisk(path, now, file.opened());
        if (now.size < fieldEnd(field))
            return changedWhileWriting(file, path, written);
        if (const std::error_code error = file.tryWriteAt(field.offset(), fieldSpan(field, written[i])))
            return writeFailure(file, path, before, reason(error));
    }
    // Success means the bytes are on the storage device, not only in the system's cache.
    if (const std::error_code error = file.trySync())
        return writeFailure(file, path, before, reason(error));

    FileStamp after;
    std::vector<std::string_view> differing;
    PathTarget target = PathTarget::ThisFile;
    std::error_code error = file.tryStamp(after);
    if (!error)
        error = readBack(file, written, differing);
    // Last, so that as little time as possible passes between this look and the verdict.
    if (!error)
        error = file.tryWhereNameLeads(target);
    if (error)
        return file.failure(SaveStateError::Kind::WriteFailed,
            "The values were written into the file " + quotedPath(path)
                + ", but checking the file afterwards failed: " + reason(error) + ".");
    // Before any change in the file's own bytes: whatever the read-back found is in a file that the
    // name no longer leads to.
    if (target != PathTarget::ThisFile)
        return nameLeadsElsewhere(file, path, target);
    if (after.size != file.opened().size || !differing.empty())
        return changedWhileWriting(file, path, written);
    file.closeAfterSync();
    return after;
}

Failed readFields(const std::filesystem::path& path, SaveStateValues& values, FileStamp& stamp)
{
    SaveStateFile file(path, SaveStateFile::Mode::Read);
    if (Failed failed = file.open())
        return failed;
    for (const SaveStateField& field : SaveStateFieldMap) {
        FieldBytes bytes {};
        if (Failed failed = file.readAt(field.offset(), fieldSpan(field, bytes)))
            return failed;
        setFieldValue(values, field.id, decode(field, bytes));
    }
    if (Failed failed = file.close())
        return failed;
    stamp = file.opened();
    return {};
}

SaveStateError errorOf(const std::filesystem::path& path, Failure failure)
{
    return SaveStateError(failure.kind, path, failure.message, std::move(failure.stamp));
}

Result<FileStamp, SaveStateError> savedOrError(
    const std::filesystem::path& path, std::variant<FileStamp, Failure> written)
{
    if (Failure* failure = std::get_if<Failure>(&written))
        return errorOf(path, std::move(*failure));
    return std::get<FileStamp>(written);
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

Result<LoadedSaveState, SaveStateError> tryReadSaveState(const std::filesystem::path& path)
{
    LoadedSaveState loaded;
    if (Failed failed = readFields(path, loaded.values, loaded.stamp))
        return errorOf(path, std::move(*failed));
    return loaded;
}

Result<FileStamp, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values, const FileStamp& expected)
{
    return savedOrError(path, writeFields(path, values, &expected));
}

Result<FileStamp, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values)
{
    return savedOrError(path, writeFields(path, values, nullptr));
}

} // namespace tarkanis
