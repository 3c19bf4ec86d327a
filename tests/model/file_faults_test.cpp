// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Failures that a real file system gives only now and then (an I/O error part-way, a full disk, a failing
// flush) are made here on purpose, and another program's change lands at an exact moment: the tests
// install a hook in the model's system seam that every attempt of a call on the open file passes, and
// that fails it, shortens it or acts on the file as the case asks.

#include "file_fault_hook.h"
#include "save_state_fields.h"
#include "test_files.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// The failures the tables make, in the system's own numbers and words: an I/O error and a full disk.
#ifdef _WIN32
constexpr int IoError = ERROR_IO_DEVICE;
constexpr int DiskFull = ERROR_DISK_FULL;
// Windows words them differently from one version to the next, and wine differently again, so the
// words are the system's own, without the full stop it ends them with.
std::string systemWords(int error)
{
    std::string text = std::system_category().message(error);
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
const std::string IoErrorText = systemWords(IoError);
const std::string DiskFullText = systemWords(DiskFull);
#else
constexpr int IoError = EIO;
constexpr int DiskFull = ENOSPC;
const std::string IoErrorText = "Input/output error";
const std::string DiskFullText = "No space left on device";
#endif

struct Fault {
    enum class Mode {
        Error, // the call fails with error
        Short, // the call moves one byte only and reports that; the next call fails with error
        EndOfFile, // a read finds the end of the file
        // The call reaches the system, which does what it was asked, and then fails with error: a
        // kernel that took the bytes into its cache and then could not write them out.
        Taken,
    };

    int firstFailingCall = 0; // counted from 1 since the fault was armed; 0: never
    int failingCalls = 1; // how many calls in a row fail from there
    Mode mode = Mode::Error;
    int error = IoError;

    int calls = 0;
    bool shortPending = false;

    // Returns true when this call is to fail.
    bool strikes()
    {
        ++calls;
        if (shortPending) {
            shortPending = false;
            return true;
        }
        return firstFailingCall != 0 && calls >= firstFailingCall
            && static_cast<long long>(calls) < static_cast<long long>(firstFailingCall) + failingCalls;
    }

    // The verdict for a call that strikes, moving `size` bytes.
    tarkanis::FileCallVerdict verdict(std::size_t size)
    {
        tarkanis::FileCallVerdict verdict;
        if (mode == Mode::EndOfFile) {
            verdict.atMost = 0;
        } else if (mode == Mode::Short && !shortPending && size > 1 && calls == firstFailingCall) {
            shortPending = true;
            verdict.atMost = 1;
        } else if (mode == Mode::Taken) {
            verdict.atMost = size;
            verdict.failAfter = std::error_code(error, std::system_category());
        } else {
            verdict.fail = std::error_code(error, std::system_category());
        }
        return verdict;
    }
};

struct Faults {
    Fault read, write, flush, close, lookup;
    // Like a full disk whose free blocks end here: a write from this offset on fails as full every
    // time, and one that reaches past it puts only the bytes before it. Negative: no such limit.
    long long fullFrom = -1;
    // Called with the call's number (from 1) after each read and before each write, so that a test can
    // play another program changing the file at that moment.
    std::function<void(int call)> afterRead, beforeWrite;
    // Called before each flush, as a slow disk holds the flush while another program acts on the file.
    std::function<void()> beforeFlush;
    // Called with the opening's number (from 1) between the look at the name and its opening.
    std::function<void(int opening)> beforeOpen;
    int openings = 0;
    // Every range that reads and writes were asked for, as (offset, length).
    std::vector<std::pair<long long, std::size_t>> reads, writes;
};

Faults faults;

class FaultHook final : public tarkanis::FileFaultHook {
public:
    tarkanis::FileCallVerdict before(const tarkanis::FileCall& call) override
    {
        using Kind = tarkanis::FileCall::Kind;
        const auto offset = static_cast<long long>(call.offset);
        switch (call.kind) {
        case Kind::Read:
            faults.reads.emplace_back(offset, call.size);
            return faults.read.strikes() ? faults.read.verdict(call.size) : tarkanis::FileCallVerdict {};
        case Kind::Write: {
            faults.writes.emplace_back(offset, call.size);
            if (faults.beforeWrite)
                faults.beforeWrite(static_cast<int>(faults.writes.size()));
            tarkanis::FileCallVerdict verdict;
            if (faults.fullFrom >= 0 && offset >= faults.fullFrom) {
                verdict.fail = std::error_code(DiskFull, std::system_category());
                return verdict;
            }
            verdict.atMost = call.size;
            if (faults.fullFrom >= 0 && offset + static_cast<long long>(call.size) > faults.fullFrom)
                verdict.atMost = static_cast<std::size_t>(faults.fullFrom - offset);
            return faults.write.strikes() ? faults.write.verdict(verdict.atMost) : verdict;
        }
        case Kind::Flush:
            if (faults.beforeFlush)
                faults.beforeFlush();
            return faults.flush.strikes() ? faults.flush.verdict(0) : tarkanis::FileCallVerdict {};
        case Kind::Close:
            // A failed close still releases the file.
            return faults.close.strikes() ? faults.close.verdict(0) : tarkanis::FileCallVerdict {};
        case Kind::Lookup:
            return faults.lookup.strikes() ? faults.lookup.verdict(0) : tarkanis::FileCallVerdict {};
        case Kind::Open:
            ++faults.openings;
            if (faults.beforeOpen)
                faults.beforeOpen(faults.openings);
            break;
        case Kind::Stamp:
            break;
        }
        return {};
    }

    void after(const tarkanis::FileCall& call) override
    {
        if (call.kind == tarkanis::FileCall::Kind::Read && faults.afterRead)
            faults.afterRead(static_cast<int>(faults.reads.size()));
    }
};

FaultHook hook;

} // namespace

namespace tarkanis {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::sameBytes;
using Kind = SaveStateError::Kind;

constexpr int Forever = INT_MAX;

// Values that differ from the file's in every field, so that a write that is not undone shows.
SaveStateValues changed(SaveStateValues values)
{
    for (const SaveStateField& field : SaveStateFieldMap) {
        const std::int32_t now = fieldValue(values, field.id);
        setFieldValue(values, field.id, now == field.highest() ? field.lowest() : now + 1);
    }
    return values;
}

// Renames `from` over `to`, as programs that save safely do. Windows renames over no open file: there
// the old one is moved to `aside` first, as ReplaceFile does.
void renameOver(const fs::path& from, const fs::path& to, const fs::path& aside)
{
    std::error_code refused;
    fs::rename(from, to, refused);
    if (refused) {
        fs::rename(to, aside);
        fs::rename(from, to);
    }
}

class FileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = test::makeFile(path, 10 * 1024);
        values = readSaveState(path);
        faults = {};
        setFileFaultHook(&hook);
    }
    void TearDown() override
    {
        setFileFaultHook(nullptr);
        faults = {};
    }

    // Runs the call and returns its error, or fails the test when there is none.
    static SaveStateError errorOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const SaveStateError& error) {
            return error;
        }
        ADD_FAILURE() << "no SaveStateError";
        return SaveStateError(Kind::NotFound, {}, "");
    }

    static void expectMentions(const SaveStateError& error, const std::vector<std::string>& words)
    {
        const std::string what = error.what();
        for (const std::string& word : words)
            EXPECT_NE(what.find(word), std::string::npos) << "\"" << word << "\" missing in: " << what;
    }

    void expectFileUnchanged() const { EXPECT_TRUE(sameBytes(original, test::readFile(path))); }

    test::TempDir dir;
    fs::path path = dir / "state.zst";
    Bytes original;
    SaveStateValues values;
};

