// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The system seam on Windows. Paths reach the system as UTF-16, through the wide functions only, never
// through the ANSI code page, which cannot name every file.

#include "file_access.h"
#include "file_system_calls.h"
#include "windows_names.h"

#include <algorithm>
#include <cstring>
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

// The file's identity: the volume's serial number and the file's id on it, the 128-bit id of FileIdInfo
// where the volume gives one (the 64-bit index of ReFS, Dev Drives among them, need not be unique) and
// the 64-bit index where it does not (FAT, systems before Windows 8). NTFS gives both alike.
void identityOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info, FileStamp& stamp)
{
    stamp.device = info.dwVolumeSerialNumber;
    FILE_ID_INFO id {};
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof stamp.inode);
        std::memcpy(&stamp.inode, id.FileId.Identifier, sizeof stamp.inode);
        std::memcpy(&stamp.inodeHigh, id.FileId.Identifier + sizeof stamp.inode, sizeof stamp.inodeHigh);
        return;
    }
    stamp.inode = (std::uint64_t { info.nFileIndexHigh } << 32) | info.nFileIndexLow;
    stamp.inodeHigh = 0;
}

// The file's identity, size, last write time and change time. The change time, like a POSIX ctime,
// moves with every write and with no tool that puts a last write time back (though, unlike a ctime,
// SetFileInformationByHandle can set it).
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
    FileStamp taken;
    identityOf(handle, info, taken);
    taken.size = (std::uintmax_t { info.nFileSizeHigh } << 32) | info.nFileSizeLow;
    taken.modifiedSeconds = modified / TicksPerSecond - SecondsFrom1601To1970;
    taken.modifiedNanoseconds = modified % TicksPerSecond * 100;
    taken.changedSeconds = changed / TicksPerSecond - SecondsFrom1601To1970;
    taken.changedNanoseconds = changed % TicksPerSecond * 100;
    stamp = taken;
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

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// "\\.\", "\\?\" and "\??\", with either separator: the prefixes of the system's own namespaces.
bool startsWithPrefix(std::wstring_view name, wchar_t mark)
{
    return name.size() >= 4 && isSeparator(name[0]) && isSeparator(name[3])
        && ((isSeparator(name[1]) && name[2] == mark)
            || (mark == L'?' && name[1] == L'?' && name[2] == L'?'));
}

// A share's path, "\\server\share\...", with the part after the two separators.
bool isShare(std::wstring_view name)
{
    return name.size() > 2 && isSeparator(name[0]) && isSeparator(name[1]) && name[2] != L'.'
        && name[2] != L'?';
}

// The share's own name in "server\share\...": PIPE is a server's named pipes.
bool isPipeShare(std::wstring_view serverAndShare)
{
    const std::size_t server = serverAndShare.find_first_of(L"\\/");
    return server != std::wstring_view::npos
        && upper(serverAndShare.substr(server + 1, 5)).starts_with(L"PIPE")
        && (serverAndShare.size() == server + 5 || isSeparator(serverAndShare[server + 5]));
}

} // namespace

