// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What every system's seam shares: the file condition's category and the test's hook.

#include "file_access.h"

#include "file_fault_hook.h"

#include <string>

namespace tarkanis {
namespace {

FileFaultHook* installedHook = nullptr;

class FileConditionCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "tarkanis file"; }
    std::string message(int) const override { return "the file ended early"; }
};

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

} // namespace tarkanis
