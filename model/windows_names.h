// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Inside the Windows seam, and for its tests: how a path is named to the system. Both depend on the
// name alone (and on the current folder, for a relative one), so that the rules Windows applies to
// names are checked under wine too, which applies fewer of them: wine opens a plain path of any length
// and has no administrative shares.

#include <filesystem>
#include <string>

namespace tarkanis::windows {

std::filesystem::file_type deviceTypeOf(const std::filesystem::path& path);
std::wstring systemName(const std::filesystem::path& path);

} // namespace tarkanis::windows
