// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fields.h"
#include "test_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarkanis {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::put;
using test::sameBytes;
using test::TempDir;

// Larger than the minimum, so that bytes after the last field are there to be disturbed.
constexpr std::size_t TypicalSize = 10 * 1024;

std::string fieldName(FieldId id)
{
    return std::string(fieldInfo(id).name);
}

// Nine values that differ from each other in both bytes, so that a field read from or written to
// the place of another shows up.
SaveStateValues distinctValues()
{
    SaveStateValues values;
    values.Score = 0x0102;
    values.MaxScore = -0x0304;
    values.CurrentPPower = 0x0506;
    values.MaxPPower = 0x0708;
    values.Lives = 0xA9;
    values.CurrentAPower = 0x0B0C;
    values.MaxAPower = -0x0D0E;
    values.BossPower = 0x0F10;
    values.MaxBossPower = 0x1112;
    return values;
}

// ---- Byte layout and encoding ----

struct EncodingCase {
    test::FieldPlace place;
    Bytes bytes; // as they lie in the file from the field's offset on
    std::int32_t value;
};

std::vector<EncodingCase> encodingCases()
{
    const std::vector<std::pair<Bytes, std::int32_t>> words {
        { { 0x05, 0x00 }, 5 },
        { { 0x00, 0x01 }, 256 }, // the second byte is the high one
        { { 0x34, 0x12 }, 0x1234 },
        { { 0xFF, 0x7F }, 32767 },
        { { 0xFF, 0xFF }, -1 },
        { { 0x00, 0x80 }, -32768 },
        { { 0x00, 0x00 }, 0 },
    };
    const std::vector<std::pair<Bytes, std::int32_t>> bytes {
        { { 0xFF }, 255 },
        { { 0x80 }, 128 }, // unsigned: not -128
        { { 0x07 }, 7 },
        { { 0x00 }, 0 },
    };
    std::vector<EncodingCase> cases;
    for (const test::FieldPlace& place : test::ExpectedFieldPlaces)
        for (const auto& [raw, value] : place.width == 2 ? words : bytes)
            cases.push_back({ place, raw, value });
    return cases;
}

std::string encodingCaseName(const ::testing::TestParamInfo<EncodingCase>& info)
{
    std::string name = fieldName(info.param.place.field);
    for (const std::uint8_t byte : info.param.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "_%02X", byte);
        name += hex;
    }
    return name;
}

class FieldEncoding : public ::testing::TestWithParam<EncodingCase> {
protected:
    TempDir dir;
    fs::path path = dir / "state.zst";
};

TEST_P(FieldEncoding, ReadsTheFieldFromItsOffset)
{
    const EncodingCase& c = GetParam();
    Bytes file = test::patternBytes(TypicalSize);
    put(file, c.place.offset, c.bytes);
    test::writeFile(path, file);

    EXPECT_EQ(fieldValue(readSaveState(path), c.place.field), c.value);
}

