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
std::span<const std::byte> fieldSpan(const SaveStateField& field, const FieldBytes& bytes)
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

AllFieldBytes bytesOf(const SaveStateValues& values)
{
    AllFieldBytes bytes {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        bytes[i] = encode(fieldValue(values, SaveStateFieldMap[i].id));
    return bytes;
}

SaveStateValues valuesOf(const AllFieldBytes& bytes)
{
    SaveStateValues values;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        setFieldValue(values, SaveStateFieldMap[i].id, decode(SaveStateFieldMap[i], bytes[i]));
    return values;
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
    std::optional<SaveStateValues> values; // the nine values that go with the stamp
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
        return { kind, what, std::nullopt, std::nullopt };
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

const char* isOrAre(std::size_t count)
{
    return count == 1 ? " is" : " are";
}

// The captions of the fields whose bytes differ between `a` and `b`.
std::vector<std::string_view> differingFields(const AllFieldBytes& a, const AllFieldBytes& b)
{
    std::vector<std::string_view> differing;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (!sameField(SaveStateFieldMap[i], a[i], b[i]))
            differing.push_back(SaveStateFieldMap[i].caption);
    }
    return differing;
}

// ": first; second" after a sentence's main clause, or nothing.
std::string detailsOf(const std::vector<std::string>& found)
{
    std::string text;
    for (std::size_t i = 0; i < found.size(); ++i)
        text += (i == 0 ? ": " : "; ") + found[i];
    return text;
}

// What the fields hold after a failed write, and what the user is told of it.
struct Recovery {
    std::string outcome;
    // The fields as they are now, but a field that another program changed with its value from before,
    // so that the next save asks before it writes over that change; empty when they could not be read.
    std::optional<AllFieldBytes> left;
};

// After a failed write, what the fields hold is read back rather than assumed: a write that failed may
// have changed nothing (a full disk refuses a field whose block is not yet allocated, however often it is
// tried), and writing such a field back would only fail again. So a byte is put back only where it
// holds what this save wrote into it, in one of the `begun` fields that it had begun to write: a field
// not written yet is never touched, and a byte that holds neither this save's value nor the one from
// before was changed by another program meanwhile, and stays as that program left it. A put-back whose
// write fails counts as not put back whatever a later read shows: the system may have taken the bytes
// into its cache and then failed to write them out, and a read gives the cache, not the disk.
Recovery recover(
    SaveStateFile& file, const AllFieldBytes& before, const AllFieldBytes& written, std::size_t begun)
{
    const std::string unknown = "Whether its earlier values are still there could not be checked, so it "
                                "may be damaged.";
    AllFieldBytes now {};
    if (tryReadFields(file, now))
        return { unknown, std::nullopt };
    const auto ours = [&](std::size_t field, std::size_t byte) {
        return field < begun && now[field][byte] != before[field][byte]
            && now[field][byte] == written[field][byte];
    };
    bool putBack = false;
    std::array<bool, SaveStateFieldMap.size()> notPutBack {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        // One write for each run of this save's bytes in the field.
        for (std::size_t first = 0; first < field.width;) {
            if (!ours(i, first)) {
                ++first;
                continue;
            }
            std::size_t last = first + 1;
            while (last < field.width && ours(i, last))
                ++last;
            FieldBytes earlier = before[i];
            if (file.tryWriteAt(field.offset() + first, std::span(earlier).subspan(first, last - first)))
                notPutBack[i] = true;
            putBack = true;
            first = last;
        }
    }
    // Flushed even when nothing was put back: it costs little and leaves no doubt about what is on the disk.
    const bool flushed = !file.trySync();
    if (putBack && tryReadFields(file, now))
        return { unknown, std::nullopt };

    std::vector<std::string_view> damaged;
    std::vector<std::string_view> theirs;
    AllFieldBytes left = now;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        bool stillOurs = notPutBack[i];
        bool changedByAnother = false;
        for (std::size_t b = 0; b < field.width; ++b) {
            if (now[i][b] == before[i][b])
                continue;
            if (i < begun && now[i][b] == written[i][b])
                stillOurs = true;
            else
                changedByAnother = true;
        }
        if (stillOurs)
            damaged.push_back(field.caption);
        if (changedByAnother) {
            theirs.push_back(field.caption);
            left[i] = before[i];
        }
    }
    std::vector<std::string> sentences;
    if (!damaged.empty())
        sentences.push_back((damaged.size() == 1 ? "The earlier value of " : "The earlier values of ")
            + listOf(damaged) + " could not be put back, so the file may be damaged.");
    if (!theirs.empty())
        sentences.push_back("Another program changed " + listOf(theirs) + " while the file was being saved; "
            + (theirs.size() == 1 ? "that value stays" : "those values stay") + " as it wrote "
            + (theirs.size() == 1 ? "it." : "them."));
    // Bytes that differed were in the system's cache; without a confirmed flush some may be on the disk.
    if (damaged.empty() && putBack && !flushed)
        sentences.emplace_back("Its earlier values were put back, but the disk did not confirm them, so the "
                               "file may be damaged.");
    else if (damaged.empty())
        sentences.emplace_back(
            theirs.empty() ? "The file was left as it was." : "Every other value is as it was.");
    std::string outcome;
    for (const std::string& sentence : sentences)
        outcome += (outcome.empty() ? "" : " ") + sentence;
    return { outcome, left };
}

