// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Failures that a real file system gives only now and then (an I/O error part-way, a full disk, a failing
// flush) are made here on purpose: this program is linked with --wrap for the system calls that the
// model makes, so each call comes to a __wrap_ function below that fails it when a test asks for it.

#include "save_state_fields.h"
#include "test_files.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Fault {
    enum class Mode {
        Error, // the call fails with errno = error
        Short, // the call moves one byte only and reports that; the next call fails with error
        EndOfFile, // a read finds the end of the file (returns 0)
    };

    int firstFailingCall = 0; // counted from 1 since the fault was armed; 0: never
    int failingCalls = 1; // how many calls in a row fail from there
    Mode mode = Mode::Error;
    int error = EIO;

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
};

struct Faults {
    Fault pread, pwrite, fsync, close;
    // Every range that pread and pwrite were asked for, as (offset, length).
    std::vector<std::pair<off_t, std::size_t>> reads, writes;
};

Faults faults;

} // namespace

extern "C" {
ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t __real_pwrite(int fd, const void* buffer, size_t count, off_t offset);
int __real_fsync(int fd);
int __real_close(int fd);

ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset)
{
    faults.reads.emplace_back(offset, count);
    Fault& fault = faults.pread;
    if (fault.strikes()) {
        if (fault.mode == Fault::Mode::EndOfFile)
            return 0;
        if (fault.mode == Fault::Mode::Short && !fault.shortPending && count > 1
            && fault.calls == fault.firstFailingCall) {
            fault.shortPending = true;
            return __real_pread(fd, buffer, 1, offset);
        }
        errno = fault.error;
        return -1;
    }
    return __real_pread(fd, buffer, count, offset);
}

ssize_t __wrap_pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    faults.writes.emplace_back(offset, count);
    Fault& fault = faults.pwrite;
    if (fault.strikes()) {
        if (fault.mode == Fault::Mode::Short && count > 1 && fault.calls == fault.firstFailingCall) {
            fault.shortPending = true;
            return __real_pwrite(fd, buffer, 1, offset);
        }
        errno = fault.error;
        return -1;
    }
    return __real_pwrite(fd, buffer, count, offset);
}

int __wrap_fsync(int fd)
{
    if (faults.fsync.strikes()) {
        errno = faults.fsync.error;
        return -1;
    }
    return __real_fsync(fd);
}

// A failed close still releases the descriptor, as on Linux.
int __wrap_close(int fd)
{
    const int result = __real_close(fd);
    if (faults.close.strikes()) {
        errno = faults.close.error;
        return -1;
    }
    return result;
}
}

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

class FileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = test::makeFile(path, 10 * 1024);
        values = readSaveState(path);
        faults = {};
    }
    void TearDown() override { faults = {}; }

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
std::vector<std::pair<off_t, std::size_t>> fieldRanges()
{
    std::vector<std::pair<off_t, std::size_t>> ranges;
    for (const test::FieldPlace& place : test::ExpectedFieldPlaces)
        ranges.emplace_back(static_cast<off_t>(place.offset), place.width);
    return ranges;
}

TEST_F(FileFaults, AReadTouchesOnlyTheFieldsBytesInFieldOrderAndWritesNothing)
{
    EXPECT_EQ(readSaveState(path), values);
    EXPECT_EQ(faults.reads, fieldRanges());
    EXPECT_TRUE(faults.writes.empty());
    EXPECT_EQ(faults.fsync.calls, 0);
}

// Comparing the file cannot show a byte that was rewritten with the value it had; the calls can.
TEST_F(FileFaults, AWritePutsOnlyTheSeventeenFieldBytesInFieldOrderAndFlushesThem)
{
    writeSaveState(path, changed(values));

    EXPECT_EQ(faults.writes, fieldRanges());
    EXPECT_EQ(faults.fsync.calls, 1);
    EXPECT_EQ(readSaveState(path), changed(values));
}

TEST_F(FileFaults, InterruptedAndShortTransfersAreCarriedOn)
{
    faults.pread = { .firstFailingCall = 2, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EINTR };
    EXPECT_EQ(readSaveState(path), values);

    faults = {};
    faults.pread = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Short, .error = EINTR };
    EXPECT_EQ(readSaveState(path), values);

    faults = {};
    faults.pwrite = { .firstFailingCall = 4, .failingCalls = 1, .mode = Fault::Mode::Short, .error = EINTR };
    faults.fsync = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EINTR };
    writeSaveState(path, changed(values));
    EXPECT_EQ(faults.fsync.calls, 2);
    EXPECT_EQ(readSaveState(path), changed(values));
}

