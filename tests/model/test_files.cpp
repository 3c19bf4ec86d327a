// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <random>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace tarkanis::test {

#ifdef _WIN32
namespace {

// Reads the calling thread's last error code, so call it straight after the failed API call,
// before another call can replace that code.
[[noreturn]] void failSystemCall(const char* call)
{
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), call);
}

// A handle that only reads or sets a file's attributes and times, closed when it goes away.
class AttributesHandle {
public:
    // Sharing is granted for reading, writing and deletion, so an open handle does not stop others
    // from using the file. FILE_FLAG_BACKUP_SEMANTICS lets the path name a directory as well,
    // which CreateFileW otherwise refuses to open.
    AttributesHandle(const std::filesystem::path& path, DWORD access)
        : m_handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {
        // Throwing here means the destructor never runs, so CloseHandle is not given an invalid
        // handle.
        if (m_handle == INVALID_HANDLE_VALUE)
            failSystemCall("CreateFileW");
    }
    ~AttributesHandle() { ::CloseHandle(m_handle); }
    // The object owns its handle; a copy would close the same handle a second time.
    AttributesHandle(const AttributesHandle&) = delete;
    AttributesHandle& operator=(const AttributesHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// 100-nanosecond ticks since 1601, as Windows counts file times.
constexpr std::int64_t TicksPerSecond = 10'000'000;
// Subtracted to turn Windows seconds into seconds since 1970, and added for the way back.
constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

} // namespace

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate
            = std::filesystem::temp_directory_path() / ("tarkanis-test-" + std::to_string(random()));
        // create_directory returns false when the directory already exists, so a taken name leads
        // to another attempt and an existing directory is never adopted. Other failures throw from
        // here at once.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("no fresh temporary directory could be made");
}
#else
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarkanis-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters and creates the directory in the same
    // step, so the pattern has to be a writable string and holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}
#endif

TempDir::~TempDir()
{
    // A test may have taken permissions away; give them back so that everything can be removed.
    std::error_code error;
    // Both calls report through the error code, because an exception leaving a destructor would
    // end the test program. A failed removal therefore goes unnoticed.
    std::filesystem::permissions(
        m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

// Gives the value's low byte first, and a second byte only for a width of 2. For example 300 is
// 0x012C and becomes 2C 01 at width 2, but just 2C at width 1. Higher bits are dropped.
Bytes encoded(const FieldPlace& place, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    Bytes bytes { static_cast<std::uint8_t>(bits & 0xFFu) };
    if (place.width == 2)
        bytes.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFFu));
    return bytes;
}

// Overwrites in place and never grows the file, so offset plus the number of bytes must stay
// within its size.
void put(Bytes& file, std::uint32_t offset, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
}

// The file is taken by value: the caller's bytes stay as they were and the patched copy is
// returned. Bytes outside the expected field places are kept.
Bytes withFields(Bytes file, const SaveStateValues& values)
{
    for (const FieldPlace& place : ExpectedFieldPlaces)
        put(file, place.offset, encoded(place, fieldValue(values, place.field)));
    return file;
}

// The same seed always gives the same bytes, and a shorter result is a prefix of a longer one.
// Unsigned arithmetic wraps at 32 bits, which the generator relies on.
Bytes patternBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after very few
        // steps. With seed 0 the first state is 87628868, which gives the byte 5.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only at this point.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Returns what was written, so that a test can compare the file with it later.
Bytes makeFile(const std::filesystem::path& path, std::size_t size, std::uint32_t seed)
{
    Bytes bytes = patternBytes(size, seed);
    writeFile(path, bytes);
    return bytes;
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators take every byte as it is, without skipping white space. An empty
    // file gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quoted(const std::filesystem::path& path)
{
    // UTF-8, as the messages are: on Windows path::string() would give the ANSI code page.
    const std::u8string name = path.u8string();
    std::string text = "\"";
    text.append(reinterpret_cast<const char*>(name.data()), name.size());
    text += '"';
    return text;
}

Bytes bytesAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    Bytes bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // One check covers all the steps: a failed open or seek makes the read fail too, and so does a
    // file that ends before count bytes were read.
    if (!in)
        throw std::runtime_error("cannot read " + std::to_string(count) + " bytes of " + path.string());
    return bytes;
}

::testing::AssertionResult sameBytes(
    std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual)
{
    const std::size_t common = std::min(expected.size(), actual.size());
    std::size_t offset = 0;
    while (offset < common && expected[offset] == actual[offset])
        ++offset;
    // Reaching the end of the common part is not enough. With 1 2 3 expected and 1 2 received,
    // offset stops at 2 without a mismatch, yet the sizes differ; the message then gives only the
    // sizes.
    if (offset == common && expected.size() == actual.size())
        return ::testing::AssertionSuccess();

    std::ostringstream out;
    out << "expected " << expected.size() << " bytes, got " << actual.size();
    // The sizes are printed before std::hex, which stays in force. The width applies to one value
    // only and is set again, and the conversion to int prints a number instead of a character.
    if (offset < common)
        out << "; first difference at offset " << offset << ": expected 0x" << std::hex << std::setw(2)
            << std::setfill('0') << int { expected[offset] } << ", got 0x" << std::setw(2)
            << int { actual[offset] };
    return ::testing::AssertionFailure() << out.str();
}