// The nine field ranges in field order, as (offset, length).
std::vector<std::pair<long long, std::size_t>> fieldRanges()
{
    std::vector<std::pair<long long, std::size_t>> ranges;
    for (const test::FieldPlace& place : test::ExpectedFieldPlaces)
        ranges.emplace_back(static_cast<long long>(place.offset), place.width);
    return ranges;
}

TEST_F(FileFaults, AReadTouchesOnlyTheFieldsBytesInFieldOrderAndWritesNothing)
{
    EXPECT_EQ(readSaveState(path), values);
    EXPECT_EQ(faults.reads, fieldRanges());
    EXPECT_TRUE(faults.writes.empty());
    EXPECT_EQ(faults.flush.calls, 0);
}

// Comparing the file cannot show a byte that was rewritten with the value it had; the calls can.
TEST_F(FileFaults, AWritePutsOnlyTheSeventeenFieldBytesInFieldOrderAndFlushesThem)
{
    writeSaveState(path, changed(values));

    EXPECT_EQ(faults.writes, fieldRanges());
    EXPECT_EQ(faults.flush.calls, 1);
    EXPECT_EQ(readSaveState(path), changed(values));
}

// A transfer that moves less than asked is carried on from where it stopped (error 0: the next attempt
// goes through).
TEST_F(FileFaults, ShortTransfersAreCarriedOn)
{
    faults.read = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Short, .error = 0 };
    EXPECT_EQ(readSaveState(path), values);
    EXPECT_GT(faults.reads.size(), fieldRanges().size());

    faults = {};
    faults.write = { .firstFailingCall = 4, .failingCalls = 1, .mode = Fault::Mode::Short, .error = 0 };
    writeSaveState(path, changed(values));
    EXPECT_GT(faults.writes.size(), fieldRanges().size());
    EXPECT_EQ(readSaveState(path), changed(values));
}

TEST_F(FileFaults, InterruptedAndShortTransfersAreCarriedOn)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows interrupts no call with a signal, so its seam tries nothing again";
#else
    faults.read = { .firstFailingCall = 2, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EINTR };
    EXPECT_EQ(readSaveState(path), values);

    faults = {};
    faults.read = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Short, .error = EINTR };
    EXPECT_EQ(readSaveState(path), values);

    faults = {};
    faults.write = { .firstFailingCall = 4, .failingCalls = 1, .mode = Fault::Mode::Short, .error = EINTR };
    faults.flush = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EINTR };
    writeSaveState(path, changed(values));
    EXPECT_EQ(faults.flush.calls, 2);
    EXPECT_EQ(readSaveState(path), changed(values));
#endif
}

TEST_F(FileFaults, AReadThatFailsPartWayIsReported)
{
    faults.read
        = { .firstFailingCall = 5, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { readSaveState(path); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), IoErrorText });
    EXPECT_EQ(error.path(), path);
}

TEST_F(FileFaults, AFileThatEndsWhileItIsReadIsReported)
{
    faults.read = { .firstFailingCall = 3, .failingCalls = 1, .mode = Fault::Mode::EndOfFile };
    const SaveStateError error = errorOf([&] { readSaveState(path); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "ended early" });
}

// A write reads the fields first, to be able to put them back; when that fails nothing is written.
TEST_F(FileFaults, AWriteWhoseFirstLookFailsWritesNothing)
{
    faults.read
        = { .firstFailingCall = 4, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), IoErrorText });
    EXPECT_TRUE(faults.writes.empty());
    expectFileUnchanged();
}

struct WriteFaultCase {
    int failingField; // counted from 1 in field order
    Fault::Mode mode;
};

class WriteFault : public FileFaults, public ::testing::WithParamInterface<WriteFaultCase> { };

TEST_P(WriteFault, AWriteThatFailsPartWayIsUndone)
{
    faults.write = { .firstFailingCall = GetParam().failingField,
        .failingCalls = 1,
        .mode = GetParam().mode,
        .error = DiskFull };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), DiskFullText, "left as it was" });
    EXPECT_EQ(error.path(), path);
    expectFileUnchanged();
    EXPECT_EQ(faults.flush.calls, 1) << "the undone bytes must be flushed too";
}

std::vector<WriteFaultCase> writeFaultCases()
{
    std::vector<WriteFaultCase> cases;
    for (std::size_t i = 0; i < test::ExpectedFieldPlaces.size(); ++i) {
        const int field = static_cast<int>(i) + 1;
        cases.push_back({ field, Fault::Mode::Error });
        cases.push_back({ field, Fault::Mode::Taken });
        if (test::ExpectedFieldPlaces[i].width > 1)
            cases.push_back({ field, Fault::Mode::Short });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EachField, WriteFault, ::testing::ValuesIn(writeFaultCases()), [](const auto& param) {
        const FieldId field
            = test::ExpectedFieldPlaces[static_cast<std::size_t>(param.param.failingField - 1)].field;
        const Fault::Mode mode = param.param.mode;
        return std::string(fieldInfo(field).name)
            + (mode == Fault::Mode::Short        ? "_AfterHalfTheField"
                    : mode == Fault::Mode::Taken ? "_AfterTheSystemTookIt"
                                                 : "_AtOnce");
    });

TEST_F(FileFaults, AFailingFlushIsReportedAndTheFileUndone)
{
    faults.flush = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), IoErrorText, "left as it was" });
    expectFileUnchanged();
    EXPECT_EQ(faults.flush.calls, 2);
}

TEST_F(FileFaults, AWriteThatCannotBeUndoneSaysTheFileMayBeDamaged)
{
    faults.write
        = { .firstFailingCall = 3, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error,
        { test::quoted(path), IoErrorText,
            "The earlier values of Score and Highest Score could not be put back, so the file may be "
            "damaged." });
    EXPECT_EQ(std::string(error.what()).find("left as it was"), std::string::npos) << error.what();
    // The first two fields were written and could not be put back.
    EXPECT_EQ(readSaveState(path).Score, changed(values).Score);
}

TEST_F(FileFaults, AFlushThatKeepsFailingSaysTheFileMayBeDamaged)
{
    faults.flush
        = { .firstFailingCall = 1, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "may be damaged" });
}

class FailingUndo : public FileFaults, public ::testing::WithParamInterface<Fault::Mode> { };

