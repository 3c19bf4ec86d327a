// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "file_access.h"
#include "file_fault_hook.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarkanis {
namespace {

// Enough for any burst of signals a program meets in practice; a signal that arrives without end (a
// misbehaving timer) must still let the call fail rather than spin.
constexpr int InterruptRetries = 100;

std::error_code systemError(int error)
{
    return { error, std::system_category() };
}

FileStamp stampOf(const struct stat& info)
{
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), 0,
        static_cast<std::uintmax_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::int64_t>(info.st_ctim.tv_sec),
        static_cast<std::int64_t>(info.st_ctim.tv_nsec) };
}

std::filesystem::file_type typeOf(mode_t mode)
{
    using std::filesystem::file_type;
    if (S_ISDIR(mode))
        return file_type::directory;
    if (S_ISFIFO(mode))
        return file_type::fifo;
    if (S_ISCHR(mode))
        return file_type::character;
    if (S_ISBLK(mode))
        return file_type::block;
    if (S_ISSOCK(mode))
        return file_type::socket;
    return file_type::unknown;
}

// One attempt of a call, through the test's hook when one is set: its error, or 0.
template <typename Call> int attempt(FileCall call, Call&& system)
{
    if (FileFaultHook* hook = fileFaultHook()) {
        const FileCallVerdict verdict = hook->before(call);
        if (verdict.fail)
            return verdict.fail.value();
        const int error = system(verdict.atMost);
        hook->after(call);
        return verdict.failAfter ? verdict.failAfter.value() : error;
    }
    return system(call.size);
}

// Reads or writes all of `size` bytes from `offset` on. Returns 0, the system's error, or -1 when a read
// finds the end of the file (a write that moves nothing is an I/O error).
template <typename Transfer>
int transferAll(FileCall::Kind kind, std::uint64_t offset, std::size_t size, Transfer&& transfer)
{
    std::size_t done = 0;
    int interruptions = 0;
    while (done < size) {
        ssize_t moved = 0;
        const int error = attempt({ kind, offset + done, size - done }, [&](std::size_t atMost) {
            moved = atMost == 0 ? 0 : transfer(done, std::min(size - done, atMost));
            return moved < 0 ? errno : 0;
        });
        if (error == EINTR && ++interruptions <= InterruptRetries)
            continue;
        if (error != 0)
            return error;
        if (moved == 0)
            return kind == FileCall::Kind::Read ? -1 : EIO;
        done += static_cast<std::size_t>(moved);
        interruptions = 0;
    }
    return 0;
}

std::error_code transferResult(int error)
{
    return error == -1 ? make_error_code(FileCondition::EndOfFile)
        : error != 0   ? systemError(error)
                       : std::error_code();
}

} // namespace

SystemFile::~SystemFile()
{
    release();
}

bool SystemFile::open(const std::filesystem::path& path, Access access, OpenFailure& failure)
{
    release();
    const auto refuse = [&](OpenFailure::Reason reason, int error, mode_t mode = 0) {
        failure = { reason, error ? systemError(error) : std::error_code(), typeOf(mode) };
        return false;
    };

    // Look before opening: opening a device or a pipe can block or have effects of its own.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refuse(OpenFailure::Reason::NotFound, 0);
        return refuse(OpenFailure::Reason::CannotOpen, error);
    }
    if (!S_ISREG(info.st_mode))
        return refuse(OpenFailure::Reason::NotRegularFile, 0, info.st_mode);

    // Never O_CREAT or O_TRUNC: the file is changed in place or not at all. O_NONBLOCK keeps a file that
    // was swapped for a pipe after the check above from blocking the open.
    const int flags = access == Access::Read ? O_RDONLY : O_RDWR;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return refuse(OpenFailure::Reason::NotFound, 0);
        return refuse(OpenFailure::Reason::CannotOpen, error);
    }
    m_handle = fd;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        release();
        return refuse(OpenFailure::Reason::CannotExamine, error);
    }
    if (!S_ISREG(info.st_mode)) {
        release();
        return refuse(OpenFailure::Reason::NotRegularFile, 0, info.st_mode);
    }
    m_opened = stampOf(info);
    return true;
}

std::error_code SystemFile::readAt(std::uint64_t offset, std::span<std::byte> bytes) const
{
    const int fd = static_cast<int>(m_handle);
    return transferResult(
        transferAll(FileCall::Kind::Read, offset, bytes.size(), [&](std::size_t done, std::size_t count) {
            return ::pread(fd, bytes.data() + done, count, static_cast<off_t>(offset + done));
        }));
}

std::error_code SystemFile::writeAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    const int fd = static_cast<int>(m_handle);
    return transferResult(
        transferAll(FileCall::Kind::Write, offset, bytes.size(), [&](std::size_t done, std::size_t count) {
            return ::pwrite(fd, bytes.data() + done, count, static_cast<off_t>(offset + done));
        }));
}

std::error_code SystemFile::flush()
{
    const int fd = static_cast<int>(m_handle);
    for (int interruptions = 0;;) {
        const int error
            = attempt({ FileCall::Kind::Flush }, [&](std::size_t) { return ::fsync(fd) != 0 ? errno : 0; });
        if (error != EINTR || ++interruptions > InterruptRetries)
            return error != 0 ? systemError(error) : std::error_code();
    }
}

std::error_code SystemFile::stamp(FileStamp& stamp) const
{
    const int fd = static_cast<int>(m_handle);
    struct stat info { };
    const int error = attempt(
        { FileCall::Kind::Stamp }, [&](std::size_t) { return ::fstat(fd, &info) != 0 ? errno : 0; });
    if (error != 0)
        return systemError(error);
    stamp = stampOf(info);
    return {};
}

std::error_code SystemFile::whereLeads(const std::filesystem::path& path, PathTarget& target) const
{
    struct stat info { };
    bool found = true;
    const int error = attempt({ FileCall::Kind::Lookup }, [&](std::size_t) {
        if (::stat(path.c_str(), &info) == 0)
            return 0;
        found = false;
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    });
    if (error != 0)
        return systemError(error);
    // An open file keeps its device and inode numbers, so no other file can have them meanwhile.
    target = !found ? PathTarget::NoFile
        : static_cast<std::uint64_t>(info.st_dev) == m_opened.device
            && static_cast<std::uint64_t>(info.st_ino) == m_opened.inode
        ? PathTarget::ThisFile
        : PathTarget::AnotherFile;
    return {};
}

std::error_code SystemFile::close()
{
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    FileFaultHook* hook = fileFaultHook();
    const FileCallVerdict verdict = hook ? hook->before({ FileCall::Kind::Close }) : FileCallVerdict {};
    // POSIX leaves the descriptor closed even when close reports EINTR, so it is never retried.
    const int error = ::close(fd) != 0 ? errno : 0;
    if (verdict.fail || verdict.failAfter)
        return verdict.fail ? verdict.fail : verdict.failAfter;
    return error != 0 && error != EINTR ? systemError(error) : std::error_code();
}

void SystemFile::release() noexcept
{
    // A close error here (NFS, for one, can report a late write error) says nothing about bytes that a
    // flush has already confirmed, and a file released on a failure path has its failure reported
    // already: the user could do nothing more with it.
    if (m_handle < 0)
        return;
    if (FileFaultHook* hook = fileFaultHook())
        hook->before({ FileCall::Kind::Close });
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

} // namespace tarkanis
