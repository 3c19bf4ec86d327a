// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The system seam on Windows. Paths reach the system as UTF-16, through the wide functions only, never
// through the ANSI code page, which cannot name every file. Windows does not interrupt a call with a
// signal, so nothing here is tried again: a failed call is the failure.

#include "file_access.h"
#include "file_fault_hook.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <windows.h>

namespace tarkanis {
namespace {

std::error_code systemError(DWORD error)
{
    return { static_cast<int>(error), std::system_category() };
}

std::error_code lastError()
{
    return systemError(::GetLastError());
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// 100-nanosecond ticks since 1601, as Windows counts file times.
constexpr std::int64_t TicksPerSecond = 10'000'000;
constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

std::int64_t ticksOf(const FILETIME& time)
{
    return static_cast<std::int64_t>((std::uint64_t { time.dwHighDateTime } << 32) | time.dwLowDateTime);
}

// The file's identity (volume serial number and file index), size, last write time and change time.
// The change time, like a POSIX ctime, moves with every write and with no tool that puts a last write
// time back.
std::error_code stampOf(HANDLE handle, FileStamp& stamp, DWORD* attributes = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info {};
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandle(handle, &info)
        || !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return lastError();
    if (attributes)
        *attributes = info.dwFileAttributes;
    const std::int64_t modified = ticksOf(info.ftLastWriteTime);
    const std::int64_t changed = basic.ChangeTime.QuadPart;
    stamp = { info.dwVolumeSerialNumber, (std::uint64_t { info.nFileIndexHigh } << 32) | info.nFileIndexLow,
        (std::uintmax_t { info.nFileSizeHigh } << 32) | info.nFileSizeLow,
        modified / TicksPerSecond - SecondsFrom1601To1970, modified % TicksPerSecond * 100,
        changed / TicksPerSecond - SecondsFrom1601To1970, changed % TicksPerSecond * 100 };
    return {};
}

// The name leads to no file: nothing there, a folder on the way missing or a file (ERROR_DIRECTORY, as
// ENOTDIR on POSIX systems), a name Windows cannot hold, a share that is not there.
bool meansNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
        || error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

std::wstring upper(std::wstring_view text)
{
    std::wstring result(text);
    std::transform(result.begin(), result.end(), result.begin(),
        [](wchar_t c) { return static_cast<wchar_t>(::towupper(c)); });
    return result;
}

// What a name leads to when it names a device rather than a file: "\\.\pipe\name" and "\\.\COM1" in
// the device namespace, and the old device names (NUL, CON, COM1, "nul.txt" ...) in any folder.
// Opening one connects to a pipe's server or takes a port, so they are refused by name, before anything
// is opened; `none` for any other name.
std::filesystem::file_type deviceTypeOf(const std::filesystem::path& path)
{
    using std::filesystem::file_type;
    const std::wstring_view name = path.native();
    if (name.size() >= 4 && (name.substr(0, 4) == L"\\\\.\\" || name.substr(0, 4) == L"//./")) {
        const std::wstring kind = upper(name.substr(4, 5));
        return kind == L"PIPE\\" || kind == L"PIPE/" ? file_type::fifo : file_type::character;
    }
    std::wstring stem = upper(path.filename().native());
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    static constexpr std::wstring_view Devices[]
        = { L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$" };
    const bool numbered = stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"))
        && stem[3] >= L'1' && stem[3] <= L'9';
    if (numbered || std::find(std::begin(Devices), std::end(Devices), stem) != std::end(Devices))
        return file_type::character;
    return file_type::none;
}

// One attempt of a call, through the test's hook when one is set: its error, or none.
template <typename Call> std::error_code attempt(FileCall call, Call&& system)
{
    if (FileFaultHook* hook = fileFaultHook()) {
        const FileCallVerdict verdict = hook->before(call);
        if (verdict.fail)
            return verdict.fail;
        const std::error_code error = system(verdict.atMost);
        hook->after(call);
        return verdict.failAfter ? verdict.failAfter : error;
    }
    return system(call.size);
}

// One call moves at most this much, so that a count always fits the DWORD the calls take.
constexpr std::size_t LargestTransfer = 1u << 30;

// Reads or writes all of `size` bytes from `offset` on, each call at an offset of its own (the
// OVERLAPPED offset of a synchronous call), as pread and pwrite do, whatever the file pointer says.
template <typename Transfer>
std::error_code transferAll(FileCall::Kind kind, std::uint64_t offset, std::size_t size, Transfer&& transfer)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD moved = 0;
        const std::error_code error = attempt({ kind, offset + done, size - done }, [&](std::size_t atMost) {
            const auto count = static_cast<DWORD>(std::min({ size - done, atMost, LargestTransfer }));
            if (count == 0)
                return std::error_code();
            OVERLAPPED at {};
            at.Offset = static_cast<DWORD>((offset + done) & 0xFFFF'FFFFu);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            if (transfer(done, count, moved, at))
                return std::error_code();
            const DWORD failure = ::GetLastError();
            // A read from the end on is not an error of the system's, only a file shorter than asked.
            return kind == FileCall::Kind::Read && failure == ERROR_HANDLE_EOF ? std::error_code()
                                                                               : systemError(failure);
        });
        if (error)
            return error;
        if (moved == 0)
            return kind == FileCall::Kind::Read ? make_error_code(FileCondition::EndOfFile)
                                                : systemError(ERROR_WRITE_FAULT);
        done += moved;
    }
    return {};
}

} // namespace

SystemFile::~SystemFile()
{
    release();
}

bool SystemFile::open(const std::filesystem::path& path, Access access, OpenFailure& failure)
{
    release();
    using std::filesystem::file_type;
    const auto refuse
        = [&](OpenFailure::Reason reason, std::error_code error, file_type type = file_type::unknown) {
              failure = { reason, error, type };
              return false;
          };

    if (const file_type device = deviceTypeOf(path); device != file_type::none)
        return refuse(OpenFailure::Reason::NotRegularFile, {}, device);
    // Look before opening: a folder cannot be opened as a file, and the refusal should say what it is.
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = ::GetLastError();
        if (meansNotFound(error))
            return refuse(OpenFailure::Reason::NotFound, {});
        return refuse(OpenFailure::Reason::CannotOpen, systemError(error));
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return refuse(OpenFailure::Reason::NotRegularFile, {}, file_type::directory);

    // OPEN_EXISTING, never a disposition that creates or truncates: the file is changed in place or not
    // at all. Others may go on reading, writing, renaming and deleting it, as on POSIX systems; the
    // stamp shows when they did. Identification-level security keeps a named pipe's server, should the
    // name lead to one after all, from acting as this program.
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle
        = ::CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (meansNotFound(error))
            return refuse(OpenFailure::Reason::NotFound, {});
        return refuse(OpenFailure::Reason::CannotOpen, systemError(error));
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);

    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        const std::error_code error = type == FILE_TYPE_UNKNOWN ? lastError() : std::error_code();
        release();
        if (error)
            return refuse(OpenFailure::Reason::CannotExamine, error);
        return refuse(OpenFailure::Reason::NotRegularFile, {},
            type == FILE_TYPE_PIPE       ? file_type::fifo
                : type == FILE_TYPE_CHAR ? file_type::character
                                         : file_type::unknown);
    }
    FileStamp opened;
    DWORD openedAttributes = 0;
    if (const std::error_code error = stampOf(handle, opened, &openedAttributes)) {
        release();
        return refuse(OpenFailure::Reason::CannotExamine, error);
    }
    if (openedAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        release();
        return refuse(OpenFailure::Reason::NotRegularFile, {}, file_type::directory);
    }
    m_opened = opened;
    return true;
}