// `begun`: how many fields, in field order, this save had begun to write.
Failure writeFailure(SaveStateFile& file, const std::filesystem::path& path, const AllFieldBytes& before,
    const AllFieldBytes& written, std::size_t begun, const std::string& what)
{
    const Recovery recovery = recover(file, before, written, begun);
    std::optional<FileStamp> stamp { FileStamp {} };
    if (file.tryStamp(*stamp))
        stamp.reset();
    std::optional<SaveStateValues> values;
    if (stamp && recovery.left)
        values = valuesOf(*recovery.left);
    return { SaveStateError::Kind::WriteFailed,
        "Writing the file " + quotedPath(path) + " failed: " + what + ". " + recovery.outcome, stamp,
        values };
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

// What the file is found to hold unlike what this save left in it: another length than `size`, the
// length it had at opening, or fields that are not as shown. Empty when it holds what was written.
std::vector<std::string> unlikeWritten(
    const SaveStateFile& file, std::uintmax_t size, const AllFieldBytes& written)
{
    std::vector<std::string> found;
    FileStamp now;
    if (!file.tryStamp(now) && now.size != size)
        found.push_back("it is " + std::to_string(now.size) + " bytes long now, not " + std::to_string(size));
    std::vector<std::string_view> differing;
    if (readBack(file, written, differing))
        found.emplace_back("what its values are now could not be checked");
    else if (differing.size() == SaveStateFieldMap.size())
        found.emplace_back("none of the nine values is as shown");
    else if (!differing.empty())
        found.push_back(listOf(differing) + isOrAre(differing.size()) + " not as shown");
    return found;
}

// Another program changed the file while the values went in: the stamp was checked when the file was
// opened, so this is a change in the middle of the save. It is reported, never taken as success, and
// the file is left as that program left it: its length is never "repaired", since a length this save
// did not make cannot be told from one it did. `file` is the file that the name led to, `size` the
// length found at opening.
Failure changedWhileWriting(const SaveStateFile& file, const std::filesystem::path& path, std::uintmax_t size,
    const AllFieldBytes& written)
{
    return file.failure(SaveStateError::Kind::ChangedWhileWriting,
        "The file " + quotedPath(path) + " was changed by another program while it was being saved"
            + detailsOf(unlikeWritten(file, size, written)) + ". Load it again to see what it holds.");
}

// The name may lead through links; the user is told the file that it leads to now.
std::filesystem::path fileNamedBy(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target;
}

// What moved in a file found unlike the version expected, for the question to name. Where its values
// are as expected, the question says which time moved, so that it is true also when the system moves
// one of its own accord: overlayfs copies a file up when it is first opened for writing, which gives it
// a new change time. It still asks: a change time alone is what a write with its old modification time
// put back leaves.
// `foundBytes` is null where the fields could not be read: the file ends before them.
std::string whatMoved(const FileStamp& found, const AllFieldBytes* foundBytes, const ExpectedFile& expected)
{
    std::vector<std::string> moved;
    const std::vector<std::string_view> differing = foundBytes
        ? differingFields(*foundBytes, bytesOf(expected.values))
        : std::vector<std::string_view> {};
    if (!differing.empty())
        moved.push_back(listOf(differing) + isOrAre(differing.size()) + " not as loaded");
    if (found.size != expected.stamp.size)
        moved.push_back("it is " + std::to_string(found.size) + " bytes long now, not "
            + std::to_string(expected.stamp.size));
    if (!moved.empty())
        return detailsOf(moved);
    if (found.modifiedSeconds != expected.stamp.modifiedSeconds
        || found.modifiedNanoseconds != expected.stamp.modifiedNanoseconds)
        return ": its nine values are as loaded, but its modification time moved";
    return ": its nine values are as loaded, and only its change time moved";
}

// `found`: the stamp and the fields of the file as the check found it, for a save that writes anyway to
// expect; without the fields (a file cut short of them) there is nothing to write over.
Failure changedOnDisk(const std::filesystem::path& path, const FileStamp& found,
    const AllFieldBytes* foundBytes, const ExpectedFile& expected)
{
    std::string what;
    if (found.sameFileAs(expected.stamp)) {
        what = "The file " + quotedPath(path) + " has changed on disk since it was loaded"
            + whatMoved(found, foundBytes, expected) + ".";
    } else {
        what = "The name " + quotedPath(path) + " now stands for another file than the one loaded";
        // Where the name is a link, the file that it leads to now is named as well.
        std::error_code error;
        if (std::filesystem::is_symlink(path, error))
            what += ": " + quotedPath(fileNamedBy(path));
        what += ".";
    }
    return { SaveStateError::Kind::ChangedOnDisk, what, found,
        foundBytes ? std::optional(valuesOf(*foundBytes)) : std::nullopt };
}

Failed readFields(const std::filesystem::path& path, SaveStateValues& values, FileStamp& stamp)
{
    SaveStateFile file(path, SaveStateFile::Mode::Read);
    if (Failed failed = file.open())
        return failed;
    AllFieldBytes bytes {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (Failed failed
            = file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], bytes[i])))
            return failed;
    }
    if (Failed failed = file.close())
        return failed;
    values = valuesOf(bytes);
    stamp = file.opened();
    return {};
}

