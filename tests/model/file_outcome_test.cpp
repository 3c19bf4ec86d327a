// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What a user is told a save or a load did must be what it did: a save is done only once the system has
// been asked to put the bytes on the disk, a failure after that is never taken for success, and a save
// that failed part-way says truly what it left. The seam's hook fails the calls a case names.

#include "file_fault_hook.h"
#include "save_state_fields.h"
#include "test_files.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int IoError = 1117; // ERROR_IO_DEVICE
#else
constexpr int IoError = EIO;
#endif

// Which calls of the seam fail, with an I/O error.
struct Plan {
    int failingWrite = 0; // counted from 1; 0: none
    bool flushFails = false;
    bool readsFailAfterTheFlush = false;
    bool readsFindTheEnd = false; // as when another program has just cut the file
    bool stampsFailAfterAFailedWrite = false;
    int failingStamp = 0; // counted from 1; 0: none
    bool firstWriteMovesNothing = false;
    // Each read is interrupted this many times before it moves one byte, as a burst of signals does.
    int interruptionsBeforeEachByte = 0;
    // Another program acting on the file before the nth look at its length (counted from 1), or
    // before the flush.
    int actBeforeStamp = 0;
    std::function<void()> act;
    bool actBeforeFlush = false;

    int interruptionsLeft = 0;
    int writes = 0;
    int stamps = 0;
    bool writeFailed = false;
    bool flushed = false;
};

Plan plan;

tarkanis::FileCallVerdict failing(const std::error_code& error)
{
    tarkanis::FileCallVerdict verdict;
    verdict.fail = error;
    return verdict;
}

tarkanis::FileCallVerdict movingAtMost(std::size_t bytes)
{
    tarkanis::FileCallVerdict verdict;
    verdict.atMost = bytes;
    return verdict;
}

class PlanHook final : public tarkanis::FileFaultHook {
public:
    tarkanis::FileCallVerdict before(const tarkanis::FileCall& call) override
    {
        using Kind = tarkanis::FileCall::Kind;
        const std::error_code failure(IoError, std::system_category());
        switch (call.kind) {
        case Kind::Write:
            if (plan.firstWriteMovesNothing && plan.writes == 0) {
                ++plan.writes;
                return movingAtMost(0);
            }
            if (++plan.writes == plan.failingWrite) {
                plan.writeFailed = true;
                return failing(failure);
            }
            break;
        case Kind::Flush:
            if (plan.actBeforeFlush && !plan.flushed)
                plan.act();
            plan.flushed = true;
            if (plan.flushFails)
                return failing(failure);
            break;
        case Kind::Read:
            if (plan.flushed && plan.readsFailAfterTheFlush)
                return failing(failure);
            if (plan.readsFindTheEnd)
                return movingAtMost(0);
            if (plan.interruptionsBeforeEachByte > 0) {
                if (plan.interruptionsLeft-- > 0)
                    return failing(std::error_code(EINTR, std::system_category()));
                plan.interruptionsLeft = plan.interruptionsBeforeEachByte;
                return movingAtMost(1);
            }
            break;
        case Kind::Stamp:
            if (++plan.stamps == plan.actBeforeStamp)
                plan.act();
            if (plan.stamps == plan.failingStamp)
                return failing(failure);
            if (plan.writeFailed && plan.stampsFailAfterAFailedWrite)
                return failing(failure);
            break;
        case Kind::Close:
        case Kind::Lookup:
        case Kind::Open:
            break;
        }
        return {};
    }
};

PlanHook hook;

#ifndef _WIN32
// The system's fsync, counted. The seam's hook sees each flush it is asked for, but not whether the
// system was: only this does.
int fsyncCalls = 0;
// The system's close, made to report EINTR after it has closed, as POSIX lets it: a signal in a close
// cannot be timed otherwise.
bool closeIsInterrupted = false;

template <typename Call> Call systemCall(const char* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}
#endif

} // namespace

#ifndef _WIN32
extern "C" int fsync(int descriptor)
{
    ++fsyncCalls;
    static const auto system = systemCall<int (*)(int)>("fsync");
    return system(descriptor);
}

extern "C" int close(int descriptor)
{
    static const auto system = systemCall<int (*)(int)>("close");
    const int result = system(descriptor);
    if (result != 0 || !closeIsInterrupted)
        return result;
    errno = EINTR;
    return -1;
}
#endif