std::error_code SystemFile::readAt(std::uint64_t offset, std::span<std::byte> bytes) const
{
    const HANDLE handle = handleOf(m_handle);
    return transferAll(FileCall::Kind::Read, offset, bytes.size(),
        [&](std::size_t done, DWORD count, DWORD& moved, OVERLAPPED& at) {
            return ::ReadFile(handle, bytes.data() + done, count, &moved, &at) != 0;
        });
}

std::error_code SystemFile::writeAt(std::uint64_t offset, std::span<const std::byte> bytes)
{
    const HANDLE handle = handleOf(m_handle);
    return transferAll(FileCall::Kind::Write, offset, bytes.size(),
        [&](std::size_t done, DWORD count, DWORD& moved, OVERLAPPED& at) {
            return ::WriteFile(handle, bytes.data() + done, count, &moved, &at) != 0;
        });
}

std::error_code SystemFile::flush()
{
    const HANDLE handle = handleOf(m_handle);
    const std::error_code error = attempt({ FileCall::Kind::Flush },
        [&](std::size_t) { return ::FlushFileBuffers(handle) ? std::error_code() : lastError(); });
    if (error)
        return error;
    // NTFS may set the times of a written file once more when its handle is closed, which would make
    // the stamp taken after this flush disagree with the file the next time it is opened. Times set
    // explicitly on a handle are kept at close, so the ones the writes gave are set again as they are.
    // Should that fail, a later save only asks once too often whether to write over a change.
    FILE_BASIC_INFO times {};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        FILE_BASIC_INFO pinned {};
        pinned.LastWriteTime = times.LastWriteTime;
        pinned.ChangeTime = times.ChangeTime;
        ::SetFileInformationByHandle(handle, FileBasicInfo, &pinned, sizeof pinned);
    }
    return {};
}

