// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How a path is named to Windows: the rules that wine does not apply (it opens a plain path of any
// length, and has no administrative shares to reach a long share path through), checked on the names.

#include "windows_names.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tarkanis::windows {
namespace {

namespace fs = std::filesystem;

struct SystemNameCase {
    std::string name;
    std::wstring path; // absolute, so that its full form is itself
    std::wstring expected;

    friend void PrintTo(const SystemNameCase& c, std::ostream* out) { *out << c.name; }
};

class SystemName : public ::testing::TestWithParam<SystemNameCase> { };

TEST_P(SystemName, IsThePlainFormBelowMaxPathAndTheLongFormFromIt)
{
    EXPECT_EQ(systemName(fs::path(GetParam().path)), GetParam().expected);
}

// MAX_PATH is 260 and counts the terminating zero: 259 characters are the longest plain path.
const std::wstring Drive259 = L"C:\\" + std::wstring(252, L'n') + L".zst";
const std::wstring Drive260 = L"C:\\" + std::wstring(253, L'n') + L".zst";
const std::wstring ShareShort = L"\\\\server\\share\\state.zst";
const std::wstring ShareLong = L"\\\\server\\share\\" + std::wstring(300, L'n') + L".zst";

INSTANTIATE_TEST_SUITE_P(Cases, SystemName,
    ::testing::Values(SystemNameCase { "OnADriveOf259Characters", Drive259, Drive259 },
        SystemNameCase { "OnADriveOf260Characters", Drive260, L"\\\\?\\" + Drive260 },
        SystemNameCase { "OfAShortShare", ShareShort, ShareShort },
        SystemNameCase { "OfAShareBeyondMaxPath", ShareLong, L"\\\\?\\UNC\\" + ShareLong.substr(2) },
        SystemNameCase { "AlreadyInTheLongForm", L"\\\\?\\C:\\state.zst", L"\\\\?\\C:\\state.zst" }),
    [](const auto& param) { return param.param.name; });

struct DeviceNameCase {
    std::string name;
    std::wstring fileName;
    fs::file_type expected;

    friend void PrintTo(const DeviceNameCase& c, std::ostream* out) { *out << c.name; }
};

class DeviceName : public ::testing::TestWithParam<DeviceNameCase> { };

// The old device names are devices in any folder, with any extension; names that only begin like them
// are ordinary files.
TEST_P(DeviceName, IsADeviceOnlyWhereWindowsTakesItForOne)
{
    EXPECT_EQ(deviceTypeOf(fs::path(L"C:\\saves") / GetParam().fileName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceName,
    ::testing::Values(DeviceNameCase { "PortOne", L"COM1.zst", fs::file_type::character },
        DeviceNameCase { "PrinterPortNineInLowerCase", L"lpt9", fs::file_type::character },
        DeviceNameCase { "ConsoleWithBlanksBeforeTheExtension", L"CON  .txt", fs::file_type::character },
        DeviceNameCase { "PortTwelve", L"COM12.zst", fs::file_type::none },
        DeviceNameCase { "PrinterPortOneWithALetter", L"LPT1x.zst", fs::file_type::none },
        DeviceNameCase { "PortZero", L"COM0.zst", fs::file_type::none },
        DeviceNameCase { "ALongerWord", L"CONSOLE.zst", fs::file_type::none }),
    [](const auto& param) { return param.param.name; });

} // namespace
} // namespace tarkanis::windows