// The file changed after it was opened, before anything was written. The question shows what the name
// leads to now, read afresh, so that a file replaced, removed or moved meanwhile is told as such, and a
// save that then writes anyway expects exactly what was shown.
Failure changedBeforeWriting(
    const SaveStateFile& file, const std::filesystem::path& path, const ExpectedFile& atOpening)
{
    PathTarget target = PathTarget::ThisFile;
    if (const std::error_code error = file.tryWhereNameLeads(target))
        return file.systemCallFailure(SaveStateError::Kind::ReadFailed, "Examining", error);
    if (target == PathTarget::NoFile)
        return file.failure(SaveStateError::Kind::NotFound,
            "Another program removed or moved the file " + quotedPath(path)
                + " while it was being saved, so no file has that name now. Nothing was written.");
    FileStamp stamp;
    AllFieldBytes bytes {};
    if (target == PathTarget::AnotherFile) {
        SaveStateValues theirs;
        if (Failed failed = readFields(path, theirs, stamp))
            return std::move(*failed);
        bytes = bytesOf(theirs);
    } else {
        if (const std::error_code error = file.tryStamp(stamp))
            return file.systemCallFailure(SaveStateError::Kind::ReadFailed, "Examining", error);
        const std::error_code error = tryReadFields(file, bytes);
        if (error == FileCondition::EndOfFile)
            return changedOnDisk(path, stamp, nullptr, atOpening);
        if (error)
            return file.systemCallFailure(SaveStateError::Kind::ReadFailed, "Reading", error);
    }
    return changedOnDisk(path, stamp, &bytes, atOpening);
}