std::error_code SystemFile::stamp(FileStamp& stamp) const
{
    const HANDLE handle = handleOf(m_handle);
    FileStamp taken;
    const std::error_code error
        = attempt({ FileCall::Kind::Stamp }, [&](std::size_t) { return stampOf(handle, taken); });
    if (!error)
        stamp = taken;
    return error;
}

std::error_code SystemFile::whereLeads(const std::filesystem::path& path, PathTarget& target) const
{
    const HANDLE handle = handleOf(m_handle);
    return attempt({ FileCall::Kind::Lookup }, [&](std::size_t) {
        // A file deleted while it is open keeps its name until its last handle closes, and opening the
        // name meanwhile fails as access denied: the file itself says that it is on its way out.
        FILE_STANDARD_INFO standard {};
        if (!::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
            return lastError();
        if (standard.DeletePending) {
            target = PathTarget::NoFile;
            return std::error_code();
        }
        // Attributes only: no right that a sharing mode could refuse, and a folder opens as well.
        const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (named == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (!meansNotFound(error))
                return systemError(error);
            target = PathTarget::NoFile;
            return std::error_code();
        }
        FileStamp found;
        const std::error_code error = stampOf(named, found);
        ::CloseHandle(named);
        if (!error)
            target = found.sameFileAs(m_opened) ? PathTarget::ThisFile : PathTarget::AnotherFile;
        return error;
    });
}

std::error_code SystemFile::close()
{
    const HANDLE handle = handleOf(m_handle);
    m_handle = -1;
    FileFaultHook* hook = fileFaultHook();
    const FileCallVerdict verdict = hook ? hook->before({ FileCall::Kind::Close }) : FileCallVerdict {};
    const std::error_code error = ::CloseHandle(handle) ? std::error_code() : lastError();
    return verdict.fail ? verdict.fail : verdict.failAfter ? verdict.failAfter : error;
}

void SystemFile::release() noexcept
{
    // A file released on a failure path has its failure reported already, and one released after a
    // confirmed flush has its bytes on the disk: a failing close changes nothing for the user.
    if (m_handle == -1)
        return;
    if (FileFaultHook* hook = fileFaultHook())
        hook->before({ FileCall::Kind::Close });
    ::CloseHandle(handleOf(m_handle));
    m_handle = -1;
}

} // namespace tarkanis
