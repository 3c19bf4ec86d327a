// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What every system's seam shares: the file condition's category, the test's hook, and the calls on an
// open file, which each system's file makes from its own single system calls.

#include "file_access.h"

#include "file_fault_hook.h"
#include "file_system_calls.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tarkanis {
namespace {

FileFaultHook* installedHook = nullptr;

class FileConditionCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "tarkanis file"; }
    std::string message(int) const override { return "the file ended early"; }
};

std::error_code systemError(int error)
{
    return { error, std::system_category() };
}

// One attempt of a call, through the test's hook when one is set: its error, or none. `system` is given
// how many bytes it may move.
template <typename Call> std::error_code attempt(const FileCall& call, Call&& system)
{
    FileFaultHook* hook = fileFaultHook();
    if (!hook)
        return system(call.size);
    const FileCallVerdict verdict = hook->before(call);
    if (verdict.fail)
        return verdict.fail;
    const std::error_code error = system(verdict.atMost);
    hook->after(call);
    return verdict.failAfter ? verdict.failAfter : error;
}

// True when `error` is the system's interruption and the call may be tried once more; counts the try.
bool tryAgain(const std::error_code& error, int& interruptions)
{
    return systemcall::rules.interrupted != 0 && error == systemError(systemcall::rules.interrupted)
        && ++interruptions <= systemcall::rules.interruptRetries;
}

// Reads or writes all of `bytes` from `offset` on, one system call after another until every byte has
// moved: a call may move fewer than it was asked. The count of interruptions starts again with each
// call that moves bytes.
template <typename Bytes, typename Transfer>
std::error_code transferAll(FileCall::Kind kind, std::uint64_t offset, Bytes bytes, Transfer&& transfer)
{
    std::size_t done = 0;
    int interruptions = 0;
    while (done < bytes.size()) {
        std::size_t moved = 0;
        const std::size_t left = bytes.size() - done;
        const std::error_code error = attempt({ kind, offset + done, left }, [&](std::size_t atMost) {
            if (atMost == 0)
                return std::error_code();
            const systemcall::Moved result
                = transfer(offset + done, bytes.subspan(done, std::min(left, atMost)));
            moved = result.bytes;
            return result.error;
        });
        if (tryAgain(error, interruptions))
            continue;
        if (error)
            return error;
        if (moved == 0)
            return kind == FileCall::Kind::Read ? make_error_code(FileCondition::EndOfFile)
                                                : systemError(systemcall::rules.wroteNothing);
        done += moved;
        interruptions = 0;
    }
    return {};
}

} // namespace

const std::error_category& fileConditionCategory() noexcept
{
    static const FileConditionCategory category;
    return category;
}

std::error_code make_error_code(FileCondition condition) noexcept
{
    return { static_cast<int>(condition), fileConditionCategory() };
}

void setFileFaultHook(FileFaultHook* hook) noexcept
{
    installedHook = hook;
}

FileFaultHook* fileFaultHook() noexcept
{
    return installedHook;
}

std::error_code systemcall::beforeOpening()
{
    FileFaultHook* hook = fileFaultHook();
    return hook ? hook->before({ FileCall::Kind::Open }).fail : std::error_code();
}

SystemFile::~SystemFile()
{
    release();
}

std::error_code SystemFile::readAt(std::uint64_t offset, std::span<std::byte> bytes) const
{
    return transferAll(FileCall::Kind::Read, offset, bytes, [&](std::uint64_t at, std::span<std::byte> part) {
        return systemcall::readSome(m_handle, at, part);
    });
}

std::error_code SystemFile::writeAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    return transferAll(
        FileCall::Kind::Write, offset, bytes, [&](std::uint64_t at, std::span<const std::byte> part) {
            return systemcall::writeSome(m_handle, at, part);
        });
}

std::error_code SystemFile::flush()
{
    for (int interruptions = 0;;) {
        const std::error_code error
            = attempt({ FileCall::Kind::Flush }, [&](std::size_t) { return systemcall::flush(m_handle); });
        if (!tryAgain(error, interruptions))
            return error;
    }
}

std::error_code SystemFile::stamp(FileStamp& stamp) const
{
    FileStamp taken;
    const std::error_code error
        = attempt({ FileCall::Kind::Stamp }, [&](std::size_t) { return systemcall::stamp(m_handle, taken); });
    if (!error)
        stamp = taken;
    return error;
}

std::error_code SystemFile::whereLeads(const std::filesystem::path& path, PathTarget& target) const
{
    PathTarget found = PathTarget::ThisFile;
    const std::error_code error = attempt({ FileCall::Kind::Lookup },
        [&](std::size_t) { return systemcall::whereLeads(m_handle, m_opened, path, found); });
    if (!error)
        target = found;
    return error;
}

std::error_code SystemFile::close()
{
    const std::intptr_t handle = std::exchange(m_handle, -1);
    FileFaultHook* hook = fileFaultHook();
    const FileCallVerdict verdict = hook ? hook->before({ FileCall::Kind::Close }) : FileCallVerdict {};
    // A close that the hook fails still releases the file, as a failed close of the system's does.
    const std::error_code error = systemcall::close(handle);
    return verdict.fail ? verdict.fail : verdict.failAfter ? verdict.failAfter : error;
}

void SystemFile::release() noexcept
{
    // A file released on a failure path has its failure reported already, and one released after a
    // confirmed flush has its bytes on the disk (NFS, for one, can report a late write error at close):
    // a failing close changes nothing for the user.
    if (m_handle != -1)
        static_cast<void>(close());
}

} // namespace tarkanis