// An undo whose write the system took and then failed counts as not done, although a read then shows
// the earlier value: the read gives the system's cache, which the disk may never get.
TEST_P(FailingUndo, OfOneFieldSaysTheFileMayBeDamaged)
{
    // The fourth field fails, then the undo of the first field fails; the rest of the undo goes on.
    faults.write = { .firstFailingCall = 4, .failingCalls = 2, .mode = GetParam(), .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(
        error, { "The earlier value of Score could not be put back, so the file may be damaged." });
    EXPECT_EQ(std::string(error.what()).find("left as it was"), std::string::npos) << error.what();
    const SaveStateValues now = readSaveState(path);
    EXPECT_EQ(now.Score, GetParam() == Fault::Mode::Taken ? values.Score : changed(values).Score);
    EXPECT_EQ(now.MaxScore, values.MaxScore);
    EXPECT_EQ(now.CurrentPPower, values.CurrentPPower);
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingUndo, ::testing::Values(Fault::Mode::Error, Fault::Mode::Taken),
    [](const auto& param) { return param.param == Fault::Mode::Taken ? "AfterTheSystemTookIt" : "AtOnce"; });

// Put back, but the flush after the put-backs fails: what reached the disk is not known.
TEST_F(FileFaults, AFailingFlushAfterThePutBacksSaysTheyAreNotConfirmed)
{
    faults.write = { .firstFailingCall = 4, .failingCalls = 1, .mode = Fault::Mode::Taken, .error = IoError };
    faults.flush = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Taken, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error,
        { "Its earlier values were put back, but the disk did not confirm them, so the file may be "
          "damaged." });
    EXPECT_EQ(faults.flush.calls, 1);
}

// Once the flush has confirmed the values they are on the disk, so a close that fails after it loses
// nothing and the save stands.
TEST_F(FileFaults, AFailingCloseAfterAGoodFlushCountsAsSaved)
{
    faults.close = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    EXPECT_NO_THROW(writeSaveState(path, changed(values)));
    EXPECT_EQ(faults.close.calls, 2) << "each descriptor must be closed once only: the one that wrote and "
                                        "the one that read the fields back through the name";
    EXPECT_EQ(faults.flush.calls, 1);
    EXPECT_EQ(readSaveState(path), changed(values));
}

TEST_F(FileFaults, AFailingCloseAfterAReadIsAReadFailure)
{
    faults.close = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { readSaveState(path); });

    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "Closing", IoErrorText });
    EXPECT_EQ(faults.close.calls, 1) << "the descriptor must be closed once only";
}

// ---- Faults that come back on every call ----

// The same fault on every call must give the verdict that the file shows: a write that changed nothing
// is no damage, and a field whose write fails is not written again just to fail again.
struct RepeatingFaultCase {
    std::string name;
    Fault::Mode mode;
    int firstFailingWrite; // 0: none
    long long fullFrom; // -1: none
    std::string reason;
    std::string verdict;
    std::vector<FieldId> fieldsChanged; // the fields the file is left holding new values in

    friend void PrintTo(const RepeatingFaultCase& c, std::ostream* out) { *out << c.name; }
};

class RepeatingFault : public FileFaults, public ::testing::WithParamInterface<RepeatingFaultCase> { };

TEST_P(RepeatingFault, IsReportedAsTheFileShowsIt)
{
    const RepeatingFaultCase& c = GetParam();
    faults.write = {
        .firstFailingCall = c.firstFailingWrite, .failingCalls = Forever, .mode = c.mode, .error = IoError
    };
    faults.fullFrom = c.fullFrom;

    // Where the file is left as it was, twice, as a user tries Save again: the second verdict must be as
    // true as the first.
    const int attempts = c.verdict == "The file was left as it was." ? 2 : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        SCOPED_TRACE(attempt);
        faults.writes.clear();
        const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });
        EXPECT_EQ(error.kind(), Kind::WriteFailed);
        expectMentions(error, { test::quoted(path), c.reason, c.verdict });
        // The failed write's own bytes moved the time of the last change; the error gives the stamp
        // as the write left the file, so that the next save does not take it for another program's.
        ASSERT_TRUE(error.stamp());
        EXPECT_EQ(*error.stamp(), test::statStamp(path));
    }

    Bytes expected = original;
    for (const FieldId field : c.fieldsChanged) {
        const test::FieldPlace& place = test::ExpectedFieldPlaces[static_cast<std::size_t>(field)];
        test::put(expected, place.offset, test::encoded(place, fieldValue(changed(values), field)));
    }
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatingFault,
    ::testing::Values(RepeatingFaultCase { "IOErrorFromTheFirstWriteOn", Fault::Mode::Error, 1, -1,
                          IoErrorText, "The file was left as it was.", {} },
        // The boss fields lie in a block that a full disk cannot allocate; the blocks before it exist.
        RepeatingFaultCase { "FullDiskFromTheBossPower", Fault::Mode::Error, 0, 9911, DiskFullText,
            "The file was left as it was.", {} },
        // A field across the edge: its first byte goes in, its second does not, and only that first
        // byte is put back, which the disk takes.
        RepeatingFaultCase { "FullDiskInsideTheBossPower", Fault::Mode::Error, 0, 9912, DiskFullText,
            "The file was left as it was.", {} },
        RepeatingFaultCase { "FullDiskInsideTheLastField", Fault::Mode::Error, 0, 9914, DiskFullText,
            "The file was left as it was.", {} },
        RepeatingFaultCase { "IOErrorFromTheFifthWriteOn", Fault::Mode::Error, 5, -1, IoErrorText,
            "The earlier values of Score, Highest Score, Current P. Power and Max P. Power could not be put "
            "back, so the file may be damaged.",
            { FieldId::Score, FieldId::MaxScore, FieldId::CurrentPPower, FieldId::MaxPPower } },
        // A disk that dies: the system takes each write into its cache and then fails it, so a read
        // shows the earlier values put back while the disk may hold the new ones, or neither.
        RepeatingFaultCase { "TakenThenFailedFromTheFirstWriteOn", Fault::Mode::Taken, 1, -1, IoErrorText,
            "The earlier value of Score could not be put back, so the file may be damaged.", {} },
        RepeatingFaultCase { "TakenThenFailedFromTheFifthWriteOn", Fault::Mode::Taken, 5, -1, IoErrorText,
            "The earlier values of Score, Highest Score, Current P. Power, Max P. Power and Lives could not "
            "be put back, so the file may be damaged.",
            {} }),
    [](const auto& param) { return param.param.name; });

TEST_F(FileFaults, ARepeatingFaultIsNotWrittenAgainWhereTheFileShowsNoChange)
{
    faults.fullFrom = 9911;
    errorOf([&] { writeSaveState(path, changed(values)); });

    // Eight fields tried, BossPower refused; then only the bytes that changed in the seven that went in
    // are put back.
    std::vector<std::pair<long long, std::size_t>> expected;
    for (std::size_t i = 0; i < 8; ++i)
        expected.emplace_back(
            static_cast<long long>(test::ExpectedFieldPlaces[i].offset), test::ExpectedFieldPlaces[i].width);
    for (std::size_t i = 0; i < 7; ++i) {
        const test::FieldPlace& place = test::ExpectedFieldPlaces[i];
        const Bytes now = test::encoded(place, fieldValue(changed(values), place.field));
        std::size_t first = 0, last = place.width;
        while (now[first] == original[place.offset + first])
            ++first;
        while (now[last - 1] == original[place.offset + last - 1])
            --last;
        expected.emplace_back(static_cast<long long>(place.offset + first), last - first);
    }
    EXPECT_EQ(faults.writes, expected);
}

