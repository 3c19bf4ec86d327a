// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "field_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarkanis {
namespace {

constexpr double Largest = std::numeric_limits<double>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int digitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// &H and &O numbers follow the BASIC convention their users know: a value that fits in 16 bits is a
// signed 16-bit word (&HFFFF is -1, &O177777 too), one that fits in 32 bits a signed 32-bit word
// (&HFFFFFFFF is -1), and anything longer is simply its unsigned value.
double parseRadix(std::string_view digits, unsigned radix)
{
    std::uint64_t exact = 0;
    bool fitsExact = true;
    double approximate = 0;
    std::size_t count = 0;
    for (const char c : digits) {
        const auto digit = static_cast<unsigned>(digitValue(c));
        if (digit >= radix)
            break;
        ++count;
        approximate = std::min(approximate * radix + digit, Largest);
        if (fitsExact && exact > (std::numeric_limits<std::uint64_t>::max() - digit) / radix)
            fitsExact = false;
        else if (fitsExact)
            exact = exact * radix + digit;
    }
    if (count == 0)
        return 0;
    if (fitsExact && exact <= 0xFFFFu)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(exact));
    if (fitsExact && exact <= 0xFFFFFFFFu)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(exact));
    return fitsExact ? static_cast<double>(exact) : approximate;
}

double parseDecimal(std::string_view text)
{
    std::size_t i = 0;
    const auto takeDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return text.substr(start, i - start);
    };

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::string_view whole = takeDigits();
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = takeDigits();
    }
    if (whole.empty() && fraction.empty())
        return 0;

    // The exponent counts only with at least one digit: "1e" and "1e+" read as 1.
    long long exponent = 0;
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        const std::size_t digitsStart = j;
        for (; j < text.size() && isDigit(text[j]); ++j)
            exponent = std::min(exponent * 10 + (text[j] - '0'), 1'000'000'000LL);
        if (j == digitsStart)
            exponent = 0;
        else if (negativeExponent)
            exponent = -exponent;
    }

    std::string number;
    number.reserve(whole.size() + fraction.size() + 24);
    number.append(whole.empty() ? std::string_view("0") : whole);
    number.append(".").append(fraction.empty() ? std::string_view("0") : fraction);
    number.append("e").append(std::to_string(exponent));

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: the largest finite double for a huge number, zero for a tiny one, so that no
        // infinity ever reaches a conversion or a comparison.
        const std::size_t firstWholeDigit = whole.find_first_not_of('0');
        const long long magnitude = firstWholeDigit != std::string_view::npos
            ? static_cast<long long>(whole.size() - firstWholeDigit) - 1 + exponent
            : -static_cast<long long>(fraction.find_first_not_of('0')) - 1 + exponent;
        value = magnitude > 0 ? Largest : 0.0;
    }
    return negative ? -value : value;
}

// An input method in full-width mode types "１２３" for 123, and some leave invisible format characters
// in the text; both would otherwise read as no number at all. The full-width forms U+FF01 to U+FF5E
// become their ASCII counterparts, the ideographic space U+3000 a blank, and U+200B to U+200D, U+2060
// and U+FEFF are dropped; every other byte stays as it is. The text is UTF-8, as the window hands it
// over. Done here, at the start of parseNumber, so that every rule that reads a number sees it alike:
// the clamp while typing, the value stored at a save and a score box's text written anew after it.
// The box's own text is never rewritten by it: a clamp that changes nothing returns the text as typed.
std::string withInputFormsMapped(std::string_view text)
{
    std::string mapped;
    mapped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte
            = [&](std::size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u; };
        const unsigned lead = byte(i);
        if ((lead == 0xE2 || lead == 0xE3 || lead == 0xEF) && (byte(i + 1) & 0xC0u) == 0x80
            && (byte(i + 2) & 0xC0u) == 0x80) {
            const unsigned code
                = ((lead & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            if (code >= 0xFF01 && code <= 0xFF5E) {
                mapped.push_back(static_cast<char>(code - 0xFF01 + 0x21));
                i += 3;
                continue;
            }
            if (code == 0x3000) {
                mapped.push_back(' ');
                i += 3;
                continue;
            }
            if ((code >= 0x200B && code <= 0x200D) || code == 0x2060 || code == 0xFEFF) {
                i += 3;
                continue;
            }
        }
        mapped.push_back(text[i]);
        ++i;
    }
    return mapped;
}

} // namespace