// The descriptor wrote into the file it opened, whatever became of its name meanwhile; the user must
// not take the file that the name leads to now for the one that holds the values shown. Where the
// values are is said only when the read-back found them there.
Failure nameLeadsElsewhere(const SaveStateFile& file, const std::filesystem::path& path, PathTarget target,
    const AllFieldBytes& written)
{
    const std::string found = detailsOf(unlikeWritten(file, file.opened().size, written));
    std::string what;
    if (target == PathTarget::AnotherFile) {
        what = "replaced the file " + quotedPath(path)
            + " while it was being saved, so the values shown are not in the file that the name leads to now";
        what += found.empty()
            ? ": they went into the file that was there before."
            : ", and the file that was there before is not as this save left it either" + found + ".";
        what += " Load the file again to see what it holds.";
    } else {
        what = "removed or moved the file " + quotedPath(path)
            + " while it was being saved, so no file has that name now";
        what += found.empty() ? ": the values shown went into the file that had it."
                              : ", and the file that had it is not as this save left it" + found + ".";
    }
    return file.failure(SaveStateError::Kind::NameLeadsElsewhere, "Another program " + what);
}

// Each field is checked against the file's length just before its write, so that no write extends a
// file that another program has cut short, and the whole stamp once more just before the first write,
// after the earlier values were read and compared with those expected, so that a file rewritten since
// it was opened is refused with nothing written. After the flush, the name is looked up again, then
// opened afresh and the length and the seventeen bytes read through it: anything but the file written,
// with the length seen at opening and exactly the bytes written, is reported. What these checks cannot see is
// told beside writeSaveState in the header. Returns the file's stamp once the values are on the disk, or why
// not.
std::variant<FileStamp, Failure> writeFields(
    const std::filesystem::path& path, const SaveStateValues& values, const ExpectedFile* expected)
{
    SaveStateFile file(path, SaveStateFile::Mode::ReadWrite);
    if (Failed failed = file.open())
        return std::move(*failed);

    // Keep what the fields hold now, so that a write that fails part-way can put it back.
    AllFieldBytes before {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        if (Failed failed
            = file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], before[i])))
            return std::move(*failed);
    }
    // Compared on this descriptor, the one that then writes: a rename or a new link between the check and
    // the writes cannot slip in. The bytes as well as the stamp: a write through a shared mapping into a
    // page that is already dirty moves none of the file's times.
    // What the question shows is taken afresh, since the file may have changed while it was read.
    if (expected
        && (file.opened() != expected->stamp || !differingFields(before, bytesOf(expected->values)).empty()))
        return changedBeforeWriting(file, path, *expected);
    const ExpectedFile atOpening { file.opened(), valuesOf(before) };

    const AllFieldBytes written = bytesOf(values);
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FileStamp now;
        if (const std::error_code error = file.tryStamp(now))
            return writeFailure(file, path, before, written, i, reason(error));
        if (i == 0 && now != file.opened())
            return changedBeforeWriting(file, path, atOpening);
        if (now.size < fieldEnd(field))
            return changedWhileWriting(file, path, file.opened().size, written);
        if (const std::error_code error = file.tryWriteAt(field.offset(), fieldSpan(field, written[i])))
            return writeFailure(file, path, before, written, i + 1, reason(error));
    }
    // Success means the bytes are on the storage device, not only in the system's cache.
    if (const std::error_code error = file.trySync())
        return writeFailure(file, path, before, written, SaveStateFieldMap.size(), reason(error));

    FileStamp after;
    PathTarget target = PathTarget::ThisFile;
    std::error_code error = file.tryStamp(after);
    if (!error)
        error = file.tryWhereNameLeads(target);
    // Last, so that as little time as possible passes between this look and the verdict: the name is
    // opened afresh and the fields are read through it. Where a file system's identities are not stable
    // (a FUSE file system that derives them from names), only the bytes show whether the file that the
    // name leads to holds the values shown.
    SaveStateFile named(path, SaveStateFile::Mode::Read);
    std::vector<std::string_view> differing;
    bool nameTooShort = false;
    if (!error && target == PathTarget::ThisFile) {
        if (Failed failed = named.open()) {
            if (failed->kind == SaveStateError::Kind::NotFound)
                target = PathTarget::NoFile;
            else if (failed->kind == SaveStateError::Kind::NotRegularFile)
                target = PathTarget::AnotherFile;
            else if (failed->kind == SaveStateError::Kind::TooShort)
                nameTooShort = true;
            else
                return file.failure(SaveStateError::Kind::WriteFailed,
                    "The values were written into the file " + quotedPath(path)
                        + ", but checking the file afterwards failed. " + failed->message);
        } else if (!named.opened().sameFileAs(file.opened())) {
            target = PathTarget::AnotherFile;
        } else {
            error = readBack(named, written, differing);
        }
    }
    if (error)
        return file.failure(SaveStateError::Kind::WriteFailed,
            "The values were written into the file " + quotedPath(path)
                + ", but checking the file afterwards failed: " + reason(error) + ".");
    // Before any change in the file's own bytes: whatever the descriptor finds is in a file that the
    // name no longer leads to.
    if (target != PathTarget::ThisFile)
        return nameLeadsElsewhere(file, path, target, written);
    // Too short to be a save state: this file cut, when its own length moved, or else another one.
    if (nameTooShort) {
        FileStamp now;
        if (!file.tryStamp(now) && now.size != file.opened().size)
            return changedWhileWriting(file, path, file.opened().size, written);
        return nameLeadsElsewhere(file, path, PathTarget::AnotherFile, written);
    }
    if (named.opened().size != file.opened().size || !differing.empty())
        return changedWhileWriting(named, path, file.opened().size, written);
    file.closeAfterSync();
    return after;
}