// A short write, and the fault that follows it hits the undo too: the half-written field is named.
TEST_F(FileFaults, AShortWriteFollowedByARepeatingFaultNamesTheHalfWrittenField)
{
    faults.write
        = { .firstFailingCall = 3, .failingCalls = Forever, .mode = Fault::Mode::Short, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    expectMentions(error,
        { IoErrorText,
            "The earlier values of Score, Highest Score and Current P. Power could not be put back" });
    // The third field, Current P. Power, holds only its new low byte.
    Bytes expected = original;
    const SaveStateValues written = changed(values);
    for (std::size_t i = 0; i < 3; ++i) {
        const test::FieldPlace& place = test::ExpectedFieldPlaces[i];
        Bytes bytes = test::encoded(place, fieldValue(written, place.field));
        bytes.resize(i < 2 ? place.width : 1);
        test::put(expected, place.offset, bytes);
    }
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

struct FailingReadBackCase {
    std::string name;
    int firstFailingRead; // counted from 1: the first nine reads keep the earlier values
    int failingReads;

    friend void PrintTo(const FailingReadBackCase& c, std::ostream* out) { *out << c.name; }
};

class FailingReadBack : public FileFaults, public ::testing::WithParamInterface<FailingReadBackCase> { };

// The fourth write fails. Whether the file holds its earlier values must be known before it is called
// as it was: a read that fails, before the put-backs or in the look after them, leaves that unknown.
TEST_P(FailingReadBack, AfterAFailedWriteSaysTheFileCouldNotBeChecked)
{
    faults.write = { .firstFailingCall = 4, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    faults.read = { .firstFailingCall = GetParam().firstFailingRead,
        .failingCalls = GetParam().failingReads,
        .mode = Fault::Mode::Error,
        .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { "could not be checked, so it may be damaged" });
    EXPECT_EQ(std::string(error.what()).find("left as it was"), std::string::npos) << error.what();
    EXPECT_FALSE(error.values()) << "nothing known for the next save to expect";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingReadBack,
    ::testing::Values(FailingReadBackCase { "EveryReadAfterTheFailure", 10, Forever },
        // Reads 19 to 27 look at the fields once the first three are put back; the last, of a field
        // that nothing changed, fails.
        FailingReadBackCase { "TheLastReadAfterThePutBacks", 27, 1 }),
    [](const auto& param) { return param.param.name; });

// ---- Another program writes the file while a save fails part-way ----

class ChangedDuringAFailingSave : public FileFaults, public ::testing::WithParamInterface<Fault::Mode> { };

// Just before the third write, another program writes Score, which this save has written already, and
// Max A. Power, which it has not, through an open of its own; then the fifth write fails. The put-back
// leaves that program's bytes and takes back only this save's, and the message says so.
TEST_P(ChangedDuringAFailingSave, PutsBackOnlyItsOwnBytesAndNamesTheOtherProgramsFields)
{
    const auto placeOf = [](FieldId id) { return test::ExpectedFieldPlaces[static_cast<std::size_t>(id)]; };
    // Each byte unlike both the earlier one and this save's (which is the earlier value plus one).
    Bytes theirs = original;
    for (const FieldId id : { FieldId::Score, FieldId::MaxAPower })
        for (std::size_t b = 0; b < placeOf(id).width; ++b)
            theirs[placeOf(id).offset + b] ^= 0x80;
    faults.beforeWrite = [&](int call) {
        if (call != 3)
            return;
        std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
        for (const FieldId id : { FieldId::Score, FieldId::MaxAPower }) {
            other.seekp(placeOf(id).offset);
            other.write(reinterpret_cast<const char*>(&theirs[placeOf(id).offset]),
                static_cast<std::streamsize>(placeOf(id).width));
        }
    };
    faults.write = { .firstFailingCall = 5, .failingCalls = 1, .mode = GetParam(), .error = IoError };

    const Result<ExpectedFile, SaveStateError> outcome
        = trySaveState(path, changed(values), { test::statStamp(path), values });

    ASSERT_FALSE(outcome);
    const SaveStateError& error = outcome.error();
    const std::string message = error.what();
    EXPECT_EQ(error.kind(), SaveStateError::Kind::WriteFailed) << message;
    EXPECT_NE(message.find(IoErrorText
                  + ". Another program changed Score and Max A. Power while "
                    "the file was being saved; those values stay as it wrote "
                    "them. Every other value is as it was."),
        std::string::npos)
        << message;
    EXPECT_EQ(message.find("left as it was"), std::string::npos) << message;
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
    // The next save expects the earlier values in the fields that the other program changed, so that
    // it asks before it writes over them.
    ASSERT_TRUE(error.stamp());
    ASSERT_TRUE(error.values());
    EXPECT_EQ(*error.values(), values);
    faults = {};
    const Result<ExpectedFile, SaveStateError> next
        = trySaveState(path, changed(values), { *error.stamp(), *error.values() });
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().kind(), SaveStateError::Kind::ChangedOnDisk) << next.error().what();
    EXPECT_NE(std::string(next.error().what()).find(": Score and Max A. Power are not as loaded."),
        std::string::npos)
        << next.error().what();
}

INSTANTIATE_TEST_SUITE_P(FifthWrite, ChangedDuringAFailingSave,
    ::testing::Values(Fault::Mode::Error, Fault::Mode::Taken),
    [](const auto& param) { return param.param == Fault::Mode::Taken ? "AfterTheSystemTookIt" : "AtOnce"; });

// Another program writes into Max A. Power, which this save has not written yet, the very value that
// this save would write there; then the fifth write fails. The field was never this save's to put back.
TEST_F(FileFaults, AFieldNotWrittenYetIsNeverPutBackThoughItHoldsTheValueThisSaveWouldWrite)
{
    const SaveStateValues shown = changed(values);
    const test::FieldPlace& place = test::ExpectedFieldPlaces[static_cast<std::size_t>(FieldId::MaxAPower)];
    const Bytes bytes = test::encoded(place, shown.MaxAPower);
    faults.beforeWrite = [&](int call) {
        if (call != 3)
            return;
        std::fstream other(path, std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(place.offset);
        other.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    faults.write = { .firstFailingCall = 5, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, shown); });

    expectMentions(error, { "Another program changed Max A. Power while the file was being saved" });
    EXPECT_EQ(readSaveState(path).MaxAPower, shown.MaxAPower);
}

// A save that failed part-way leaves some of its own values in the file when they cannot be put back.
// The next save expects what that save left, so it asks nothing about the editor's own writes.
TEST_F(FileFaults, AfterASaveThatFailedPartWayTheNextAsksNothingAboutItsOwnWrites)
{
    faults.write
        = { .firstFailingCall = 3, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = IoError };
    const Result<ExpectedFile, SaveStateError> failed
        = trySaveState(path, changed(values), { test::statStamp(path), values });
    ASSERT_FALSE(failed);
    const SaveStateError& error = failed.error();
    ASSERT_EQ(error.kind(), SaveStateError::Kind::WriteFailed) << error.what();
    ASSERT_EQ(readSaveState(path).Score, changed(values).Score) << "the first two fields stayed written";
    ASSERT_TRUE(error.stamp());
    ASSERT_TRUE(error.values());
    EXPECT_EQ(*error.stamp(), test::statStamp(path));
    EXPECT_EQ(*error.values(), readSaveState(path));

    faults = {};
    const Result<ExpectedFile, SaveStateError> next
        = trySaveState(path, changed(values), { *error.stamp(), *error.values() });
    EXPECT_TRUE(next) << next.error().what();
    EXPECT_TRUE(sameBytes(test::withFields(original, changed(values)), test::readFile(path)));
}

// A read that finds the end moves nothing and sets no error: whatever errno an earlier call left is not
// the reason.
TEST_F(FileFaults, AReadThatFindsTheEndWithAnOldErrorLeftOverSaysTheFileEndedEarly)
{
    faults.afterRead = [&](int call) {
        if (call != 4)
            return;
        fs::resize_file(path, 7000);
        errno = EIO;
    };
    const SaveStateError error = errorOf([&] { readSaveState(path); });

    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { "ended early while it was read" });
    EXPECT_EQ(std::string(error.what()).find(std::system_category().message(EIO)), std::string::npos)
        << error.what();
}

// A signal that never stops coming must end in a failure, not in an endless loop.
struct EndlessInterruptCase {
    std::string name;
    Fault Faults::*call;
    bool write;
    Kind kind;

    friend void PrintTo(const EndlessInterruptCase& c, std::ostream* out) { *out << c.name; }
};

class EndlessInterrupts : public FileFaults, public ::testing::WithParamInterface<EndlessInterruptCase> { };

TEST_P(EndlessInterrupts, EndInAReportedFailure)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows interrupts no call with a signal, so its seam tries nothing again";
#endif
    const EndlessInterruptCase& c = GetParam();
    faults.*c.call
        = { .firstFailingCall = 1, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = EINTR };
    const SaveStateError error = errorOf([&] {
        if (c.write)
            writeSaveState(path, changed(values));
        else
            readSaveState(path);
    });

    EXPECT_EQ(error.kind(), c.kind);
    expectMentions(error, { test::quoted(path), "Interrupted system call" });
    EXPECT_GT((faults.*c.call).calls, 1) << "an interrupted call is tried again";
    expectFileUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Cases, EndlessInterrupts,
    ::testing::Values(EndlessInterruptCase { "Read", &Faults::read, false, Kind::ReadFailed },
        EndlessInterruptCase { "ReadBeforeAWrite", &Faults::read, true, Kind::ReadFailed },
        EndlessInterruptCase { "Write", &Faults::write, true, Kind::WriteFailed },
        EndlessInterruptCase { "Flush", &Faults::flush, true, Kind::WriteFailed }),
    [](const auto& param) { return param.param.name; });

