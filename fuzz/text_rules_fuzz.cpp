// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds arbitrary text to the rules between a box's text and a stored value, and checks what every
// text must give: a finite number, a clamp that lands in range and settles after one replacement, a
// written number that reads back to itself, rounding halves to even, and stored values that fit their
// fields.
#include "field_text.h"
#include "fuzz_check.h"
#include "save_state_fields.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using tarkanis::fuzz::printable;

std::string describeNumber(double number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", number);
    return buffer;
}

// What formatNumber may write: an optional minus, digits, an optional fraction and an optional
// exponent that parseNumber reads back, with nothing before or after.
bool isPlainNumberText(std::string_view text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (!digits())
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && text[i] == 'E') {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

void checkParse(std::string_view text, double number)
{
    FUZZ_CHECK(std::isfinite(number), "parseNumber(" + printable(text) + ") = " + describeNumber(number));
}

void checkClamp(std::string_view text, double number)
{
    using tarkanis::clampPowerText;
    using tarkanis::PowerLimit;

    const std::string clamped = clampPowerText(text, PowerLimit);
    const double clampedNumber = tarkanis::parseNumber(clamped);
    const auto details = [&] {
        return "text " + printable(text) + " (reads " + describeNumber(number) + ") clamps to "
            + printable(clamped) + " (reads " + describeNumber(clampedNumber) + ")";
    };
    FUZZ_CHECK(clampedNumber >= 0 && clampedNumber <= PowerLimit, details());
    FUZZ_CHECK(clampPowerText(clamped, PowerLimit) == clamped,
        details() + ", which clamps again to " + printable(clampPowerText(clamped, PowerLimit)));
    if (clamped != text) {
        // Only a number out of range is replaced, and only by the limit on its side.
        FUZZ_CHECK((clamped == "32767" && number > PowerLimit) || (clamped == "0" && number < 0), details());
    }
}

void checkFormatRoundTrip(std::string_view text, double number)
{
    using tarkanis::formatNumber;
    using tarkanis::parseNumber;

    const std::string written = formatNumber(number);
    const double reread = parseNumber(written);
    const std::string rewritten = formatNumber(reread);
    const auto details = [&] {
        return "text " + printable(text) + " reads " + describeNumber(number) + ", written "
            + printable(written) + ", reads back " + describeNumber(reread) + ", written again "
            + printable(rewritten);
    };
    FUZZ_CHECK(isPlainNumberText(written), details());
    FUZZ_CHECK(std::isfinite(reread), details());
    FUZZ_CHECK(rewritten == written, details());
}

// Every number a text reads, and its hundredth for the score boxes, is rounded to a whole number at most
// half away, and a tie goes to the even neighbour.
void checkRounding(std::string_view text, double number)
{
    for (const double value : { number, number / 100 }) {
        const double rounded = tarkanis::roundHalfEven(value);
        const double distance = std::fabs(rounded - value);
        const auto details = [&] {
            return printable(text) + ": " + describeNumber(value) + " rounds to " + describeNumber(rounded);
        };
        FUZZ_CHECK(std::isfinite(rounded) && std::trunc(rounded) == rounded, details());
        FUZZ_CHECK(distance <= 0.5, details());
        if (distance == 0.5)
            FUZZ_CHECK(std::fmod(rounded, 2) == 0, details());
    }
}

void checkStoredValues(std::string_view text)
{
    using tarkanis::DisplayKind;

    const std::string clamped = tarkanis::clampPowerText(text, tarkanis::PowerLimit);
    for (const tarkanis::SaveStateField& field : tarkanis::SaveStateFieldMap) {
        const bool power = tarkanis::displayKind(field.id) == DisplayKind::Power;
        const std::optional<std::int32_t> stored = tarkanis::storedValue(field.id, text);
        if (stored) {
            const auto details = [&] {
                return std::string(field.name) + " stores " + std::to_string(*stored) + " for "
                    + printable(text);
            };
            FUZZ_CHECK(*stored >= field.lowest() && *stored <= field.highest(), details());
            if (power)
                FUZZ_CHECK(*stored >= 0 && *stored <= tarkanis::PowerLimit, details());
        }
        if (power) {
            // The clamp runs on every change of a power box, so its result is what a save meets.
            const std::optional<std::int32_t> storedClamped = tarkanis::storedValue(field.id, clamped);
            FUZZ_CHECK(storedClamped.has_value(),
                std::string(field.name) + " stores nothing for the clamped text " + printable(clamped)
                    + " of " + printable(text));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double number = tarkanis::parseNumber(text);
    checkParse(text, number);
    checkClamp(text, number);
    checkFormatRoundTrip(text, number);
    checkRounding(text, number);
    checkStoredValues(text);
    return 0;
}
