// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The system seam on Windows. Paths go to the wide (UTF-16) functions only, never through the ANSI code
// page, which cannot name every file.

#include "file_access.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <algorithm>
#include <string>
#include <system_error>
#include <windows.h>

namespace tarkanis {
namespace {

std::string reason(int error)
{
    std::string text = std::system_category().message(error);
    // FormatMessage ends its texts with a full stop and a line break; the messages add their own.
    while (!text.empty()
        && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

int lastError()
{
    return static_cast<int>(::GetLastError());
}

HANDLE handleOf(void* handle)
{
    return static_cast<HANDLE>(handle);
}

// 100-nanosecond ticks since 1601, as Windows counts file times, to seconds and nanoseconds since 1970.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    const auto ticks = static_cast<std::int64_t>(
        (std::uint64_t { info.ftLastWriteTime.dwHighDateTime } << 32) | info.ftLastWriteTime.dwLowDateTime);
    return { info.dwVolumeSerialNumber, (std::uint64_t { info.nFileIndexHigh } << 32) | info.nFileIndexLow,
        (std::uintmax_t { info.nFileSizeHigh } << 32) | info.nFileSizeLow,
        ticks / TicksPerSecond - SecondsFrom1601To1970, (ticks % TicksPerSecond) * 100 };
}

[[noreturn]] void failNotRegular(const std::filesystem::path& path, const char* kind)
{
    throw SaveStateError(SaveStateError::Kind::NotRegularFile, path,
        quotedPath(path) + " is " + kind + ", not a save-state file.");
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

bool meansNotFound(int error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
        || error == ERROR_BAD_NETPATH;
}

// One call moves at most this much, so that a count always fits the DWORD the calls take.
constexpr std::size_t LargestTransfer = 1u << 30;

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED where {};
    where.Offset = static_cast<DWORD>(offset & 0xFFFF'FFFFu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

} // namespace

std::string quotedPath(const std::filesystem::path& path)
{
    // UTF-8, as every message of the model is; path::string() would give the ANSI code page.
    const std::u8string name = path.u8string();
    std::string text = "\"";
    text.append(reinterpret_cast<const char*>(name.data()), name.size());
    text += '"';
    return text;
}

SaveStateFile::SaveStateFile(const std::filesystem::path& path, Mode mode)
    : m_path(path)
    , m_mode(mode)
{
    // Look before opening: a folder cannot be opened as a file, and the message should say what it is.
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        const int error = lastError();
        if (meansNotFound(error))
            failNotFound(path);
        failOpen(path, mode, error);
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        failNotRegular(path, "a folder");

    // OPEN_EXISTING, never a disposition that creates or truncates: the file is changed in place or not
    // at all. Others may go on reading, writing, renaming or deleting it, as on Linux; the stamp tells
    // when they did. Identification-level security keeps a named pipe's server from acting as us.
    const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle
        = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = lastError();
        if (meansNotFound(error))
            failNotFound(path);
        failOpen(path, mode, error);
    }
    m_handle = handle;

    // From here on the destructor no longer runs if we throw, so close by hand on every refusal.
    try {
        switch (::GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_PIPE:
            failNotRegular(path, "a named pipe");
        case FILE_TYPE_CHAR:
            failNotRegular(path, "a device");
        default:
            failNotRegular(path, "not a regular file");
        }
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(handle, &info))
            failSystemCall(SaveStateError::Kind::ReadFailed, "Reading", lastError());
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            failNotRegular(path, "a folder");
        m_opened = stampOf(info);
        if (m_opened.size < MinimumSaveStateSize)
            throw SaveStateError(SaveStateError::Kind::TooShort, path,
                "The file " + quotedPath(path) + " is " + std::to_string(m_opened.size)
                    + " bytes long, but a Tarkanis save state has at least "
                    + std::to_string(MinimumSaveStateSize) + " bytes.");
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
}

SaveStateFile::~SaveStateFile()
{
    if (m_handle)
        ::CloseHandle(handleOf(m_handle));
}

void SaveStateFile::fail(SaveStateError::Kind kind, const std::string& what) const
{
    throw SaveStateError(kind, m_path, what);
}

// The error number is taken as an argument, before building the message can change the last error.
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
    while (done < bytes.size()) {
        OVERLAPPED where = at(offset + done);
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, LargestTransfer));
        if (!::ReadFile(handleOf(m_handle), bytes.data() + done, wanted, &got, &where)) {
            const int error = lastError();
            return error == ERROR_HANDLE_EOF ? EndOfFile : error;
        }
        if (got == 0)
            return EndOfFile;
        done += got;
    }
    return 0;
}

int SaveStateFile::tryWriteAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED where = at(offset + done);
        DWORD put = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size() - done, LargestTransfer));
        if (!::WriteFile(handleOf(m_handle), bytes.data() + done, wanted, &put, &where))
            return lastError();
        if (put == 0)
            return ERROR_WRITE_FAULT;
        done += put;
    }
    return 0;
}

int SaveStateFile::trySync()
{
    return ::FlushFileBuffers(handleOf(m_handle)) ? 0 : lastError();
}

int SaveStateFile::tryStamp(FileStamp& stamp) const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(handleOf(m_handle), &info))
        return lastError();
    stamp = stampOf(info);
    return 0;
}

int SaveStateFile::tryTruncate(std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(handleOf(m_handle), FileEndOfFileInfo, &end, sizeof end)
        ? 0
        : lastError();
}

void SaveStateFile::close()
{
    const HANDLE handle = handleOf(m_handle);
    m_handle = nullptr;
    if (!::CloseHandle(handle))
        failSystemCall(
            m_mode == Mode::Read ? SaveStateError::Kind::ReadFailed : SaveStateError::Kind::WriteFailed,
            "Closing", lastError());
}

void SaveStateFile::closeAfterSync() noexcept
{
    // The flush has confirmed the bytes; a failing close cannot take them back.
    ::CloseHandle(handleOf(m_handle));
    m_handle = nullptr;
}

} // namespace tarkanis
