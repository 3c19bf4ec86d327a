// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "file_access.h"
#include "file_system_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarkanis {
namespace {

std::error_code systemError(int error)
{
    return { error, std::system_category() };
}

// What a pread or a pwrite returned, with errno when it failed.
systemcall::Moved movedBy(ssize_t result)
{
    if (result < 0)
        return { 0, systemError(errno) };
    return { static_cast<std::size_t>(result), {} };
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

} // namespace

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
    if (const std::error_code error = systemcall::beforeOpening())
        return refuse(OpenFailure::Reason::CannotOpen, error.value());

    // Never O_CREAT or O_TRUNC: the file is changed in place or not at all. O_NONBLOCK keeps a file that
    // was swapped for a pipe after the check above from blocking the open.
    const int flags = access == Access::Read ? O_RDONLY : O_RDWR;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return refuse(OpenFailure::Reason::NotFound, 0);
        // A name swapped after the look above for what cannot be opened (a socket refuses with ENXIO) is
        // refused as what it is now, not with the opening's bare error.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return refuse(OpenFailure::Reason::NotRegularFile, 0, info.st_mode);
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

// A call that a signal interrupted before it moved anything fails with EINTR and is tried again, up to
// 100 times in a row: more than any burst of signals a program meets in practice.
const systemcall::Rules systemcall::rules { EINTR, 100, EIO };

systemcall::Moved systemcall::readSome(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes)
{
    return movedBy(::pread(static_cast<int>(file), bytes.data(), bytes.size(), static_cast<off_t>(offset)));
}

systemcall::Moved systemcall::writeSome(
    std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes)
{
    return movedBy(::pwrite(static_cast<int>(file), bytes.data(), bytes.size(), static_cast<off_t>(offset)));
}

std::error_code systemcall::flush(std::intptr_t file)
{
    return ::fsync(static_cast<int>(file)) != 0 ? systemError(errno) : std::error_code();
}

std::error_code systemcall::stamp(std::intptr_t file, FileStamp& stamp)
{
    struct stat info { };
    if (::fstat(static_cast<int>(file), &info) != 0)
        return systemError(errno);
    stamp = stampOf(info);
    return {};
}

std::error_code systemcall::whereLeads(
    std::intptr_t, const FileStamp& opened, const std::filesystem::path& path, PathTarget& target)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return systemError(errno);
        target = PathTarget::NoFile;
        return {};
    }
    // An open file keeps its device and inode numbers, so no other file can have them meanwhile.
    target = stampOf(info).sameFileAs(opened) ? PathTarget::ThisFile : PathTarget::AnotherFile;
    return {};
}

std::error_code systemcall::close(std::intptr_t file)
{
    // POSIX leaves the descriptor closed even when close reports EINTR, so it is never retried, and
    // nothing was lost.
    if (::close(static_cast<int>(file)) != 0 && errno != EINTR)
        return systemError(errno);
    return {};
}

} // namespace tarkanis