#ifdef _WIN32
FileStamp statStamp(const std::filesystem::path& path)
{
    const AttributesHandle file(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file.get(), &info))
        failSystemCall("GetFileInformationByHandle");
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic))
        failSystemCall("GetFileInformationByHandleEx");
    // The high half is widened to 64 bits before the shift, which would otherwise push it out of a
    // 32-bit type.
    const auto modified = static_cast<std::int64_t>(
        (std::uint64_t { info.ftLastWriteTime.dwHighDateTime } << 32) | info.ftLastWriteTime.dwLowDateTime);
    const std::int64_t changed = basic.ChangeTime.QuadPart;
    // The 128-bit file id where the volume gives one, the 64-bit index where it does not.
    std::uint64_t id[2] { (std::uint64_t { info.nFileIndexHigh } << 32) | info.nFileIndexLow, 0 };
    // On success the copy replaces both halves of the id; on failure the index and the zero set
    // above remain.
    if (FILE_ID_INFO idInfo {};
        ::GetFileInformationByHandleEx(file.get(), FileIdInfo, &idInfo, sizeof idInfo))
        std::memcpy(id, idInfo.FileId.Identifier, sizeof id);
    // Ticks are split into whole seconds and a rest in nanoseconds: 116444736015000000 ticks give
    // second 1 and 500000000 nanoseconds. Half a second before 1970 gives second -1 with the same
    // rest.
    return { info.dwVolumeSerialNumber, id[0], id[1],
        (std::uintmax_t { info.nFileSizeHigh } << 32) | info.nFileSizeLow,
        modified / TicksPerSecond - SecondsFrom1601To1970, modified % TicksPerSecond * 100,
        changed / TicksPerSecond - SecondsFrom1601To1970, changed % TicksPerSecond * 100 };
}

void setModified(const std::filesystem::path& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    const AttributesHandle file(path, FILE_WRITE_ATTRIBUTES);
    // Precision ends at 100 nanoseconds: 150 nanoseconds become one tick, which statStamp can only
    // report as 100.
    const auto ticks
        = static_cast<std::uint64_t>((seconds + SecondsFrom1601To1970) * TicksPerSecond + nanoseconds / 100);
    const FILETIME written { static_cast<DWORD>(ticks & 0xFFFF'FFFFu), static_cast<DWORD>(ticks >> 32) };
    // The null pointers leave the creation and access times alone.
    if (!::SetFileTime(file.get(), nullptr, nullptr, &written))
        failSystemCall("SetFileTime");
}
#else
FileStamp statStamp(const std::filesystem::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "stat");
    // The inode number fits in the first half of the id, so the second is zero.
    return { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), 0,
        static_cast<std::uintmax_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::int64_t>(info.st_ctim.tv_sec),
        static_cast<std::int64_t>(info.st_ctim.tv_nsec) };
}

void setModified(const std::filesystem::path& path, std::int64_t seconds, std::int64_t nanoseconds)
{
    // UTIME_OMIT keeps the access time, so only the modification time is set.
    const timespec times[2]
        = { { 0, UTIME_OMIT }, { static_cast<time_t>(seconds), static_cast<long>(nanoseconds) } };
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat");
}
#endif

// Returns once a new change in the same directory would get a later change time than the file has
// now, so that a following change can be told apart by its stamp.
void waitForALaterChangeTime(const std::filesystem::path& file)
{
    const auto changeTime = [](const std::filesystem::path& path) {
        const FileStamp stamp = statStamp(path);
        // Pairs compare by seconds first and by nanoseconds only when those are equal.
        return std::pair(stamp.changedSeconds, stamp.changedNanoseconds);
    };
    const auto now = changeTime(file);
    // A probe beside the file, changed until the clock gives it a later time.
    const std::filesystem::path probe = file.parent_path() / "change-time-probe";
    writeFile(probe, {});
    // The steady clock keeps the limit at 5 seconds even if the system time is adjusted meanwhile.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // An equal time still counts as not moved on, since timestamps can be coarser than the pause
    // between rounds.
    for (bool executable = true; changeTime(probe) <= now; executable = !executable) {
        if (std::chrono::steady_clock::now() > giveUp)
            throw std::runtime_error("the change time did not move on in 5 seconds");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Alternating between two different modes makes each round a real change of the probe's
        // metadata, which renews its change time.
        std::filesystem::permissions(probe,
            executable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read,
            std::filesystem::perm_options::replace);
    }
    std::filesystem::remove(probe);
}

} // namespace tarkanis::test
