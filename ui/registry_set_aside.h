// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarkanis {

// For as long as it lives, a key below HKEY_CURRENT_USER is out of the way: what it holds is taken out
// when it is made, and when it ends whatever was written there meanwhile goes and the old contents come
// back, every value with its own type and bytes. Each key on the way to it that did not exist before
// and is empty at the end is removed too, so a run that found nothing leaves nothing. Windows only.
class RegistrySetAside {
public:
    // A path below HKEY_CURRENT_USER, its parts separated by backslashes.
    explicit RegistrySetAside(std::wstring path);
    ~RegistrySetAside();
    RegistrySetAside(const RegistrySetAside&) = delete;
    RegistrySetAside& operator=(const RegistrySetAside&) = delete;

    struct Tree;

private:
    std::wstring m_path;
    // Each key from the first below HKEY_CURRENT_USER down to the set-aside one, with whether it existed.
    std::vector<std::pair<std::wstring, bool>> m_keys;
    std::unique_ptr<Tree> m_saved;
};

} // namespace tarkanis