SaveStateError errorOf(const std::filesystem::path& path, Failure failure)
{
    return SaveStateError(failure.kind, path, failure.message, failure.stamp, failure.values);
}

} // namespace

SaveStateError::SaveStateError(Kind kind, const std::filesystem::path& path, const std::string& message,
    std::optional<FileStamp> stamp, std::optional<SaveStateValues> values)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_path(path)
    , m_stamp(stamp)
    , m_values(values)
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

Result<ExpectedFile, SaveStateError> tryReadSaveState(const std::filesystem::path& path)
{
    ExpectedFile loaded;
    if (Failed failed = readFields(path, loaded.values, loaded.stamp))
        return errorOf(path, std::move(*failed));
    return loaded;
}

Result<ExpectedFile, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values, const ExpectedFile& expected)
{
    std::variant<FileStamp, Failure> written = writeFields(path, values, &expected);
    if (Failure* failure = std::get_if<Failure>(&written))
        return errorOf(path, std::move(*failure));
    return ExpectedFile { std::get<FileStamp>(written), values };
}

Result<FileStamp, SaveStateError> trySaveState(
    const std::filesystem::path& path, const SaveStateValues& values)
{
    std::variant<FileStamp, Failure> written = writeFields(path, values, nullptr);
    if (Failure* failure = std::get_if<Failure>(&written))
        return errorOf(path, std::move(*failure));
    return std::get<FileStamp>(written);
}

} // namespace tarkanis