TEST_P(FieldEncoding, WritesExactlyTheFieldsBytesAndNothingElse)
{
    const EncodingCase& c = GetParam();
    const Bytes original = test::makeFile(path, TypicalSize);
    SaveStateValues values = readSaveState(path);
    setFieldValue(values, c.place.field, c.value);

    writeSaveState(path, values);

    Bytes expected = original;
    put(expected, c.place.offset, c.bytes);
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(EveryField, FieldEncoding, ::testing::ValuesIn(encodingCases()), encodingCaseName);

class ReadWrite : public ::testing::Test {
protected:
    TempDir dir;
    fs::path path = dir / "state.zst";
};

TEST_F(ReadWrite, ReadsAllNineFieldsEachFromItsOwnPlace)
{
    const SaveStateValues values = distinctValues();
    test::writeFile(path, test::withFields(test::patternBytes(TypicalSize), values));

    EXPECT_EQ(readSaveState(path), values);
}

TEST_F(ReadWrite, WritesAllNineFieldsAndLeavesEveryOtherByteAndTheLength)
{
    const SaveStateValues values = distinctValues();
    const Bytes expected = test::withFields(test::makeFile(path, TypicalSize), values);

    writeSaveState(path, values);

    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
    EXPECT_EQ(readSaveState(path), values);
}

// Reads and writes a save state whose full path, in `folder` made as deep as it takes, has `length`
// characters. A save also looks the name up again and opens it afresh once the values are in, at the
// same length.
void expectReadAndWrittenAtLength(fs::path folder, std::size_t length)
{
    while (folder.native().size() < 200)
        folder /= std::string(40, 'd');
    fs::create_directories(folder);
    ASSERT_LT(folder.native().size() + 6, length);
    const fs::path longPath = folder / (std::string(length - folder.native().size() - 5, 'n') + ".zst");
    ASSERT_EQ(longPath.native().size(), length);
    const SaveStateValues values = distinctValues();
    const Bytes expected = test::withFields(test::makeFile(longPath, TypicalSize), values);

    FileStamp loaded;
    const SaveStateValues read = readSaveState(longPath, loaded);
    writeSaveState(longPath, values, { loaded, read });

    EXPECT_TRUE(sameBytes(expected, test::readFile(longPath)));
    EXPECT_EQ(readSaveState(longPath), values);
}

// Up to and beyond the 260 characters of MAX_PATH, which counts the name's terminating zero, so that a
// full path of exactly 260 characters is already too long for the system's plain form.
class PathOfLength : public ::testing::TestWithParam<std::size_t> { };

TEST_P(PathOfLength, IsReadAndWritten)
{
    TempDir dir;
    expectReadAndWrittenAtLength(dir.path(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Characters, PathOfLength, ::testing::Values(259u, 260u, 300u),
    [](const auto& param) { return std::to_string(param.param); });

#ifdef _WIN32
// The same beyond MAX_PATH through a share, which the system's long form names as "\\?\UNC\server\...":
// the administrative share of the temporary folder's drive on this machine, where there is one.
TEST(PathOfAShare, BeyondMaxPathIsReadAndWritten)
{
    TempDir dir;
    const std::wstring local = dir.path().native();
    if (local.size() < 3 || local[1] != L':')
        GTEST_SKIP() << "the temporary folder is on no drive letter";
    const fs::path folder
        = fs::path(L"\\\\localhost\\") / (std::wstring(1, local[0]) + L"$") / local.substr(3);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        GTEST_SKIP() << "no administrative share of the drive here";
    expectReadAndWrittenAtLength(folder, 300);
}
#endif

// Any name and any contents will do; only the length matters.
class RoundTrip : public ::testing::TestWithParam<std::tuple<std::string, std::uint32_t>> { };

TEST_P(RoundTrip, ReadingAndWritingBackLeavesTheFileByteForByteTheSame)
{
    const auto& [name, seed] = GetParam();
    TempDir dir;
    const fs::path path = dir / name;
    const Bytes original = test::makeFile(path, TypicalSize + seed, seed);

    writeSaveState(path, readSaveState(path));

    EXPECT_TRUE(sameBytes(original, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(NamesAndContents, RoundTrip,
    // The last two only look like the names of devices (COM1 to COM9, LPT1 to LPT9): ordinary files.
    ::testing::Combine(::testing::Values("state.zst", "no extension", "notes.txt", "-dash \xC3\xBC.zs9",
                           "COM12.zst", "LPT1x.zst"),
        ::testing::Values(1u, 2u, 3u)),
    [](const auto& param) {
        return "Name" + std::to_string(param.index / 3) + "_Seed" + std::to_string(std::get<1>(param.param));
    });

TEST_F(ReadWrite, AFileOfExactlyTheMinimumSizeIsReadAndWritten)
{
    ASSERT_EQ(MinimumSaveStateSize, 9915u);
    const Bytes original = test::makeFile(path, 9915);
    SaveStateValues values = readSaveState(path);
    values.MaxBossPower = -2; // the last field: its high byte is the file's last byte

    writeSaveState(path, values);

    Bytes expected = original;
    put(expected, 9913, { 0xFE, 0xFF });
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

TEST_F(ReadWrite, ALargeSparseFileIsReadAndWrittenInPlace)
{
    constexpr std::uintmax_t size = std::uintmax_t { 1 } << 30;
    const Bytes head = test::makeFile(path, TypicalSize);
    fs::resize_file(path, size);
    const Bytes tailMarker { 0xDE, 0xAD, 0xBE, 0xEF };
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(size - tailMarker.size()));
        out.write(reinterpret_cast<const char*>(tailMarker.data()),
            static_cast<std::streamsize>(tailMarker.size()));
    }
    const SaveStateValues values = distinctValues();
    const Bytes expectedHead = test::withFields(head, values);

    writeSaveState(path, values);

    EXPECT_EQ(readSaveState(path), values);
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_TRUE(sameBytes(expectedHead, test::bytesAt(path, 0, head.size())));
    EXPECT_TRUE(sameBytes(Bytes(4096, 0), test::bytesAt(path, head.size(), 4096)));
    EXPECT_TRUE(sameBytes(tailMarker, test::bytesAt(path, size - tailMarker.size(), tailMarker.size())));
}

TEST(SetFieldValue, TakesEveryValueTheFieldHoldsAndRefusesOthers)
{
    for (const test::FieldPlace& place : test::ExpectedFieldPlaces) {
        SCOPED_TRACE(fieldName(place.field));
        const std::int32_t lowest = place.width == 1 ? 0 : -32768;
        const std::int32_t highest = place.width == 1 ? 255 : 32767;
        SaveStateValues values;
        setFieldValue(values, place.field, lowest);
        EXPECT_EQ(fieldValue(values, place.field), lowest);
        setFieldValue(values, place.field, highest);
        EXPECT_EQ(fieldValue(values, place.field), highest);
        EXPECT_THROW(setFieldValue(values, place.field, lowest - 1), std::out_of_range);
        EXPECT_THROW(setFieldValue(values, place.field, highest + 1), std::out_of_range);
        EXPECT_EQ(fieldValue(values, place.field), highest); // a refused value changes nothing
        EXPECT_EQ(values, [&] {
            SaveStateValues only;
            setFieldValue(only, place.field, highest);
            return only;
        }()) << "another field changed too";
    }
}

// ---- Failures ----

// What a call did, gathered so that it can also cross from a thread or a child process.
struct Outcome {
    enum class How { Returned, SaveStateError, OtherException } how = How::Returned;
    SaveStateError::Kind kind {};
    std::string what;
    fs::path path;
};

Outcome outcomeOf(const std::function<void()>& call)
{
    try {
        call();
        return {};
    } catch (const SaveStateError& error) {
        return { Outcome::How::SaveStateError, error.kind(), error.what(), error.path() };
    } catch (const std::exception& error) {
        return { Outcome::How::OtherException, {}, error.what(), {} };
    }
}

// A call that blocks (opening a pipe with no writer, reading a terminal) must not hang the suite:
// after a generous wait the test process ends with a message.
Outcome outcomeWithin(const std::function<void()>& call)
{
    auto future = std::async(std::launch::async, [&] { return outcomeOf(call); });
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "The call blocked for 20 seconds; it must refuse at once.\n");
        std::_Exit(EXIT_FAILURE);
    }
    return future.get();
}

// What is at a path, to show that a failed call left it alone.
struct Snapshot {
    fs::file_type type;
    Bytes bytes;
    fs::perms perms;

    static Snapshot of(const fs::path& path)
    {
        const fs::file_status status = fs::symlink_status(path);
        Snapshot snapshot { status.type(), {}, status.permissions() };
        if (status.type() == fs::file_type::regular
            && (status.permissions() & fs::perms::owner_read) != fs::perms::none)
            snapshot.bytes = test::readFile(path);
        return snapshot;
    }
};

void expectUnchanged(const Snapshot& before, const fs::path& path)
{
    const Snapshot after = Snapshot::of(path);
    EXPECT_EQ(after.type, before.type);
    EXPECT_EQ(after.perms, before.perms);
    EXPECT_TRUE(sameBytes(before.bytes, after.bytes));
}

void expectFailure(const Outcome& outcome, SaveStateError::Kind kind, const fs::path& path,
    const std::vector<std::string>& words)
{
    ASSERT_EQ(outcome.how, Outcome::How::SaveStateError) << outcome.what;
    EXPECT_EQ(outcome.kind, kind) << outcome.what;
    EXPECT_EQ(outcome.path, path);
    EXPECT_NE(outcome.what.find(test::quoted(path)), std::string::npos) << outcome.what;
    for (const std::string& word : words)
        EXPECT_NE(outcome.what.find(word), std::string::npos)
            << "\"" << word << "\" missing in: " << outcome.what;
}

// A name that no ANSI code page can hold reaches the file as it is, and the messages give it in UTF-8.
TEST(NamesBeyondAnyCodePage, AreOpenedAndShownAsTheyAre)
{
    TempDir dir;
    const fs::path path = dir.path() / fs::path(u8"セーブ ✓ ğ.zs1");
    const Bytes original = test::makeFile(path, TypicalSize, 5);
    writeSaveState(path, distinctValues());
    EXPECT_EQ(readSaveState(path), distinctValues());
    EXPECT_TRUE(sameBytes(test::withFields(original, distinctValues()), test::readFile(path)));

    const fs::path missing = dir.path() / fs::path(u8"ない.zs1");
    const Outcome outcome = outcomeOf([&] { readSaveState(missing); });
    EXPECT_EQ(outcome.kind, SaveStateError::Kind::NotFound) << outcome.what;
    EXPECT_NE(outcome.what.find(reinterpret_cast<const char*>(u8"ない.zs1\"")), std::string::npos)
        << outcome.what;
}

struct BadPathCase {
    std::string name;
    std::function<fs::path(const TempDir&)> make;
    SaveStateError::Kind kind;
    std::vector<std::string> words; // the message must hold each
};

// Windows lets only a privileged user make symbolic links, and wine makes none at all.
bool symlinksCanBeMade(const TempDir& dir)
{
    std::error_code error;
    fs::create_symlink(dir / "absent", dir / "symlink-probe", error);
    return !error && fs::remove(dir / "symlink-probe", error);
}

std::vector<BadPathCase> badPathCases()
{
    using Kind = SaveStateError::Kind;
    return {
        { "MissingFile", [](const TempDir& d) { return d / "absent.zst"; }, Kind::NotFound,
            { "does not exist" } },
        { "MissingFolder", [](const TempDir& d) { return d / "absent" / "state.zst"; }, Kind::NotFound,
            { "does not exist" } },
        { "PathThroughARegularFile",
            [](const TempDir& d) {
                test::makeFile(d / "file", TypicalSize);
                return d / "file" / "state.zst";
            },
            Kind::NotFound, { "does not exist" } },
        { "DanglingSymlink",
            [](const TempDir& d) {
                fs::create_symlink(d / "absent.zst", d / "link.zst");
                return d / "link.zst";
            },
            Kind::NotFound, { "does not exist" } },
        { "Folder",
            [](const TempDir& d) {
                fs::create_directory(d / "folder.zst");
                return d / "folder.zst";
            },
            Kind::NotRegularFile, { "folder" } },
        { "SymlinkToAFolder",
            [](const TempDir& d) {
                fs::create_symlink(d.path(), d / "link.zst");
                return d / "link.zst";
            },
            Kind::NotRegularFile, { "folder" } },
#ifdef _WIN32
        // Refused by name: opening one would connect to its server.
        { "NamedPipe", [](const TempDir&) { return fs::path(L"\\\\.\\pipe\\tarkanis-test"); },
            Kind::NotRegularFile, { "named pipe" } },
        { "Device", [](const TempDir&) { return fs::path(L"NUL"); }, Kind::NotRegularFile, { "device" } },
        { "Terminal", [](const TempDir&) { return fs::path(L"CONIN$"); }, Kind::NotRegularFile,
            { "device" } },
        // The same devices by the names of the system's own namespace, a server's pipes, and the port
        // names that Windows also takes with a superscript digit.
        { "NamedPipeInTheWin32Namespace",
            [](const TempDir&) { return fs::path(L"\\\\?\\pipe\\tarkanis-test"); }, Kind::NotRegularFile,
            { "named pipe" } },
        { "NamedPipeOfAServer",
            [](const TempDir&) { return fs::path(L"\\\\localhost\\pipe\\tarkanis-test"); },
            Kind::NotRegularFile, { "named pipe" } },
        { "NamedPipeOfAServerInTheWin32Namespace",
            [](const TempDir&) { return fs::path(L"\\\\?\\UNC\\localhost\\pipe\\tarkanis-test"); },
            Kind::NotRegularFile, { "named pipe" } },
        { "DeviceInTheNtNamespace",
            [](const TempDir&) { return fs::path(L"\\\\?\\GLOBALROOT\\Device\\Null"); }, Kind::NotRegularFile,
            { "device" } },
        { "VolumeItself", [](const TempDir&) { return fs::path(L"\\\\?\\C:"); }, Kind::NotRegularFile,
            { "device" } },
        { "PortWithASuperscriptDigit", [](const TempDir& d) { return d.path() / L"COM\u00B9"; },
            Kind::NotRegularFile, { "device" } },
        { "PrinterPortWithASuperscriptDigit", [](const TempDir& d) { return d.path() / L"lpt\u00B3.zst"; },
            Kind::NotRegularFile, { "device" } },
#else
        { "NamedPipe",
            [](const TempDir& d) {
                if (::mkfifo((d / "pipe.zst").c_str(), 0600) != 0)
                    throw std::system_error(errno, std::generic_category(), "mkfifo");
                return d / "pipe.zst";
            },
            Kind::NotRegularFile, { "named pipe" } },
        { "Device", [](const TempDir&) { return fs::path("/dev/null"); }, Kind::NotRegularFile,
            { "device" } },
        { "Terminal", [](const TempDir&) { return fs::path("/dev/tty"); }, Kind::NotRegularFile,
            { "device" } },
        { "Socket",
            [](const TempDir& d) {
                const fs::path path = d / "socket.zst";
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                path.string().copy(address.sun_path, sizeof address.sun_path - 1);
                const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                ::close(fd);
                if (bound != 0)
                    throw std::system_error(errno, std::generic_category(), "bind");
                return path;
            },
            Kind::NotRegularFile, { "socket" } },
#endif
        { "EmptyFile",
            [](const TempDir& d) {
                test::makeFile(d / "empty.zst", 0);
                return d / "empty.zst";
            },
            Kind::TooShort, { " 0 bytes", "9915" } },
        { "OneByteTooShort",
            [](const TempDir& d) {
                test::makeFile(d / "short.zst", 9914);
                return d / "short.zst";
            },
            Kind::TooShort, { "9914 bytes", "9915" } },
        { "ShortFileHoldingOnlySomeFields",
            [](const TempDir& d) {
                test::makeFile(d / "short.zst", 7000);
                return d / "short.zst";
            },
            Kind::TooShort, { "7000 bytes", "9915" } },
    };
}

class BadPath : public ::testing::TestWithParam<BadPathCase> {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        if (GetParam().name == "Terminal" && !fs::exists("/dev/tty"))
            GTEST_SKIP() << "this machine has no /dev/tty";
#endif
        if (GetParam().name.find("Symlink") != std::string::npos && !symlinksCanBeMade(dir))
            GTEST_SKIP() << "symbolic links cannot be made here (Windows allows them to privileged users "
                            "only, wine to no one)";
        path = GetParam().make(dir);
        before = Snapshot::of(path);
    }

    TempDir dir;
    fs::path path;
    Snapshot before {};
};

TEST_P(BadPath, ReadRefusesAndSaysWhy)
{
    expectFailure(outcomeWithin([&] { readSaveState(path); }), GetParam().kind, path, GetParam().words);
    expectUnchanged(before, path);
}

TEST_P(BadPath, WriteRefusesAndLeavesThePathAlone)
{
    expectFailure(outcomeWithin([&] { writeSaveState(path, distinctValues()); }), GetParam().kind, path,
        GetParam().words);
    expectUnchanged(before, path);
}

// The refusals come before the question whether the file changed: a stamp that no longer matches must
// not hide why nothing can be written.
TEST_P(BadPath, WriteExpectingAStampRefusesForTheSameReason)
{
    expectFailure(outcomeWithin([&] {
        writeSaveState(path, distinctValues(), { FileStamp { 1, 2, 0, 3, 4, 5, 6, 7 }, {} });
    }),
        GetParam().kind, path, GetParam().words);
    expectUnchanged(before, path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPath, ::testing::ValuesIn(badPathCases()), [](const auto& param) { return param.param.name; });

TEST_F(ReadWrite, AFileThatShrankAfterItWasReadIsNotWrittenNorExtended)
{
    test::makeFile(path, TypicalSize);
    SaveStateValues values = readSaveState(path);
    fs::resize_file(path, 9000); // now ends inside the fields of the A. power
    const Snapshot shrunk = Snapshot::of(path);
    values.Score = 7;

    expectFailure(outcomeOf([&] { writeSaveState(path, values); }), SaveStateError::Kind::TooShort, path,
        { "9000 bytes", "9915" });
    expectUnchanged(shrunk, path);
}

#ifdef _WIN32
// Windows has no permission bits but the read-only attribute.
TEST(ReadOnlyAttribute, LetsTheFileBeReadButNotWritten)
{
    TempDir dir;
    const fs::path path = dir / "state.zst";
    const Bytes original = test::makeFile(path, TypicalSize);
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);
    if (std::ofstream probe(path, std::ios::binary | std::ios::app); probe) {
        probe.close();
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "the read-only attribute does not bind here (wine run by the superuser)";
    }
    EXPECT_EQ(outcomeOf([&] { readSaveState(path); }).how, Outcome::How::Returned);
    expectFailure(outcomeOf([&] { writeSaveState(path, distinctValues()); }),
        SaveStateError::Kind::CannotOpenForWriting, path,
        { "cannot be opened for writing", "Access is denied" });
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(sameBytes(original, test::readFile(path)));
}
#else
#ifdef TARKANIS_COVERAGE
} // namespace
} // namespace tarkanis