TEST_F(FileFaults, AReadThatFailsPartWayIsReported)
{
    faults.pread
        = { .firstFailingCall = 5, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { readSaveState(path); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "Input/output error" });
    EXPECT_EQ(error.path(), path);
}

TEST_F(FileFaults, AFileThatEndsWhileItIsReadIsReported)
{
    faults.pread = { .firstFailingCall = 3, .failingCalls = 1, .mode = Fault::Mode::EndOfFile };
    const SaveStateError error = errorOf([&] { readSaveState(path); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "ended early" });
}

// A write reads the fields first, to be able to put them back; when that fails nothing is written.
TEST_F(FileFaults, AWriteWhoseFirstLookFailsWritesNothing)
{
    faults.pread
        = { .firstFailingCall = 4, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });
    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "Input/output error" });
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
    faults.pwrite = { .firstFailingCall = GetParam().failingField,
        .failingCalls = 1,
        .mode = GetParam().mode,
        .error = ENOSPC };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "No space left on device", "left as it was" });
    EXPECT_EQ(error.path(), path);
    expectFileUnchanged();
    EXPECT_EQ(faults.fsync.calls, 1) << "the undone bytes must be flushed too";
}

std::vector<WriteFaultCase> writeFaultCases()
{
    std::vector<WriteFaultCase> cases;
    for (std::size_t i = 0; i < test::ExpectedFieldPlaces.size(); ++i) {
        const int field = static_cast<int>(i) + 1;
        cases.push_back({ field, Fault::Mode::Error });
        if (test::ExpectedFieldPlaces[i].width > 1)
            cases.push_back({ field, Fault::Mode::Short });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EachField, WriteFault, ::testing::ValuesIn(writeFaultCases()), [](const auto& param) {
        const FieldId field
            = test::ExpectedFieldPlaces[static_cast<std::size_t>(param.param.failingField - 1)].field;
        return std::string(fieldInfo(field).name)
            + (param.param.mode == Fault::Mode::Short ? "_AfterHalfTheField" : "_AtOnce");
    });

TEST_F(FileFaults, AFailingFlushIsReportedAndTheFileUndone)
{
    faults.fsync = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "Input/output error", "left as it was" });
    expectFileUnchanged();
    EXPECT_EQ(faults.fsync.calls, 2);
}

TEST_F(FileFaults, AWriteThatCannotBeUndoneSaysTheFileMayBeDamaged)
{
    faults.pwrite
        = { .firstFailingCall = 3, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "Input/output error", "may be damaged" });
    EXPECT_EQ(std::string(error.what()).find("left as it was"), std::string::npos) << error.what();
    // The first two fields were written and could not be put back.
    EXPECT_EQ(readSaveState(path).Score, changed(values).Score);
}

TEST_F(FileFaults, AFlushThatKeepsFailingSaysTheFileMayBeDamaged)
{
    faults.fsync
        = { .firstFailingCall = 1, .failingCalls = Forever, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "may be damaged" });
}

TEST_F(FileFaults, AFailingUndoOfOneFieldSaysTheFileMayBeDamaged)
{
    // The fourth field fails, then the undo of the first field fails; the rest of the undo goes on.
    faults.pwrite = { .firstFailingCall = 4, .failingCalls = 2, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { "may be damaged" });
    const SaveStateValues now = readSaveState(path);
    EXPECT_EQ(now.Score, changed(values).Score);
    EXPECT_EQ(now.MaxScore, values.MaxScore);
    EXPECT_EQ(now.CurrentPPower, values.CurrentPPower);
}

// A failed close after a good flush can be the first sign of a lost write, so it is not taken as success.
TEST_F(FileFaults, AFailingCloseAfterAWriteIsReported)
{
    faults.close = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { writeSaveState(path, changed(values)); });

    EXPECT_EQ(error.kind(), Kind::WriteFailed);
    expectMentions(error, { test::quoted(path), "Closing", "Input/output error" });
    EXPECT_EQ(faults.close.calls, 1) << "the descriptor must be closed once only";
}

TEST_F(FileFaults, AFailingCloseAfterAReadIsAReadFailure)
{
    faults.close = { .firstFailingCall = 1, .failingCalls = 1, .mode = Fault::Mode::Error, .error = EIO };
    const SaveStateError error = errorOf([&] { readSaveState(path); });

    EXPECT_EQ(error.kind(), Kind::ReadFailed);
    expectMentions(error, { test::quoted(path), "Closing", "Input/output error" });
    EXPECT_EQ(faults.close.calls, 1) << "the descriptor must be closed once only";
}

} // namespace
} // namespace tarkanis