// ---- Another program changes the length during a save ----

struct ShrinkRaceCase {
    std::string name;
    int call; // the write before which the file is changed
    std::size_t cutTo; // 0: the file grows by 100 bytes instead
    std::size_t fieldsWritten; // how many fields, in field order, the file is left holding
    std::size_t sizeAfter;

    friend void PrintTo(const ShrinkRaceCase& c, std::ostream* out) { *out << c.name; }
};

class ShrinkRace : public FileFaults, public ::testing::WithParamInterface<ShrinkRaceCase> { };

TEST_P(ShrinkRace, IsReportedAndNeverExtendsTheFile)
{
    const ShrinkRaceCase& c = GetParam();
    Bytes otherProgram = original; // what the other program leaves
    if (c.cutTo > 0)
        otherProgram.resize(c.cutTo);
    else
        otherProgram.resize(original.size() + 100, 0x5A);
    const auto change = [&](int call) {
        if (call != c.call)
            return;
        if (c.cutTo > 0) {
            fs::resize_file(path, c.cutTo);
        } else {
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(otherProgram.data() + original.size()), 100);
        }
    };
    faults.beforeWrite = change;

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::ChangedWhileWriting);
    expectMentions(error,
        { test::quoted(path), "changed by another program while it was being saved",
            std::to_string(c.sizeAfter) + " bytes long now, not 10240" });
    Bytes expected = otherProgram;
    expected.resize(c.sizeAfter);
    const SaveStateValues written = changed(values);
    for (std::size_t i = 0; i < c.fieldsWritten; ++i) {
        const test::FieldPlace& place = test::ExpectedFieldPlaces[i];
        test::put(expected, place.offset, test::encoded(place, fieldValue(written, place.field)));
    }
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShrinkRace,
    ::testing::Values(
        // Cut in the instant between the length check and a write, which then extends the file up to the
        // field's end. The file keeps that length: the save never changes a length itself.
        ShrinkRaceCase { "CutAtTheBossPowerJustBeforeItsWrite", 8, 9911, 8, 9913 },
        ShrinkRaceCase { "CutAtTheLastFieldJustBeforeItsWrite", 9, 9913, 9, 9915 },
        // Cut below the second field after the first field's check: the first write extends the file
        // to its end, the second field's check stops the save.
        ShrinkRaceCase { "CutBelowEveryFieldJustBeforeTheFirstWrite", 1, 100, 1, 6435 },
        // Grown meanwhile: all nine fields went in, but it is not the file that was opened.
        ShrinkRaceCase { "GrownDuringTheWrites", 5, 0, 9, 10340 }),
    [](const auto& param) { return param.param.name; });

// ---- Another program changes the file after it was opened, before the first write ----

struct EarlyChangeCase {
    std::string name;
    int afterRead; // the read of the earlier values after which the file is changed, from 1
    Bytes (*theirs)(const Bytes& original); // what the other program leaves
    bool oldTimePutBack; // as rsync -t and cp -p do

    friend void PrintTo(const EarlyChangeCase& c, std::ostream* out) { *out << c.name; }
};

class ChangedBeforeTheFirstWrite : public FileFaults,
                                   public ::testing::WithParamInterface<EarlyChangeCase> { };

// The whole stamp is compared once more after the earlier values are read, one call before the first
// write: whatever another program did until then is refused as a change on disk, with nothing written.
TEST_P(ChangedBeforeTheFirstWrite, IsRefusedWithNothingWritten)
{
    const EarlyChangeCase& c = GetParam();
    const FileStamp loaded = test::statStamp(path);
    const Bytes theirs = c.theirs(original);
    faults.afterRead = [&](int call) {
        if (call != c.afterRead)
            return;
        test::waitForALaterChangeTime(path);
        test::writeFile(path, theirs);
        if (c.oldTimePutBack)
            test::setModified(path, loaded.modifiedSeconds, loaded.modifiedNanoseconds);
    };

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values), { loaded, values }); });

    EXPECT_EQ(error.kind(), Kind::ChangedOnDisk) << error.what();
    expectMentions(error, { test::quoted(path), "has changed on disk since it was loaded" });
    EXPECT_TRUE(faults.writes.empty());
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
    // The stamp of their file, for a save that then writes over it on purpose.
    ASSERT_TRUE(error.stamp());
    EXPECT_EQ(*error.stamp(), test::statStamp(path));
}