// gcov's runtime, which a coverage build links.
extern "C" void __gcov_reset();
extern "C" void __gcov_dump();

namespace tarkanis {
namespace {
#endif

// A child that has given up root cannot write its counts into the build tree, and _exit skips gcov's
// writing at exit anyway. So a coverage run names a folder open to that user in
// TARKANIS_CHILD_COVERAGE, the child writes its counts below it (GCOV_PREFIX), and the run merges
// them in. `starting`: just after the fork, when the counts copied from the parent are zeroed, so that
// the parent's are not counted twice.
void childCoverage([[maybe_unused]] bool starting)
{
#ifdef TARKANIS_COVERAGE
    const char* folder = std::getenv("TARKANIS_CHILD_COVERAGE");
    if (!folder || !*folder)
        return;
    if (starting) {
        __gcov_reset();
        return;
    }
    ::setenv("GCOV_PREFIX", folder, 1);
    __gcov_dump();
#endif
}

// Runs `body` in a child process and gives back the text it returned, or nothing when the child could
// not be started or did not finish cleanly. The child never returns into the test runner.
std::optional<std::string> reportOfChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        childCoverage(true);
        ::close(channel[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& error) {
            report = std::string("unexpected exception: ") + error.what();
        }
        const bool sent
            = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        childCoverage(false);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return report;
}

// Permission checks do not apply to root, who runs these tests in CI; there the call runs in a child
// process that has given up root first. Returns nothing when that is not possible.
std::optional<Outcome> outcomeAsUnprivilegedUser(const std::function<void()>& call)
{
    if (::geteuid() != 0)
        return outcomeOf(call);

    const std::optional<std::string> report = reportOfChild([&]() -> std::string {
        constexpr gid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return "S";
        const Outcome outcome = outcomeOf(call);
        return std::to_string(static_cast<int>(outcome.how)) + std::to_string(static_cast<int>(outcome.kind))
            + outcome.what;
    });
    if (!report || report->size() < 2 || !std::isdigit(static_cast<unsigned char>((*report)[0])))
        return std::nullopt;
    return Outcome { static_cast<Outcome::How>((*report)[0] - '0'),
        static_cast<SaveStateError::Kind>((*report)[1] - '0'), report->substr(2), {} };
}

struct PermissionCase {
    std::string name;
    fs::perms filePerms;
    fs::perms folderPerms;
    bool write;
    std::optional<SaveStateError::Kind> kind; // nothing: the call succeeds
    // The folder is closed to every user but its owner, to whom it stays open: only a run as another
    // user sees it closed.
    bool closedToOthersOnly = false;
};

class Permissions : public ::testing::TestWithParam<PermissionCase> { };

TEST_P(Permissions, AreHonoured)
{
    using enum fs::perms;
    const PermissionCase& c = GetParam();
    if (c.closedToOthersOnly && ::geteuid() != 0)
        GTEST_SKIP() << "needs another user than the files' owner, and only root can act as one (this run is uid "
                     << ::geteuid() << ")";
    TempDir dir;
    fs::permissions(dir.path(), owner_all | group_read | group_exec | others_read | others_exec);
    const fs::path folder = dir / "saves";
    const fs::path path = folder / "state.zst";
    fs::create_directory(folder);
    const Bytes original = test::makeFile(path, TypicalSize);
    fs::permissions(path, c.filePerms);
    fs::permissions(folder, c.folderPerms);

    const std::optional<Outcome> outcome = outcomeAsUnprivilegedUser([&] {
        if (c.write)
            writeSaveState(path, distinctValues());
        else
            readSaveState(path);
    });
    // Open again for the checks below, which read the file as its owner.
    fs::permissions(folder, owner_all);
    fs::permissions(path, owner_read, fs::perm_options::add);
    if (!outcome)
        GTEST_SKIP() << "running as root, and no unprivileged user could be taken on to test permissions";

    if (!c.kind) {
        EXPECT_EQ(outcome->how, Outcome::How::Returned) << outcome->what;
        if (c.write) {
            EXPECT_EQ(readSaveState(path), distinctValues());
        }
    } else {
        Outcome named = *outcome;
        named.path = path;
        expectFailure(named, *c.kind, path,
            { c.write ? "cannot be opened for writing" : "cannot be opened for reading",
                "Permission denied" });
    }
    if (!c.write || c.kind) {
        EXPECT_TRUE(sameBytes(original, test::readFile(path)));
    }
}

constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms writeOnly = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
constexpr fs::perms readWrite = readOnly | writeOnly;
constexpr fs::perms openFolder = fs::perms::all;
constexpr fs::perms closedFolder = fs::perms::owner_all;

INSTANTIATE_TEST_SUITE_P(Cases, Permissions,
    ::testing::Values(PermissionCase { "ReadOnlyFileIsRead", readOnly, openFolder, false, std::nullopt },
        PermissionCase { "ReadOnlyFileIsNotWritten", readOnly, openFolder, true,
            SaveStateError::Kind::CannotOpenForWriting },
        PermissionCase { "WriteOnlyFileIsNotWritten", writeOnly, openFolder, true,
            SaveStateError::Kind::CannotOpenForWriting },
        PermissionCase { "WriteOnlyFileIsNotRead", writeOnly, openFolder, false,
            SaveStateError::Kind::CannotOpenForReading },
        PermissionCase { "ClosedFolderIsNotRead", readWrite, closedFolder, false,
            SaveStateError::Kind::CannotOpenForReading, true },
        PermissionCase { "ClosedFolderIsNotWritten", readWrite, closedFolder, true,
            SaveStateError::Kind::CannotOpenForWriting, true },
        PermissionCase { "WritableFileIsWritten", readWrite, openFolder, true, std::nullopt }),
    [](const auto& param) { return param.param.name; });
#endif

// ---- Changes on disk between a read and a write ----

class ChangeOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = test::makeFile(path, TypicalSize);
        // Long ago, so that a write of the test's own moves the time on, however coarse the clock.
        test::setModified(path, 1'000'000'000, 500);
        values = readSaveState(path, loaded);
    }

