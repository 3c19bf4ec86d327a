// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "save_state_fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarkanis {

// The largest value a power box keeps: the largest signed 16-bit value.
inline constexpr int PowerLimit = 32767;

// Lenient reading of a number: never fails, and a text without a leading number reads as 0.
// The result is always finite.
double parseNumber(std::string_view text);

// Plain decimal text, independent of the user's locale.
std::string formatNumber(double number);

// The nearest whole number, halves to the even neighbour. Returned as a double because a double's
// whole values reach far beyond every integer type; callers range-check before converting.
double roundHalfEven(double number);

std::string shownText(FieldId field, const SaveStateValues& values);

// The value a save stores for the text, or nothing when it does not fit the field.
std::optional<std::int32_t> storedValue(FieldId field, std::string_view text);

// The range of numbers, as a box shows them, that fit the field.
struct ShownRange {
    std::int64_t lowest;
    std::int64_t highest;
};
ShownRange shownRange(FieldId field);

std::string reformattedScoreText(std::string_view text);

std::string clampPowerText(std::string_view text, int max);

// Why storedValues gives no values: the first text, in field order, whose value does not fit its field.
// Its message names the field as the user knows it and gives the range as a box shows it.
class FieldRangeError : public std::runtime_error {
public:
    explicit FieldRangeError(FieldId field);

    FieldId field() const noexcept { return m_field; }
    ShownRange range() const noexcept { return shownRange(m_field); }

private:
    FieldId m_field;
};

// All nine values from the nine texts, given in field order; checks every text before returning, so a
// caller that writes only what this returns never writes part of a set.
Result<SaveStateValues, FieldRangeError> storedValues(
    std::span<const std::string, SaveStateFieldMap.size()> texts);

} // namespace tarkanis