Bytes rewritten(const Bytes& original)
{
    return test::patternBytes(original.size(), 7);
}
Bytes cutBelowEveryField(const Bytes& original)
{
    return Bytes(original.begin(), original.begin() + 100);
}
Bytes cutBeforeTheBossFields(const Bytes& original)
{
    return Bytes(original.begin(), original.begin() + 9000);
}
Bytes grown(Bytes original)
{
    original.resize(original.size() + 100, 0x5A);
    return original;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedBeforeTheFirstWrite,
    ::testing::Values(EarlyChangeCase { "RewrittenAfterTheFirstLook", 1, rewritten, false },
        EarlyChangeCase { "RewrittenAfterTheLastLook", 9, rewritten, false },
        EarlyChangeCase { "RewrittenWithItsOldTimeAfterTheLastLook", 9, rewritten, true },
        EarlyChangeCase { "CutBelowEveryFieldAfterTheLastLook", 9, cutBelowEveryField, false },
        EarlyChangeCase { "CutBeforeTheBossFieldsAfterTheLastLook", 9, cutBeforeTheBossFields, false },
        EarlyChangeCase { "GrownAfterTheLastLook", 9, [](const Bytes& b) { return grown(b); }, false }),
    [](const auto& param) { return param.param.name; });

// What no check can see: a whole file rewritten with the same length after the last look, just before
// the first write. The save writes its seventeen bytes into that file and is silent, and the fields then
// hold the values shown while every other byte is the other program's.
TEST_F(FileFaults, ASameLengthRewriteJustBeforeTheFirstWriteGetsTheValuesShown)
{
    const Bytes theirs = test::patternBytes(original.size(), 7);
    faults.beforeWrite = [&](int call) {
        if (call == 1)
            test::writeFile(path, theirs);
    };
    const Result<ExpectedFile, SaveStateError> outcome
        = trySaveState(path, changed(values), { test::statStamp(path), values });

    EXPECT_TRUE(outcome) << outcome.error().what();
    EXPECT_TRUE(sameBytes(test::withFields(theirs, changed(values)), test::readFile(path)));
}

// ---- Another program replaces or removes the file during a save ----

struct NameRaceCase {
    enum class How {
        RenamedOver, // a new file written beside it and renamed over it, as programs that save safely do
        Removed,
        MovedAway,
    };
    std::string name;
    How how;
    int beforeWrite; // the write before which the other program acts, from 1; 0: during the flush

    friend void PrintTo(const NameRaceCase& c, std::ostream* out) { *out << c.name; }
};

class NameRace : public FileFaults, public ::testing::WithParamInterface<NameRaceCase> { };

// The descriptor goes on writing into the file it opened, and the read-back through it sees its own
// bytes: only a fresh look at the name shows that the values are not where the name leads.
TEST_P(NameRace, IsAFailureThatSaysWhereTheValuesAre)
{
    using How = NameRaceCase::How;
    const NameRaceCase& c = GetParam();
    const fs::path beside = dir / "state.zst.new";
    const fs::path away = dir / "moved away.zst";
    const Bytes theirs = test::patternBytes(original.size(), 7);
    bool nameKept = false;
    const auto act = [&] {
        if (c.how == How::Removed) {
            fs::remove(path);
            nameKept = fs::exists(path);
        } else if (c.how == How::MovedAway) {
            fs::rename(path, away);
        } else {
            test::writeFile(beside, theirs);
            renameOver(beside, path, away);
        }
    };
    if (c.beforeWrite == 0)
        faults.beforeFlush = act;
    else
        faults.beforeWrite = [&](int call) {
            if (call == c.beforeWrite)
                act();
        };

    const FileStamp loaded = test::statStamp(path);
    std::optional<SaveStateError> error;
    try {
        writeSaveState(path, changed(values), { loaded, values });
    } catch (const SaveStateError& failure) {
        error = failure;
    }
    if (!error && nameKept)
        GTEST_SKIP() << "the name of a file removed while it is open stays until it is closed, and the "
                        "file does not say that it is to go (wine)";
    ASSERT_TRUE(error) << "no SaveStateError";

    EXPECT_EQ(error->kind(), Kind::NameLeadsElsewhere) << error->what();
    if (c.how == How::RenamedOver) {
        expectMentions(*error,
            { "Another program replaced the file " + test::quoted(path)
                + " while it was being saved, so the values shown are not in the file that the name leads "
                  "to now" });
        EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
    } else {
        expectMentions(*error,
            { "Another program removed or moved the file " + test::quoted(path)
                + " while it was being saved, so no file has that name now" });
        EXPECT_FALSE(fs::exists(path));
    }
    if (c.how == How::MovedAway) {
        EXPECT_TRUE(sameBytes(test::withFields(original, changed(values)), test::readFile(away)))
            << "the values went into the file that was opened";
    }
    EXPECT_FALSE(error->stamp()) << "no stamp of the file written: the name does not lead to it";
    EXPECT_EQ(faults.writes, fieldRanges());
}

INSTANTIATE_TEST_SUITE_P(Cases, NameRace,
    ::testing::Values(NameRaceCase { "RenamedOverDuringTheFlush", NameRaceCase::How::RenamedOver, 0 },
        NameRaceCase { "RemovedDuringTheFlush", NameRaceCase::How::Removed, 0 },
        NameRaceCase { "MovedAwayDuringTheFlush", NameRaceCase::How::MovedAway, 0 },
        NameRaceCase { "RenamedOverJustBeforeTheFirstWrite", NameRaceCase::How::RenamedOver, 1 },
        NameRaceCase { "RemovedJustBeforeTheFirstWrite", NameRaceCase::How::Removed, 1 },
        NameRaceCase { "RenamedOverJustBeforeTheLastWrite", NameRaceCase::How::RenamedOver, 9 },
        NameRaceCase { "RemovedJustBeforeTheLastWrite", NameRaceCase::How::Removed, 9 },
        NameRaceCase { "MovedAwayJustBeforeTheLastWrite", NameRaceCase::How::MovedAway, 9 }),
    [](const auto& param) { return param.param.name; });

// ---- Another program replaces or removes the file while a save reads its earlier values ----

struct NameChangedWhileReadCase {
    std::string name;
    NameRaceCase::How how;

    friend void PrintTo(const NameChangedWhileReadCase& c, std::ostream* out) { *out << c.name; }
};

class NameChangedWhileRead : public FileFaults,
                             public ::testing::WithParamInterface<NameChangedWhileReadCase> { };