namespace tarkanis {
namespace {

using Kind = SaveStateError::Kind;

class FileOutcome : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = test::makeFile(path, 10 * 1024);
        values = readSaveState(path);
        plan = {};
        setFileFaultHook(&hook);
    }
    void TearDown() override { setFileFaultHook(nullptr); }

    // The message of the save's failure; the test fails when the save succeeded.
    std::string failureOf(const SaveStateValues& saved, Kind kind)
    {
        try {
            writeSaveState(path, saved);
        } catch (const SaveStateError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            return error.what();
        }
        ADD_FAILURE() << "the save was reported as done";
        return {};
    }

    // The message of the load's failure; the test fails when the load succeeded.
    std::string loadFailureOf(const std::filesystem::path& named, Kind kind)
    {
        try {
            readSaveState(named);
        } catch (const SaveStateError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            return error.what();
        }
        ADD_FAILURE() << "the load was reported as done";
        return {};
    }

    test::TempDir dir;
    std::filesystem::path path = dir / "state.zst";
    test::Bytes original;
    SaveStateValues values;
};

#ifndef _WIN32
TEST_F(FileOutcome, ASaveAsksTheSystemToPutItsBytesOnTheDisk)
{
    fsyncCalls = 0;
    SaveStateValues saved = values;
    saved.Lives = static_cast<std::uint8_t>(saved.Lives ^ 1);
    writeSaveState(path, saved);
    EXPECT_EQ(fsyncCalls, 1);
    EXPECT_EQ(readSaveState(path), saved);
}

// Closed is closed, whatever the signal said.
TEST_F(FileOutcome, ALoadWhoseCloseWasInterruptedSucceeds)
{
    closeIsInterrupted = true;
    SaveStateValues read;
    EXPECT_NO_THROW(read = readSaveState(path));
    closeIsInterrupted = false;
    EXPECT_EQ(read, values);
}

// A write that moves nothing is an I/O error: the file does not end at a write.
TEST_F(FileOutcome, AWriteThatMovesNothingIsAnIoError)
{
    plan.firstWriteMovesNothing = true;
    SaveStateValues saved = values;
    saved.Score = static_cast<std::int16_t>(saved.Score ^ 1);
    const std::string what = failureOf(saved, Kind::WriteFailed);
    EXPECT_NE(what.find("failed: " + std::system_category().message(EIO) + "."), std::string::npos) << what;
}

// Each byte gets the whole allowance of retries: interruptions do not add up across a transfer.
TEST_F(FileOutcome, ALoadGoesOnThroughABurstOfSignalsBeforeEachByte)
{
    plan.interruptionsBeforeEachByte = 100;
    plan.interruptionsLeft = 100;
    EXPECT_EQ(readSaveState(path), values);
}
#endif

TEST_F(FileOutcome, AFailedCheckAfterTheFlushIsNoSuccess)
{
    plan.readsFailAfterTheFlush = true;
    SaveStateValues saved = values;
    saved.Lives = static_cast<std::uint8_t>(saved.Lives ^ 1);
    const std::string what = failureOf(saved, Kind::WriteFailed);
    EXPECT_NE(what.find("but checking the file afterwards failed"), std::string::npos) << what;
}

// Saves that fail part-way and leave the file as it was, and say so.
struct LeftAsItWasCase {
    const char* name;
    int scoreBits; // flipped in the score
    int failingWrite;
    bool flushFails;
    int failingStamp = 0;
};

class LeftAsItWas : public FileOutcome, public ::testing::WithParamInterface<LeftAsItWasCase> { };