double parseNumber(std::string_view text)
{
    std::string packed;
    packed.reserve(text.size());
    for (const char c : withInputFormsMapped(text)) {
        if (c != ' ' && c != '\t' && c != '\n')
            packed.push_back(c);
    }
    if (packed.size() >= 2 && packed[0] == '&') {
        if (packed[1] == 'H' || packed[1] == 'h')
            return parseRadix(std::string_view(packed).substr(2), 16);
        if (packed[1] == 'O' || packed[1] == 'o')
            return parseRadix(std::string_view(packed).substr(2), 8);
    }
    return parseDecimal(packed);
}

std::string formatNumber(double number)
{
    if (std::isnan(number) || number == 0)
        return "0"; // also for -0, which no user wants to see
    number = std::clamp(number, -Largest, Largest);
    // Fifteen significant digits; numbers that cannot be shown plainly in them (from 1E+15 up, and below
    // 0.0001) are written in the E notation that parseNumber reads back, as in 1E+20 and 1E-20.
    char buffer[40];
    const auto result
        = std::to_chars(std::begin(buffer), std::end(buffer), number, std::chars_format::general, 15);
    std::string text(std::begin(buffer), result.ptr);
    if (const auto e = text.find('e'); e != std::string::npos)
        text[e] = 'E';
    return text;
}

double roundHalfEven(double number)
{
    const double below = std::floor(number);
    const double distance = number - below;
    if (distance < 0.5)
        return below;
    if (distance > 0.5)
        return below + 1;
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

ShownRange shownRange(FieldId field)
{
    switch (displayKind(field)) {
    case DisplayKind::ScaledScore:
        return { std::int64_t { fieldInfo(field).lowest() } * 100,
            std::int64_t { fieldInfo(field).highest() } * 100 };
    case DisplayKind::Power:
        // What a power box keeps while typing, not all the field could hold: a stored negative power
        // is never what the user sees.
        return { 0, PowerLimit };
    case DisplayKind::Byte:
        return { fieldInfo(field).lowest(), fieldInfo(field).highest() };
    }
    return { 0, 0 };
}

std::string shownText(FieldId field, const SaveStateValues& values)
{
    // 32-bit arithmetic holds every 16-bit value times 100.
    const std::int32_t stored = fieldValue(values, field);
    return std::to_string(displayKind(field) == DisplayKind::ScaledScore ? stored * 100 : stored);
}

std::optional<std::int32_t> storedValue(FieldId field, std::string_view text)
{
    const double number = parseNumber(text);
    const bool scaled = displayKind(field) == DisplayKind::ScaledScore;
    const double value = roundHalfEven(scaled ? number / 100 : number);
    const ShownRange shown = shownRange(field);
    const double lowest
        = scaled ? static_cast<double>(fieldInfo(field).lowest()) : static_cast<double>(shown.lowest);
    const double highest
        = scaled ? static_cast<double>(fieldInfo(field).highest()) : static_cast<double>(shown.highest);
    // Refuse rather than wrap or limit: the caller decides what to tell the user.
    if (!(value >= lowest && value <= highest))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string reformattedScoreText(std::string_view text)
{
    return formatNumber(parseNumber(text));
}

std::string clampPowerText(std::string_view text, int max)
{
    const double number = parseNumber(text);
    if (number > max)
        return std::to_string(max);
    if (number < 0)
        return "0";
    return std::string(text);
}

namespace {
std::string rangeMessage(FieldId field)
{
    const ShownRange range = shownRange(field);
    return std::string(fieldInfo(field).caption) + " must be a number from " + std::to_string(range.lowest)
        + " to " + std::to_string(range.highest) + ".";
}
} // namespace

FieldRangeError::FieldRangeError(FieldId field)
    : std::runtime_error(rangeMessage(field))
    , m_field(field)
{ }

Result<SaveStateValues, FieldRangeError> storedValues(
    std::span<const std::string, SaveStateFieldMap.size()> texts)
{
    SaveStateValues values;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const FieldId field = SaveStateFieldMap[i].id;
        const std::optional<std::int32_t> value = storedValue(field, texts[i]);
        if (!value)
            return FieldRangeError(field);
        setFieldValue(values, field, *value);
    }
    return values;
}

} // namespace tarkanis