    TempDir dir;
    fs::path path = dir / "state.zst";
    Bytes original;
    FileStamp loaded;
    SaveStateValues values;
};

TEST_F(ChangeOnDisk, ReadGivesTheStampOfTheFileItRead)
{
    EXPECT_EQ(loaded, test::statStamp(path));
    EXPECT_EQ(loaded.size, TypicalSize);
    EXPECT_EQ(loaded.modifiedSeconds, 1'000'000'000);
    EXPECT_EQ(loaded.modifiedNanoseconds, 500);
}

// Each write gives the stamp that the file has after it, so that a program's own saves in a row never
// look like another program's change.
TEST_F(ChangeOnDisk, AnUnchangedFileIsWrittenAndEachWriteGivesTheStampForTheNext)
{
    ExpectedFile expected { loaded, values };
    for (std::int16_t score = 1; score <= 3; ++score) {
        SCOPED_TRACE(score);
        values.Score = score;
        expected = { writeSaveState(path, values, expected), values };
        EXPECT_EQ(expected.stamp, test::statStamp(path));
        EXPECT_EQ(readSaveState(path), values);
    }
    EXPECT_NE(expected.stamp.modifiedSeconds, loaded.modifiedSeconds);
}

struct ChangeCase {
    std::string name;
    // Plays the other program; returns the bytes that the path names afterwards.
    std::function<Bytes(const TempDir&, const fs::path&, const FileStamp&)> change;
    bool anotherFile; // the path leads to another file afterwards
    // What the question names: for a change in place, what moved; for another file, the name in the
    // test's folder of the file that a link leads to, or nothing where the name is no link.
    std::string found;

    friend void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<ChangeCase> changeCases()
{
    // Another file with the same bytes and the same time of the last change: only its identity differs.
    const auto twin = [](const TempDir& d, const fs::path& path, const FileStamp& loaded) {
        const fs::path other = d / "other.zst";
        fs::copy_file(path, other);
        test::setModified(other, loaded.modifiedSeconds, loaded.modifiedNanoseconds);
        return other;
    };
    return {
        // As rsync -t, cp -p and touch -r leave it: only the change time tells.
        { "ChangedInPlaceWithItsModificationTimePutBack",
            [](const TempDir&, const fs::path& path, const FileStamp& loaded) {
                test::waitForALaterChangeTime(path);
                Bytes bytes = test::readFile(path);
                bytes[6437] = 0x42; // the other program's MaxScore and BossPower
                bytes[9911] = 0x43;
                test::writeFile(path, bytes);
                test::setModified(path, loaded.modifiedSeconds, loaded.modifiedNanoseconds);
                return bytes;
            },
            false, "Highest Score and Boss Power are not as loaded" },
        { "PermissionsChanged",
            [](const TempDir&, const fs::path& path, const FileStamp&) {
                test::waitForALaterChangeTime(path);
                fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
                return test::readFile(path);
            },
            false, "its nine values are as loaded, and only its change time moved" },
        { "ChangedInPlaceWithinTheSameSecond",
            [](const TempDir&, const fs::path& path, const FileStamp& loaded) {
                Bytes bytes = test::readFile(path);
                bytes[7279] = 99; // the other program's Lives
                test::writeFile(path, bytes);
                test::setModified(path, loaded.modifiedSeconds, loaded.modifiedNanoseconds + 1);
                return bytes;
            },
            false, "Lives is not as loaded" },
        { "GrownWithTheSameTime",
            [](const TempDir&, const fs::path& path, const FileStamp& loaded) {
                Bytes bytes = test::readFile(path);
                bytes.push_back(0x42);
                test::writeFile(path, bytes);
                test::setModified(path, loaded.modifiedSeconds, loaded.modifiedNanoseconds);
                return bytes;
            },
            false,
            "it is " + std::to_string(TypicalSize + 1) + " bytes long now, not "
                + std::to_string(TypicalSize) },
        { "RenamedOver",
            [twin](const TempDir& d, const fs::path& path, const FileStamp& loaded) {
                fs::rename(twin(d, path, loaded), path);
                return test::readFile(path);
            },
            true, "" },
        { "ReplacedByASymlinkToAnotherFile",
            [twin](const TempDir& d, const fs::path& path, const FileStamp& loaded) {
                const fs::path other = twin(d, path, loaded);
                fs::rename(path, d / "moved.zst");
                fs::create_symlink(other, path);
                return test::readFile(path);
            },
            true, "other.zst" },
    };
}

class ChangedOnDisk : public ChangeOnDisk, public ::testing::WithParamInterface<ChangeCase> { };

TEST_P(ChangedOnDisk, IsRefusedWithoutWritingAndCanThenBeWrittenOverOnPurpose)
{
#ifdef _WIN32
    if (GetParam().name == "PermissionsChanged")
        GTEST_SKIP() << "Windows has no group permission bits to change";
#endif
    if (GetParam().name.find("Symlink") != std::string::npos && !symlinksCanBeMade(dir))
        GTEST_SKIP() << "symbolic links cannot be made here (Windows allows them to privileged users only, "
                        "wine to no one)";
    const Bytes theirs = GetParam().change(dir, path, loaded);
    const Bytes moved = fs::exists(dir / "moved.zst") ? test::readFile(dir / "moved.zst") : Bytes {};

    std::optional<FileStamp> found;
    std::optional<SaveStateValues> foundValues;
    try {
        writeSaveState(path, distinctValues(), { loaded, values });
        ADD_FAILURE() << "the change was not noticed";
    } catch (const SaveStateError& error) {
        EXPECT_EQ(error.kind(), SaveStateError::Kind::ChangedOnDisk) << error.what();
        const std::string& named = GetParam().found;
        EXPECT_EQ(std::string(error.what()),
            !GetParam().anotherFile
                ? "The file " + test::quoted(path) + " has changed on disk since it was loaded: " + named
                    + "."
                : "The name " + test::quoted(path) + " now stands for another file than the one loaded"
                    + (named.empty() ? "" : ": " + test::quoted(fs::canonical(dir.path()) / named)) + ".");
        found = error.stamp();
        foundValues = error.values();
    }
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
    if (!moved.empty()) {
        EXPECT_TRUE(sameBytes(original, moved));
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, test::statStamp(path));
    ASSERT_TRUE(foundValues);
    EXPECT_EQ(*foundValues, readSaveState(path));

    // Expecting what was found, the write goes into the file the path names now, over the change.
    writeSaveState(path, distinctValues(), { *found, *foundValues });
    EXPECT_TRUE(sameBytes(test::withFields(theirs, distinctValues()), test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedOnDisk, ::testing::ValuesIn(changeCases()),
    [](const auto& param) { return param.param.name; });

#ifndef _WIN32
// Another program maps the file and writes Score through the mapping before the Load, so that the page
// is dirty; after the Load it writes Score again. A write into a dirty page moves none of the file's
// times, so only the bytes show the change: it is asked about, and kept until the user chooses Save.
TEST_F(ChangeOnDisk, AWriteThroughASharedMappingIsAskedAboutAndKeptUntilSavedOver)
{
    const std::size_t score = test::ExpectedFieldPlaces[static_cast<std::size_t>(FieldId::Score)].offset;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    void* mapped = ::mmap(nullptr, TypicalSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED) << std::strerror(errno);
    auto* bytes = static_cast<std::uint8_t*>(mapped);
    bytes[score] ^= 0x01;
    values = readSaveState(path, loaded);
    bytes[score] ^= 0x10;
    bytes[score + 1] ^= 0x10;
    const Bytes theirs = test::readFile(path);

    const Result<ExpectedFile, SaveStateError> outcome
        = trySaveState(path, distinctValues(), { loaded, values });
    ASSERT_FALSE(outcome);
    const SaveStateError& error = outcome.error();
    EXPECT_EQ(error.kind(), SaveStateError::Kind::ChangedOnDisk) << error.what();
    EXPECT_EQ(std::string(error.what()),
        "The file " + test::quoted(path)
            + " has changed on disk since it was loaded: Score is not as loaded.");
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));

    ASSERT_TRUE(error.stamp());
    ASSERT_TRUE(error.values());
    const Result<ExpectedFile, SaveStateError> over
        = trySaveState(path, distinctValues(), { *error.stamp(), *error.values() });
    EXPECT_TRUE(over) << over.error().what();
    EXPECT_EQ(readSaveState(path), distinctValues());
    ::munmap(mapped, TypicalSize);
}
#endif

// An expected stamp that differs from the file's in one part: in any part of the file's identity it is
// another file's, and the question says so; in the length or a time it is this file's, changed.
struct ExpectedStampCase {
    std::string name;
    void (*alter)(FileStamp& stamp);
    bool anotherFile;
    std::string moved; // what the question names for a change in place

    friend void PrintTo(const ExpectedStampCase& c, std::ostream* out) { *out << c.name; }
};

class ExpectingAnotherStamp : public ChangeOnDisk,
                              public ::testing::WithParamInterface<ExpectedStampCase> { };

TEST_P(ExpectingAnotherStamp, IsAskedAboutAsAnotherFileExactlyWhenItsIdentityDiffers)
{
    FileStamp expected = loaded;
    GetParam().alter(expected);

    const Result<ExpectedFile, SaveStateError> outcome
        = trySaveState(path, distinctValues(), { expected, values });

    ASSERT_FALSE(outcome);
    const SaveStateError& error = outcome.error();
    EXPECT_EQ(error.kind(), SaveStateError::Kind::ChangedOnDisk) << error.what();
    EXPECT_EQ(std::string(error.what()),
        GetParam().anotherFile
            ? "The name " + test::quoted(path) + " now stands for another file than the one loaded."
            : "The file " + test::quoted(path)
                + " has changed on disk since it was loaded: " + GetParam().moved + ".");
    ASSERT_TRUE(error.stamp());
    EXPECT_EQ(*error.stamp(), loaded);
    // What the window's question goes by to say which of the two it is.
    EXPECT_EQ(!error.stamp()->sameFileAs(expected), GetParam().anotherFile);
    EXPECT_TRUE(sameBytes(original, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(OnePart, ExpectingAnotherStamp,
    ::testing::Values(ExpectedStampCase { "Device", [](FileStamp& s) { ++s.device; }, true, "" },
        ExpectedStampCase { "Inode", [](FileStamp& s) { ++s.inode; }, true, "" },
        ExpectedStampCase { "UpperHalfOfTheFileId", [](FileStamp& s) { ++s.inodeHigh; }, true, "" },
        ExpectedStampCase { "Size", [](FileStamp& s) { ++s.size; }, false,
            "it is " + std::to_string(TypicalSize) + " bytes long now, not "
                + std::to_string(TypicalSize + 1) },
        ExpectedStampCase { "ModificationTime", [](FileStamp& s) { ++s.modifiedNanoseconds; }, false,
            "its nine values are as loaded, but its modification time moved" },
        ExpectedStampCase { "ChangeTime", [](FileStamp& s) { ++s.changedSeconds; }, false,
            "its nine values are as loaded, and only its change time moved" }),
    [](const auto& param) { return param.param.name; });

// ---- A real full file system ----

#ifdef _WIN32
TEST(FullFileSystem, AFieldInABlockThatCannotBeAllocatedLeavesTheFileAsItWas)
{
    GTEST_SKIP() << "a small file system of its own is mounted only on Linux; the fault tables make a full "
                    "disk on every system";
}
#else

// Runs `check` in a child process with a mount namespace of its own, where `folder` is a tmpfs of
// `size` bytes. The child's report comes back as text: empty when every check held, "skip: why" when
// the system allows no such mount, anything else is what went wrong.
std::string inPrivateTmpfs(
    const fs::path& folder, std::size_t size, const std::function<std::string()>& check)
{
    const std::optional<std::string> report = reportOfChild([&]() -> std::string {
        const std::string options = "size=" + std::to_string(size);
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("skip: cannot have a mount namespace of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
        return check();
    });
    return report ? *report : std::string("the child process did not finish cleanly");
}

// Fills the file system that holds `folder` to the last byte.
void fill(const fs::path& folder)
{
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const Bytes block(4096, 0xEE);
    for (std::size_t chunk : { std::size_t { 4096 }, std::size_t { 1 } })
        while (::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk)) { }
    ::close(fd);
}

// On a full disk a write into a block that the file does not have yet fails, every time. The save
// must put back what went in before it and say, truthfully, that the file was left as it was.
TEST(FullFileSystem, AFieldInABlockThatCannotBeAllocatedLeavesTheFileAsItWas)
{
    TempDir dir;
    const fs::path folder = dir / "full";
    fs::create_directory(folder);
    const std::string report = inPrivateTmpfs(folder, 64 * 1024, [&]() -> std::string {
        // The fields up to the A. power lie in the first two pages, which exist; the boss fields lie in
        // the third, which is a hole.
        const fs::path path = folder / "state.zst";
        Bytes original = test::patternBytes(8192);
        test::writeFile(path, original);
        fs::resize_file(path, TypicalSize);
        original.resize(TypicalSize, 0);
        const SaveStateValues values = readSaveState(path);
        fill(folder);

        // Make sure that this system does refuse to fill a hole now, or the test would prove nothing.
        const fs::path probe = folder / "probe";
        test::writeFile(probe, {});
        fs::resize_file(probe, 3 * 4096);
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CLOEXEC);
        const std::uint8_t byte = 1;
        const bool refused = ::pwrite(fd, &byte, 1, 8192) < 0 && errno == ENOSPC;
        ::close(fd);
        if (!refused)
            return "skip: this tmpfs lets a full file system fill a hole";

        std::string problems;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            try {
                writeSaveState(path, distinctValues());
                problems += "attempt " + std::to_string(attempt) + " reported success; ";
            } catch (const SaveStateError& error) {
                const std::string what = error.what();
                if (error.kind() != SaveStateError::Kind::WriteFailed
                    || what.find("No space left on device") == std::string::npos
                    || what.find("The file was left as it was.") == std::string::npos)
                    problems += "attempt " + std::to_string(attempt) + ": " + what + "; ";
            }
            const ::testing::AssertionResult same = sameBytes(original, test::readFile(path));
            if (!same)
                problems
                    += "attempt " + std::to_string(attempt) + " changed the file: " + same.message() + "; ";
        }
        if (readSaveState(path) != values)
            problems += "the values read back differ";
        return problems;
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

// On overlayfs the Save's own opening for writing copies the file up into the upper layer, which gives
// it a new change time under the same identity. The question says that only that time moved, and asks
// once: a Save then writes, and the next asks nothing.
TEST(Overlayfs, TheFirstSaveAsksOnlyAboutTheChangeTimeOfTheCopyUp)
{
    TempDir dir;
    const fs::path folder = dir / "layers";
    fs::create_directory(folder);
    const std::string report = inPrivateTmpfs(folder, 1024 * 1024, [&]() -> std::string {
        for (const char* layer : { "lower", "upper", "work", "merged" })
            fs::create_directory(folder / layer);
        const Bytes original = test::patternBytes(TypicalSize);
        test::writeFile(folder / "lower" / "state.zst", original);
        const std::string options = "lowerdir=" + (folder / "lower").string()
            + ",upperdir=" + (folder / "upper").string() + ",workdir=" + (folder / "work").string();
        if (::mount("overlay", (folder / "merged").c_str(), "overlay", 0, options.c_str()) != 0)
            return std::string("skip: cannot mount an overlayfs: ") + std::strerror(errno);
        const fs::path path = folder / "merged" / "state.zst";
        FileStamp loaded;
        const SaveStateValues values = readSaveState(path, loaded);

        std::string problems;
        const Result<ExpectedFile, SaveStateError> first
            = trySaveState(path, distinctValues(), { loaded, values });
        if (first)
            return std::string("the first save wrote");
        const SaveStateError& error = first.error();
        const std::string expected = "The file " + test::quoted(path)
            + " has changed on disk since it was loaded: its nine values are as loaded, and only its change "
              "time moved.";
        if (error.kind() != SaveStateError::Kind::ChangedOnDisk || error.what() != expected)
            problems += std::string("the first save said: ") + error.what() + "; ";
        if (!error.stamp() || !error.values())
            return problems + "no stamp or values to expect";
        const Result<ExpectedFile, SaveStateError> over
            = trySaveState(path, distinctValues(), { *error.stamp(), *error.values() });
        if (!over)
            return problems + "the save over it said: " + over.error().what();
        const Result<ExpectedFile, SaveStateError> again
            = trySaveState(path, distinctValues(), { over.value().stamp, distinctValues() });
        if (!again)
            problems += std::string("the next save said: ") + again.error().what() + "; ";
        if (!sameBytes(test::withFields(original, distinctValues()), test::readFile(path)))
            problems += "the file does not hold the values saved";
        return problems;
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
}

#endif

} // namespace
} // namespace tarkanis