TEST_P(LeftAsItWas, IsWhatTheMessageSays)
{
    const LeftAsItWasCase& c = GetParam();
    plan.failingWrite = c.failingWrite;
    plan.flushFails = c.flushFails;
    plan.failingStamp = c.failingStamp;
    SaveStateValues saved = values;
    saved.Score = static_cast<std::int16_t>(saved.Score ^ c.scoreBits);
    const std::string what = failureOf(saved, Kind::WriteFailed);
    EXPECT_TRUE(what.ends_with("The file was left as it was.")) << what;
    EXPECT_TRUE(test::sameBytes(original, test::readFile(path)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftAsItWas,
    ::testing::Values(
        // The low byte is the same, so only the high byte tells that the score was written.
        LeftAsItWasCase { "AScoreWhoseHighByteAloneChangedIsPutBack", 0x100, 2, false },
        // Nothing went in, so there was nothing for the disk to confirm.
        LeftAsItWasCase { "NothingWentInThoughTheFlushFails", 0x1, 1, true },
        // The length is looked at before each field goes in; when it cannot be, nothing more goes in.
        LeftAsItWasCase { "TheLengthCannotBeLookedAtBeforeAField", 0x1, 0, false, 1 }),
    [](const auto& param) { return std::string(param.param.name); });

// Without the file's stamp as this save left it, the window keeps the one it had: a made-up stamp would
// name another file at the next save.
TEST_F(FileOutcome, AFailedWriteWhoseFileCannotBeExaminedGivesNoStamp)
{
    plan.failingWrite = 1;
    plan.stampsFailAfterAFailedWrite = true;
    SaveStateValues saved = values;
    saved.Score = static_cast<std::int16_t>(saved.Score ^ 1);
    try {
        writeSaveState(path, saved);
        ADD_FAILURE() << "the save was reported as done";
    } catch (const SaveStateError& error) {
        EXPECT_EQ(error.kind(), Kind::WriteFailed) << error.what();
        EXPECT_FALSE(error.stamp().has_value());
    }
}

TEST_F(FileOutcome, AFileLengthenedWhileItIsSavedIsReportedInOneSentence)
{
    plan.actBeforeFlush = true;
    plan.act = [&] { std::filesystem::resize_file(path, original.size() + 1); };
    SaveStateValues saved = values;
    saved.Lives = static_cast<std::uint8_t>(saved.Lives ^ 1);
    EXPECT_EQ(failureOf(saved, Kind::ChangedWhileWriting),
        "The file " + test::quoted(path) + " was changed by another program while it was being saved: it is "
            + std::to_string(original.size() + 1) + " bytes long now, not " + std::to_string(original.size())
            + ". Load it again to see what it holds.");
}

// Cut to end inside the last field just before its write: writing it would make the file longer again.
TEST_F(FileOutcome, AFileCutIntoAFieldIsNotExtendedByItsWrite)
{
    const std::uintmax_t cut = MinimumSaveStateSize - 1;
    plan.actBeforeStamp = static_cast<int>(SaveStateFieldMap.size()); // before the last field's write
    plan.act = [&] { std::filesystem::resize_file(path, cut); };
    SaveStateValues saved = values;
    saved.MaxBossPower = static_cast<std::int16_t>(saved.MaxBossPower ^ 1);
    failureOf(saved, Kind::ChangedWhileWriting);
    EXPECT_EQ(std::filesystem::file_size(path), cut);
}

TEST_F(FileOutcome, AFileCutWhileItIsLoadedIsReportedSo)
{
    plan.readsFindTheEnd = true;
    EXPECT_EQ(loadFailureOf(path, Kind::ReadFailed),
        "The file " + test::quoted(path)
            + " ended early while it was read; it may have been shortened meanwhile.");
}

#ifndef _WIN32
// Names the system refuses to look up at all: the message says that the file cannot be opened, and why.
struct UnopenableCase {
    const char* name;
    int error;
};

class Unopenable : public FileOutcome, public ::testing::WithParamInterface<UnopenableCase> { };

TEST_P(Unopenable, IsReportedWithTheSystemsReason)
{
    std::filesystem::path named;
    if (GetParam().error == ENAMETOOLONG) {
        named = dir / std::string(300, 'x');
    } else {
        named = dir / "loop";
        std::filesystem::create_symlink(dir / "loop", named);
    }
    EXPECT_EQ(loadFailureOf(named, Kind::CannotOpenForReading),
        "The file " + test::quoted(named)
            + " cannot be opened for reading: " + std::system_category().message(GetParam().error) + ".");
}

INSTANTIATE_TEST_SUITE_P(Cases, Unopenable,
    ::testing::Values(
        UnopenableCase { "ANameTooLong", ENAMETOOLONG }, UnopenableCase { "ALinkToItself", ELOOP }),
    [](const auto& param) { return std::string(param.param.name); });
#endif

// A path through a regular file leads nowhere, as one through a missing folder does.
TEST_F(FileOutcome, APathThroughAFileNamesNoFile)
{
    const std::filesystem::path through = path / "state.zst";
    EXPECT_EQ(
        loadFailureOf(through, Kind::NotFound), "The file " + test::quoted(through) + " does not exist.");
}

} // namespace
} // namespace tarkanis
