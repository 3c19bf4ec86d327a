// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarkanis {
namespace {

// Enough for any burst of signals a program meets in practice; a signal that arrives without end (a
// misbehaving timer) must still let the call fail rather than spin.
constexpr int InterruptRetries = 100;

std::string reason(int error)
{
    return std::system_category().message(error);
}

FileStamp stampOf(const struct stat& info)
{
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uintmax_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec) };
}

const char* kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

[[noreturn]] void failNotRegular(const std::filesystem::path& path, mode_t mode)
{
    throw SaveStateError(SaveStateError::Kind::NotRegularFile, path,
        quotedPath(path) + " is " + kindOfFile(mode) + ", not a save-state file.");
}

[[noreturn]] void failNotFound(const std::filesystem::path& path)
{
    throw SaveStateError(
        SaveStateError::Kind::NotFound, path, "The file " + quotedPath(path) + " does not exist.");
}

[[noreturn]] void failOpen(const std::filesystem::path& path, SaveStateFile::Mode mode, int error)
{
    const bool reading = mode == SaveStateFile::Mode::Read;
    throw SaveStateError(
        reading ? SaveStateError::Kind::CannotOpenForReading : SaveStateError::Kind::CannotOpenForWriting,
        path,
        "The file " + quotedPath(path) + " cannot be opened for " + (reading ? "reading" : "writing") + ": "
            + reason(error) + ".");
}

} // namespace

std::string quotedPath(const std::filesystem::path& path)
{
    // Appended piece by piece: g++ 12 at -O3 gives a false -Wrestrict warning for "\"" + std::string.
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

SaveStateFile::SaveStateFile(const std::filesystem::path& path, Mode mode)
    : m_path(path)
    , m_mode(mode)
{
    // Look before opening: opening a device or a pipe can block or have effects of its own.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            failNotFound(path);
        failOpen(path, mode, error);
    }
    if (!S_ISREG(info.st_mode))
        failNotRegular(path, info.st_mode);

    // Never O_CREAT or O_TRUNC: the file is changed in place or not at all. O_NONBLOCK keeps a file that
    // was swapped for a pipe after the check above from blocking the open.
    const int access = mode == Mode::Read ? O_RDONLY : O_RDWR;
    m_fd = ::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            failNotFound(path);
        failOpen(path, mode, error);
    }

    // From here on the destructor no longer runs if we throw, so close by hand on every refusal.
    try {
        if (::fstat(m_fd, &info) != 0)
            failSystemCall(SaveStateError::Kind::ReadFailed, "Reading", errno);
        if (!S_ISREG(info.st_mode))
            failNotRegular(path, info.st_mode);
        const auto size = static_cast<std::uintmax_t>(info.st_size);
        if (size < MinimumSaveStateSize)
            throw SaveStateError(SaveStateError::Kind::TooShort, path,
                "The file " + quotedPath(path) + " is " + std::to_string(size)
                    + " bytes long, but a Tarkanis save state has at least "
                    + std::to_string(MinimumSaveStateSize) + " bytes.");
        m_opened = stampOf(info);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

SaveStateFile::~SaveStateFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SaveStateFile::fail(SaveStateError::Kind kind, const std::string& what) const
{
    throw SaveStateError(kind, m_path, what);
}

// The error number is taken as an argument, before building the message can change errno.
void SaveStateFile::failSystemCall(SaveStateError::Kind kind, const char* action, int error) const
{
    fail(kind, std::string(action) + " the file " + quotedPath(m_path) + " failed: " + reason(error) + ".");
}

void SaveStateFile::readAt(std::uint64_t offset, std::span<std::byte> bytes) const
{
    const int error = tryReadAt(offset, bytes);
    if (error == EndOfFile)
        fail(SaveStateError::Kind::ReadFailed,
            "The file " + quotedPath(m_path)
                + " ended early while it was read; it may have been shortened meanwhile.");
    if (error != 0)
        failSystemCall(SaveStateError::Kind::ReadFailed, "Reading", error);
}

int SaveStateFile::tryReadAt(std::uint64_t offset, std::span<std::byte> bytes) const
{
    std::size_t done = 0;
    int interruptions = 0;
    while (done < bytes.size()) {
        const ssize_t got
            = ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR && ++interruptions <= InterruptRetries)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EndOfFile;
        done += static_cast<std::size_t>(got);
        interruptions = 0;
    }
    return 0;
}

int SaveStateFile::tryWriteAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    std::size_t done = 0;
    int interruptions = 0;
    while (done < bytes.size()) {
        const ssize_t put
            = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR && ++interruptions <= InterruptRetries)
            continue;
        if (put < 0)
            return errno;
        if (put == 0)
            return EIO;
        done += static_cast<std::size_t>(put);
        interruptions = 0;
    }
    return 0;
}

int SaveStateFile::trySync()
{
    for (int interruptions = 0; ::fsync(m_fd) != 0;) {
        if (errno != EINTR || ++interruptions > InterruptRetries)
            return errno;
    }
    return 0;
}

int SaveStateFile::tryStamp(FileStamp& stamp) const
{
    struct stat info { };
    if (::fstat(m_fd, &info) != 0)
        return errno;
    stamp = stampOf(info);
    return 0;
}

int SaveStateFile::tryTruncate(std::uint64_t size)
{
    for (int interruptions = 0; ::ftruncate(m_fd, static_cast<off_t>(size)) != 0;) {
        if (errno != EINTR || ++interruptions > InterruptRetries)
            return errno;
    }
    return 0;
}

void SaveStateFile::close()
{
    const int fd = m_fd;
    m_fd = -1;
    // POSIX leaves the descriptor closed even when close reports EINTR, so it is never retried.
    if (::close(fd) != 0 && errno != EINTR)
        failSystemCall(
            m_mode == Mode::Read ? SaveStateError::Kind::ReadFailed : SaveStateError::Kind::WriteFailed,
            "Closing", errno);
}

void SaveStateFile::closeAfterSync() noexcept
{
    // A close error here (NFS, for one, can report a late write error) says nothing about bytes that
    // fsync has already confirmed, so the save stands and the error is not shown: the user could do
    // nothing with it.
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tarkanis
