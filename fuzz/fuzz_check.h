// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarkanis::fuzz {

// A broken property is a crash for libFuzzer: it saves the input and stops. The message says which
// property broke, since the stack trace alone only names the line.
[[noreturn]] inline void propertyFailed(
    const char* property, const std::string& details, const char* file, int line)
{
    std::fprintf(stderr, "\n%s:%d: property failed: %s\n%s\n", file, line, property, details.c_str());
    std::fflush(stderr);
    std::abort();
}

// The text in quotes with every byte outside printable ASCII escaped, so a failing input can be read.
inline std::string printable(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out.append(escaped);
        }
    }
    return out + "\"";
}

} // namespace tarkanis::fuzz

#define FUZZ_CHECK(condition, details)                                                                       \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::tarkanis::fuzz::propertyFailed(#condition, (details), __FILE__, __LINE__);                     \
    } while (false)

#define FUZZ_FAIL(property, details)                                                                         \
    ::tarkanis::fuzz::propertyFailed((property), (details), __FILE__, __LINE__)