namespace windows {

// What a name leads to when it names a device rather than a file: "\\.\pipe\name" and "\\.\COM1" in
// the device namespace; in the "\\?\" namespace anything but a drive's, a share's or a volume's path
// ("\\?\pipe\name", "\\?\GLOBALROOT\Device\...", "\\?\C:", the volume itself); a server's pipes
// (\\server\pipe\name); and the old device names (NUL, CON, COM1, "nul.txt", COM with a superscript
// digit ...) in any folder. Opening one connects to a pipe's server or takes a port, so they are
// refused by name, before anything is opened; `none` for any other name.
std::filesystem::file_type deviceTypeOf(const std::filesystem::path& path)
{
    using std::filesystem::file_type;
    const std::wstring_view name = path.native();
    const auto pipeOr = [](bool pipe) { return pipe ? file_type::fifo : file_type::character; };
    if (startsWithPrefix(name, L'.'))
        return pipeOr(upper(name.substr(4, 4)) == L"PIPE" && (name.size() == 8 || isSeparator(name[8])));
    if (startsWithPrefix(name, L'?')) {
        const std::wstring_view rest = name.substr(4);
        const std::wstring head = upper(rest.substr(0, 7));
        const bool drive
            = rest.size() >= 3 && std::iswalpha(rest[0]) && rest[1] == L':' && isSeparator(rest[2]);
        const bool share = head.starts_with(L"UNC") && rest.size() > 3 && isSeparator(rest[3]);
        const std::size_t close = rest.find(L'}');
        const bool volume = head == L"VOLUME{" && close != std::wstring_view::npos && close + 1 < rest.size()
            && isSeparator(rest[close + 1]);
        if (share && isPipeShare(rest.substr(4)))
            return file_type::fifo;
        if (!drive && !share && !volume)
            return pipeOr(head.starts_with(L"PIPE") && (rest.size() == 4 || isSeparator(rest[4])));
    } else if (isShare(name) && isPipeShare(name.substr(2))) {
        return file_type::fifo;
    }
    std::wstring stem = upper(path.filename().native());
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    static constexpr std::wstring_view Devices[]
        = { L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$" };
    // Windows takes the superscript digits one, two and three as port numbers too.
    const auto portDigit = [](wchar_t c) {
        return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
    };
    const bool numbered
        = stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && portDigit(stem[3]);
    if (numbered || std::find(std::begin(Devices), std::end(Devices), stem) != std::end(Devices))
        return file_type::character;
    return file_type::none;
}

// The name as the system's calls are given it. A path whose full form reaches MAX_PATH goes as
// "\\?\C:\..." ("\\?\UNC\server\share\..." for a share), which every Windows 10 and 11 takes up to
// 32,767 characters, whether or not long paths are enabled on the machine. That form skips the
// system's clean-up of a name, so it is made from the full path, which is that clean-up's result.
// Shorter names go as they are, and mean exactly what they always did.
std::wstring systemName(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    if (startsWithPrefix(name, L'?') || startsWithPrefix(name, L'.'))
        return name;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return name; // the system's own calls then say what is wrong with it
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.size() < MAX_PATH)
        return name;
    if (isShare(full))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace windows

using windows::deviceTypeOf;
using windows::systemName;

namespace {

// Opened for its attributes only, following links: no right that another program's sharing mode could
// refuse, a folder opens as well as a file, and nothing is read or written.
HANDLE openForAttributes(const std::wstring& name)
{
    return ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file's symbolic link that leads to a folder looks like a file until it is followed, and opening it
// as a file is then refused as access denied.
bool leadsToAFolder(const std::wstring& name)
{
    const HANDLE handle = openForAttributes(name);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool folder
        = ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(handle);
    return folder;
}

// One call moves at most this much, so that a count always fits the DWORD the calls take.
constexpr std::size_t LargestTransfer = 1u << 30;

// Each call at an offset of its own (the OVERLAPPED offset of a synchronous call), as pread and pwrite
// do, whatever the file pointer says.
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED overlapped {};
    overlapped.Offset = static_cast<DWORD>(offset & 0xFFFF'FFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

DWORD countOf(std::size_t size)
{
    return static_cast<DWORD>(std::min(size, LargestTransfer));
}

} // namespace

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
    const std::wstring name = systemName(path);
    // Look before opening: a folder cannot be opened as a file, and the refusal should say what it is.
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (!::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = ::GetLastError();
        if (meansNotFound(error))
            return refuse(OpenFailure::Reason::NotFound, {});
        return refuse(OpenFailure::Reason::CannotOpen, systemError(error));
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return refuse(OpenFailure::Reason::NotRegularFile, {}, file_type::directory);
    if (const std::error_code error = systemcall::beforeOpening())
        return refuse(OpenFailure::Reason::CannotOpen, error);

    // OPEN_EXISTING, never a disposition that creates or truncates: the file is changed in place or not
    // at all. Others may go on reading, writing, renaming and deleting it, as on POSIX systems; the
    // stamp shows when they did. Identification-level security keeps a named pipe's server, should the
    // name lead to one after all, from acting as this program.
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE handle
        = ::CreateFileW(name.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (meansNotFound(error))
            return refuse(OpenFailure::Reason::NotFound, {});
        if (error == ERROR_ACCESS_DENIED && leadsToAFolder(name))
            return refuse(OpenFailure::Reason::NotRegularFile, {}, file_type::directory);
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

// Windows interrupts no call with a signal, so nothing is tried again: a failed call is the failure.
const systemcall::Rules systemcall::rules { 0, 0, ERROR_WRITE_FAULT };

systemcall::Moved systemcall::readSome(std::intptr_t file, std::uint64_t offset, std::span<std::byte> bytes)
{
    DWORD moved = 0;
    OVERLAPPED where = at(offset);
    if (::ReadFile(handleOf(file), bytes.data(), countOf(bytes.size()), &moved, &where))
        return { moved, {} };
    const DWORD failure = ::GetLastError();
    // A read from the end on is not an error of the system's, only a file shorter than asked.
    return { 0, failure == ERROR_HANDLE_EOF ? std::error_code() : systemError(failure) };
}

systemcall::Moved systemcall::writeSome(
    std::intptr_t file, std::uint64_t offset, std::span<const std::byte> bytes)
{
    DWORD moved = 0;
    OVERLAPPED where = at(offset);
    if (::WriteFile(handleOf(file), bytes.data(), countOf(bytes.size()), &moved, &where))
        return { moved, {} };
    return { 0, lastError() };
}

std::error_code systemcall::flush(std::intptr_t file)
{
    const HANDLE handle = handleOf(file);
    if (!::FlushFileBuffers(handle))
        return lastError();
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

std::error_code systemcall::stamp(std::intptr_t file, FileStamp& stamp)
{
    return stampOf(handleOf(file), stamp);
}

std::error_code systemcall::whereLeads(
    std::intptr_t file, const FileStamp& opened, const std::filesystem::path& path, PathTarget& target)
{
    // A file deleted while it is open keeps its name until its last handle closes, and opening the
    // name meanwhile fails as access denied: the file itself says that it is on its way out.
    FILE_STANDARD_INFO standard {};
    if (!::GetFileInformationByHandleEx(handleOf(file), FileStandardInfo, &standard, sizeof standard))
        return lastError();
    if (standard.DeletePending) {
        target = PathTarget::NoFile;
        return {};
    }
    const HANDLE named = openForAttributes(systemName(path));
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (!meansNotFound(error))
            return systemError(error);
        target = PathTarget::NoFile;
        return {};
    }
    FileStamp found;
    const std::error_code error = stampOf(named, found);
    ::CloseHandle(named);
    if (!error)
        target = found.sameFileAs(opened) ? PathTarget::ThisFile : PathTarget::AnotherFile;
    return error;
}

std::error_code systemcall::close(std::intptr_t file)
{
    return ::CloseHandle(handleOf(file)) ? std::error_code() : lastError();
}

} // namespace tarkanis