// Nothing is written, and the user is told what the name leads to now: another file, asked about as
// such and written over on purpose as it was shown, or none.
TEST_P(NameChangedWhileRead, IsToldAsWhatTheNameLeadsToNow)
{
    using How = NameRaceCase::How;
    const How how = GetParam().how;
    const fs::path away = dir / "moved away.zst";
    const Bytes theirs = test::patternBytes(original.size(), 7);
    bool nameKept = false;
    faults.afterRead = [&](int call) {
        if (call != 5)
            return;
        if (how == How::Removed) {
            fs::remove(path);
            nameKept = fs::exists(path);
        } else if (how == How::MovedAway) {
            fs::rename(path, away);
        } else {
            test::writeFile(dir / "beside.zst", theirs);
            renameOver(dir / "beside.zst", path, away);
        }
    };

    const FileStamp expected = test::statStamp(path);
    const Result<ExpectedFile, SaveStateError> outcome
        = trySaveState(path, changed(values), { expected, values });
    if (nameKept)
        GTEST_SKIP() << "the name of a file removed while it is open stays until it is closed (wine)";

    EXPECT_TRUE(faults.writes.empty());
    ASSERT_FALSE(outcome);
    const SaveStateError& error = outcome.error();
    if (how == How::RenamedOver) {
        EXPECT_EQ(error.kind(), SaveStateError::Kind::ChangedOnDisk) << error.what();
        EXPECT_EQ(std::string(error.what()),
            "The name " + test::quoted(path) + " now stands for another file than the one loaded.");
        ASSERT_TRUE(error.stamp());
        ASSERT_TRUE(error.values());
        EXPECT_FALSE(error.stamp()->sameFileAs(expected)) << "asked about as another file";
        EXPECT_EQ(*error.stamp(), test::statStamp(path));
        EXPECT_EQ(*error.values(), readSaveState(path));
        faults = {};
        const Result<ExpectedFile, SaveStateError> over
            = trySaveState(path, changed(values), { *error.stamp(), *error.values() });
        EXPECT_TRUE(over) << over.error().what();
        EXPECT_TRUE(sameBytes(test::withFields(theirs, changed(values)), test::readFile(path)));
    } else {
        EXPECT_NE(error.kind(), SaveStateError::Kind::ChangedOnDisk) << error.what();
        EXPECT_EQ(std::string(error.what()),
            "Another program removed or moved the file " + test::quoted(path)
                + " while it was being saved, so no file has that name now. Nothing was written.");
        EXPECT_FALSE(fs::exists(path));
    }
    if (how == How::MovedAway) {
        EXPECT_TRUE(sameBytes(original, test::readFile(away)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NameChangedWhileRead,
    ::testing::Values(NameChangedWhileReadCase { "RenamedOver", NameRaceCase::How::RenamedOver },
        NameChangedWhileReadCase { "Removed", NameRaceCase::How::Removed },
        NameChangedWhileReadCase { "MovedAway", NameRaceCase::How::MovedAway }),
    [](const auto& param) { return param.param.name; });

// The name moved away, or renamed over, during the flush, and the file written then changed by another
// program too: where the values are is not said, what was found is.
struct ElsewhereAndChangedCase {
    std::string name;
    bool renamedOver;
    std::string expected;

    friend void PrintTo(const ElsewhereAndChangedCase& c, std::ostream* out) { *out << c.name; }
};

class ElsewhereAndChanged : public FileFaults,
                            public ::testing::WithParamInterface<ElsewhereAndChangedCase> { };

TEST_P(ElsewhereAndChanged, SaysWhatTheReadBackFound)
{
    const fs::path away = dir / "moved away.zst";
    faults.beforeFlush = [&] {
        fs::rename(path, away);
        Bytes bytes = test::readFile(away);
        bytes.resize(9000);
        test::writeFile(away, bytes);
        if (GetParam().renamedOver)
            test::writeFile(path, test::patternBytes(original.size(), 7));
    };

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::NameLeadsElsewhere) << error.what();
    expectMentions(error, { GetParam().expected });
    EXPECT_EQ(std::string(error.what()).find("went into"), std::string::npos) << error.what();
}

INSTANTIATE_TEST_SUITE_P(Cases, ElsewhereAndChanged,
    ::testing::Values(
        ElsewhereAndChangedCase { "MovedAwayAndCut", false,
            "so no file has that name now, and the file that had it is not as this save left it: "
            "it is 9000 bytes long now, not 10240; Boss Power and Max Boss Power are not as "
            "shown." },
        ElsewhereAndChangedCase { "RenamedOverAndTheOldOneCut", true,
            "so the values shown are not in the file that the name leads to now, and the file that was there "
            "before is not as this save left it either: it is 9000 bytes long now, not 10240; Boss Power and "
            "Max Boss Power are not as shown. Load the file again" }),
    [](const auto& param) { return param.param.name; });

// ---- Another program acts on the name after the look at it that follows the flush ----

struct AfterTheLookCase {
    std::string name;
    bool renamedOver; // or rewritten in place, as a file system whose identities follow names shows both
    std::size_t theirSize; // the length of the other program's file
    Kind kind;
    std::string expected;

    friend void PrintTo(const AfterTheLookCase& c, std::ostream* out) { *out << c.name; }
};

class ChangedAfterTheLookAtTheName : public FileFaults,
                                     public ::testing::WithParamInterface<AfterTheLookCase> { };

// The look at the name found the file written; then the name is opened afresh, and what it leads to
// is read: only a file that holds the values shown is called saved.
TEST_P(ChangedAfterTheLookAtTheName, IsNoSuccess)
{
    const AfterTheLookCase& c = GetParam();
    const Bytes theirs = test::patternBytes(c.theirSize, 7);
    faults.beforeOpen = [&](int opening) {
        if (opening != 2)
            return;
        if (!c.renamedOver) {
            test::writeFile(path, theirs);
            return;
        }
        test::writeFile(dir / "beside.zst", theirs);
        renameOver(dir / "beside.zst", path, dir / "moved away.zst");
    };

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(faults.openings, 2) << "the save opens the name, and once more after the flush";
    EXPECT_EQ(error.kind(), c.kind) << error.what();
    expectMentions(error, { c.expected });
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
    EXPECT_FALSE(error.stamp());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedAfterTheLookAtTheName,
    ::testing::Values(AfterTheLookCase { "RenamedOver", true, 10 * 1024, Kind::NameLeadsElsewhere,
                          "Another program replaced the file" },
        // Too short to be opened as a save state: another file, since the one written kept its length.
        AfterTheLookCase { "RenamedOverByAShortFile", true, 100, Kind::NameLeadsElsewhere,
            "Another program replaced the file" },
        AfterTheLookCase { "RewrittenInPlace", false, 10 * 1024, Kind::ChangedWhileWriting,
            "was changed by another program while it was being saved: none of the nine values is as "
            "shown." },
        AfterTheLookCase { "CutInPlace", false, 100, Kind::ChangedWhileWriting,
            "was changed by another program while it was being saved: it is 100 bytes long now, not 10240; "
            "none of the nine values is as shown." }),
    [](const auto& param) { return param.param.name; });

// ---- Another program swaps the name for something else between the look at it and its opening ----

#ifndef _WIN32
struct SwappedCase {
    std::string name;
    // Puts the other thing under the name; false when this system allows no such thing here.
    bool (*make)(const fs::path& path);
    std::string what;

    friend void PrintTo(const SwappedCase& c, std::ostream* out) { *out << c.name; }
};

class SwappedBeforeItsOpening : public FileFaults, public ::testing::WithParamInterface<SwappedCase> { };

// Whatever the name leads to once it is opened is refused as what it is, by a Load and by a Save, with
// nothing read or written through it.
TEST_P(SwappedBeforeItsOpening, IsRefusedAsWhatItIs)
{
    for (const bool save : { false, true }) {
        SCOPED_TRACE(save ? "save" : "load");
        fs::remove(path);
        test::writeFile(path, original);
        bool made = true;
        faults = {};
        faults.beforeOpen = [&](int opening) {
            if (opening == 1) {
                fs::remove(path);
                made = GetParam().make(path);
            }
        };
        const SaveStateError error = errorOf([&] {
            if (save)
                writeSaveState(path, changed(values));
            else
                readSaveState(path);
        });
        if (!made)
            GTEST_SKIP() << "this system makes no " << GetParam().name << " here";
        EXPECT_EQ(error.kind(), Kind::NotRegularFile) << error.what();
        EXPECT_EQ(std::string(error.what()),
            test::quoted(path) + " is " + GetParam().what + ", not a save-state file.");
        EXPECT_TRUE(faults.reads.empty());
        EXPECT_TRUE(faults.writes.empty());
    }
}

// A name that is a named pipe already when it is looked at is refused before it is opened: opening a
// pipe or a device can block or have effects of its own.
TEST_F(FileFaults, ANamedPipeIsRefusedBeforeItIsOpened)
{
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    for (const bool save : { false, true }) {
        const SaveStateError error = errorOf([&] {
            if (save)
                writeSaveState(path, changed(values));
            else
                readSaveState(path);
        });
        EXPECT_EQ(error.kind(), Kind::NotRegularFile) << error.what();
    }
    EXPECT_EQ(faults.openings, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedBeforeItsOpening,
    ::testing::Values(
        SwappedCase { "NamedPipe", [](const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
            "a named pipe" },
        SwappedCase { "Socket",
            [](const fs::path& path) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                if (path.native().size() >= sizeof address.sun_path)
                    return false;
                path.native().copy(address.sun_path, sizeof address.sun_path - 1);
                const bool bound
                    = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                ::close(fd);
                return bound;
            },
            "a socket" },
        // The loop device's numbers; a folder on a file system mounted nodev refuses to open it, which
        // must still be told as a device.
        SwappedCase { "BlockDevice",
            [](const fs::path& path) { return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; },
            "a device" }),
    [](const auto& param) { return param.param.name; });
#endif

// A folder on the name's way turned into a file: the name leads to no file, as when the file was moved
// away, and that is what the user is told, not that the look failed.
TEST_F(FileFaults, AFolderOfTheNameTurnedIntoAFileDuringASaveIsReportedAsTheFileGone)
{
    const fs::path folder = dir / "saves";
    const fs::path away = dir / "saves moved";
    const fs::path inside = folder / "state.zst";
    fs::create_directory(folder);
    test::writeFile(inside, original);
    std::error_code refused;
    faults.beforeFlush = [&] {
        fs::rename(folder, away, refused);
        if (!refused)
            test::writeFile(folder, original);
    };

    std::optional<SaveStateError> error;
    try {
        writeSaveState(inside, changed(values));
    } catch (const SaveStateError& failure) {
        error = failure;
    }
    if (refused)
        GTEST_SKIP() << "a folder that holds an open file cannot be renamed here: " << refused.message();
    ASSERT_TRUE(error) << "no SaveStateError";

    EXPECT_EQ(error->kind(), Kind::NameLeadsElsewhere) << error->what();
    expectMentions(*error,
        { "Another program removed or moved the file " + test::quoted(inside)
            + " while it was being saved, so no file has that name now" });
    EXPECT_TRUE(sameBytes(test::withFields(original, changed(values)), test::readFile(away / "state.zst")));
}

// Whether the name still leads to the file must be known: a look that fails is no success.
TEST_F(FileFaults, ALookAtTheNameThatFailsIsAFailure)
{
    faults.lookup
        = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = IoError };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error,
        { "The values were written into the file " + test::quoted(path)
            + ", but checking the file afterwards failed: " + IoErrorText + "." });
    EXPECT_EQ(faults.lookup.calls, 1);
}

// ---- Another program acts on the file while the flush is held ----

struct FlushRaceCase {
    std::string name;
    std::size_t cutTo;
    std::string found; // what the message says the read-back found

    friend void PrintTo(const FlushRaceCase& c, std::ostream* out) { *out << c.name; }
};

class CutDuringTheFlush : public FileFaults, public ::testing::WithParamInterface<FlushRaceCase> { };

// A cut to exactly a field's end cannot be told from a save's own write extending a shorter file, so the
// save leaves every length as it finds it and reports the change.
TEST_P(CutDuringTheFlush, LeavesTheLengthTheOtherProgramGaveAndIsReported)
{
    const FlushRaceCase& c = GetParam();
    faults.beforeFlush = [&] { fs::resize_file(path, c.cutTo); };

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::ChangedWhileWriting);
    expectMentions(error,
        { test::quoted(path), "changed by another program while it was being saved",
            std::to_string(c.cutTo) + " bytes long now, not 10240", c.found });
    Bytes expected = test::withFields(original, changed(values));
    expected.resize(c.cutTo);
    EXPECT_TRUE(sameBytes(expected, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, CutDuringTheFlush,
    ::testing::Values(FlushRaceCase { "ToTheEndOfTheLastField", 9915, "Load it again" },
        FlushRaceCase { "ToTheEndOfTheBossPower", 9913, "Max Boss Power is not as shown" },
        FlushRaceCase { "IntoTheBossPower", 9912, "Boss Power and Max Boss Power are not as shown" },
        FlushRaceCase { "BelowEveryField", 9000, "Boss Power and Max Boss Power are not as shown" },
        FlushRaceCase { "ToNothing", 0, "none of the nine values is as shown" }),
    [](const auto& param) { return param.param.name; });

// An emulator saving its state opens the file with truncation and writes a whole new one of the same
// length: the length alone shows nothing, the fields read back do.
TEST_F(FileFaults, AFileRewrittenDuringTheFlushIsAFailureAndKeepsTheOtherProgramsBytes)
{
    // Their state holds, by chance, the values this save writes in all but two fields; only those two
    // are named.
    const SaveStateValues written = changed(values);
    SaveStateValues theirValues = written;
    theirValues.Lives = values.Lives;
    theirValues.BossPower = values.BossPower;
    const Bytes theirs = test::withFields(test::patternBytes(original.size(), 7), theirValues);
    faults.beforeFlush = [&] { test::writeFile(path, theirs); };

    const SaveStateError error = errorOf([&] { writeSaveState(path, written); });

    EXPECT_EQ(error.kind(), Kind::ChangedWhileWriting);
    expectMentions(error,
        { test::quoted(path), "changed by another program while it was being saved",
            "Lives and Boss Power are not as shown" });
    EXPECT_EQ(std::string(error.what()).find("bytes long"), std::string::npos) << error.what();
    EXPECT_TRUE(sameBytes(theirs, test::readFile(path)));
}

// The other program changed only the high byte of one word: that word is not as shown.
TEST_F(FileFaults, AWordWhoseHighByteAloneWasChangedDuringTheFlushIsNotAsShown)
{
    const test::FieldPlace& place = test::ExpectedFieldPlaces[static_cast<std::size_t>(FieldId::BossPower)];
    ASSERT_EQ(place.width, 2u);
    faults.beforeFlush = [&] {
        Bytes bytes = test::readFile(path);
        bytes[place.offset + 1] ^= 0x01;
        test::writeFile(path, bytes);
    };

    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::ChangedWhileWriting);
    expectMentions(error, { "while it was being saved: Boss Power is not as shown." });
}

} // namespace
} // namespace tarkanis
