// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "registry_set_aside.h"

#include <utility>
#include <windows.h>

namespace tarkanis {

// The registry's own values, raw: QSettings would read a REG_BINARY back as text and write it as
// REG_SZ, and would make the keys it opens.
struct RegistrySetAside::Tree {
    struct Value {
        std::wstring name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
    // Each subkey's name with its own contents, so the whole branch nests in one object; the
    // vector is what lets Tree contain itself before it is complete.
    std::vector<std::pair<std::wstring, Tree>> keys;
};

namespace {

// unique_ptr calls this only for a non-null handle, so a failed open closes nothing.
struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Null stands for any failed open, not just a missing key.
Key openKey(HKEY parent, const std::wstring& path, REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return Key(key);
}

RegistrySetAside::Tree readTree(HKEY key)
{
    RegistrySetAside::Tree tree;
    DWORD keyCount = 0, longestKey = 0, valueCount = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keyCount, &longestKey, nullptr, &valueCount,
            &longestName, &longestData, nullptr, nullptr)
        != ERROR_SUCCESS)
        return tree;
    // The reported lengths leave out the terminating null, hence the extra one. The buffer serves
    // value names and subkey names alike, so it takes the longer of the two.
    std::wstring name(std::max(longestName, longestKey) + 1, L'\0');
    std::vector<BYTE> data(longestData);
    for (DWORD i = 0; i < valueCount; ++i) {
        // Each call overwrites the sizes with the lengths it found, so they go back to full
        // capacity on every pass.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize)
            == ERROR_SUCCESS)
            tree.values.push_back({ name.substr(0, nameLength), type,
                std::vector<BYTE>(data.begin(), data.begin() + dataSize) });
    }
    for (DWORD i = 0; i < keyCount; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            continue;
        std::wstring child = name.substr(0, nameLength);
        if (const Key sub = openKey(key, child, KEY_READ))
            tree.keys.emplace_back(std::move(child), readTree(sub.get()));
    }
    return tree;
}

// Creates the key, sets its values, then recurses with the new key as parent, so child names stay
// relative to it.
void writeTree(HKEY parent, const std::wstring& path, const RegistrySetAside::Tree& tree)
{
    HKEY created = nullptr;
    if (RegCreateKeyExW(
            parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created, nullptr)
        != ERROR_SUCCESS)
        return;
    const Key key(created);
    for (const auto& value : tree.values)
        RegSetValueExW(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
            static_cast<DWORD>(value.data.size()));
    for (const auto& [name, child] : tree.keys)
        writeTree(key.get(), name, child);
}

enum class KeyState { Missing, Empty, InUse };

// A key that opens but cannot be queried counts as in use, so the destructor leaves it in place.
KeyState stateOf(const std::wstring& path)
{
    const Key key = openKey(HKEY_CURRENT_USER, path, KEY_READ);
    if (!key)
        return KeyState::Missing;
    DWORD keyCount = 0, valueCount = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &keyCount, nullptr, nullptr, &valueCount,
            nullptr, nullptr, nullptr, nullptr)
        != ERROR_SUCCESS)
        return KeyState::InUse;
    return keyCount == 0 && valueCount == 0 ? KeyState::Empty : KeyState::InUse;
}

} // namespace

RegistrySetAside::RegistrySetAside(std::wstring path)
    : m_path(std::move(path))
{
    // Collects each prefix of the path, shortest first: A\B\C gives A, A\B, A\B\C. At the last
    // part find returns npos, for which substr takes the whole path, and the loop ends.
    for (std::size_t end = m_path.find(L'\\');; end = m_path.find(L'\\', end + 1)) {
        std::wstring key = m_path.substr(0, end);
        const bool existed = openKey(HKEY_CURRENT_USER, key, KEY_READ) != nullptr;
        m_keys.emplace_back(std::move(key), existed);
        if (end == std::wstring::npos)
            break;
    }
    // An existing but empty key still yields a Tree, so it is created again at the end; m_saved
    // stays null only if the key could not be opened.
    if (const Key key = openKey(HKEY_CURRENT_USER, m_path, KEY_READ)) {
        m_saved = std::make_unique<Tree>(readTree(key.get()));
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
}

RegistrySetAside::~RegistrySetAside()
{
    // Clears the key before the restore, since writing the old tree over it would leave newly
    // added values and subkeys behind.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    if (m_saved)
        writeTree(HKEY_CURRENT_USER, m_path, *m_saved);
    // Deepest first: a key the run made goes once nothing is left in it.
    for (auto key = m_keys.rbegin(); key != m_keys.rend() && !key->second; ++key) {
        // A missing key does not stop the walk: the set-aside key itself was just deleted, and its
        // parents still need checking.
        const KeyState state = stateOf(key->first);
        // RegDeleteKeyW refuses a key with subkeys but would delete one that holds values, so
        // emptiness is checked first. Once a key stays, its parents are not empty either, and the
        // walk ends.
        if (state == KeyState::InUse
            || (state == KeyState::Empty
                && RegDeleteKeyW(HKEY_CURRENT_USER, key->first.c_str()) != ERROR_SUCCESS))
            break;
    }
}

} // namespace tarkanis
