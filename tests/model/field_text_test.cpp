// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "field_text.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarkanis {
namespace {

// Checks the conversions between the text in a box and the number kept in a save state, in both
// directions. The table-driven groups share one shape: a struct holding a row's input and expected
// result, an empty fixture parameterised on it, test bodies that run once per row, and tables that
// supply the rows. Plain tests beside them walk whole value ranges instead of picked rows. Each
// table passes this function to gtest to name its rows, so a row's name may hold ASCII letters,
// digits and underscores only, and must be unique within its table.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// ---- parseNumber ----

struct ParseCase {
    std::string name;
    std::string text;
    // Compared without a tolerance, so "123.45" has to give the very double that the compiler
    // makes of the literal 123.45.
    double expected;
};

class ParseNumber : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseNumber, ReadsTheLeadingNumber)
{
    const double number = parseNumber(GetParam().text);
    // Zero and negative zero compare equal here, so a row such as "-1e-400" passes whichever sign
    // the parser leaves on its zero. The text is printed because the row's name alone doesn't show
    // what was read.
    EXPECT_EQ(number, GetParam().expected) << "text: \"" << GetParam().text << "\"";
    // Guards the table as much as the parser: a row that expected an infinity would pass the
    // comparison above, and fails here.
    EXPECT_TRUE(std::isfinite(number));
}

// Reading stops at the first character that cannot continue the number and keeps what came before
// it: "1.2.3" gives 1.2 and "5-3" gives 5. When no digit has been read by then, as in "--5", the
// result is 0. Only the period separates a fraction, so "1,5" is 1.
INSTANTIATE_TEST_SUITE_P(Decimal, ParseNumber,
    ::testing::Values(ParseCase { "Whole", "42", 42 }, ParseCase { "PlusSign", "+42", 42 },
        ParseCase { "MinusSign", "-42", -42 }, ParseCase { "LeadingZeros", "00042", 42 },
        ParseCase { "Fraction", "123.45", 123.45 }, ParseCase { "FractionWithoutWholePart", ".5", 0.5 },
        ParseCase { "NegativeFractionWithoutWholePart", "-.25", -0.25 },
        ParseCase { "PeriodWithoutFraction", "5.", 5 }, ParseCase { "CommaIsNoSeparator", "1,5", 1 },
        ParseCase { "SecondPeriodEnds", "1.2.3", 1.2 }, ParseCase { "TrailingLetters", "12abc", 12 },
        ParseCase { "DoubleSignIsNoNumber", "--5", 0 }, ParseCase { "SignAfterDigitsEnds", "5-3", 5 }),
    caseName<ParseCase>);

// Blanks are skipped wherever they stand, not just at the ends: "2 45 7" reads as 2457, and "1 e
// 3" still has its exponent. Space, tab and line feed count as blanks. A carriage return does not,
// so "1\r2" ends after the 1.
INSTANTIATE_TEST_SUITE_P(Blanks, ParseNumber,
    ::testing::Values(ParseCase { "BlanksBetweenDigits", "2 45 7", 2457 },
        ParseCase { "TabsAndLineFeeds", "\t1\n2\t", 12 }, ParseCase { "LeadingBlank", " 7", 7 },
        ParseCase { "BlankAfterSign", "- 5", -5 }, ParseCase { "BlanksInsideExponent", "1 e 3", 1000 },
        ParseCase { "BlanksAroundPeriod", "1 . 5", 1.5 },
        ParseCase { "CarriageReturnIsNotABlank", "1\r2", 1 }),
    caseName<ParseCase>);

// D marks an exponent just as E does, in either case. An exponent without digits is dropped and
// the number before it stays, so "1e+" is 1. An exponent with no digits before it makes no number
// at all, so "e5" is 0 rather than 100000.
INSTANTIATE_TEST_SUITE_P(Exponent, ParseNumber,
    ::testing::Values(ParseCase { "LowerE", "1e3", 1000 }, ParseCase { "UpperE", "1E3", 1000 },
        ParseCase { "LowerD", "1d3", 1000 }, ParseCase { "UpperD", "1D3", 1000 },
        ParseCase { "PlusExponent", "1e+3", 1000 }, ParseCase { "MinusExponent", "1e-3", 0.001 },
        ParseCase { "FractionWithExponent", "2.5e2", 250 }, ParseCase { "PeriodThenExponent", "5.e1", 50 },
        ParseCase { "ExponentWithoutDigits", "1e", 1 }, ParseCase { "ExponentWithSignOnly", "1e+", 1 },
        ParseCase { "ExponentWithMinusOnly", "1e-", 1 }, ParseCase { "ExponentThenLetter", "1ex", 1 },
        ParseCase { "LettersAfterExponent", "1e3x", 1000 }, ParseCase { "ExponentWithoutMantissa", "e5", 0 },
        ParseCase { "ExponentAfterLoneSign", "-e5", 0 }),
    caseName<ParseCase>);

// Text without a number reads as 0, the same result as for "0". A caller therefore cannot tell an
// empty box from a typed zero by the return value.
INSTANTIATE_TEST_SUITE_P(NoNumber, ParseNumber,
    ::testing::Values(ParseCase { "Empty", "", 0 }, ParseCase { "OnlyBlanks", "  \t", 0 },
        ParseCase { "Letters", "abc", 0 }, ParseCase { "LoneMinus", "-", 0 },
        ParseCase { "LonePlus", "+", 0 }, ParseCase { "LonePeriod", ".", 0 },
        ParseCase { "SignAndPeriod", "-.", 0 }, ParseCase { "LoneAmpersand", "&", 0 },
        ParseCase { "AmpersandWithOtherLetter", "&X1", 0 }),
    caseName<ParseCase>);

// The sign follows from the size of the value, not from the count of digits. Up to 65535 it is
// taken as a signed 16-bit word, so &HFFFF is 65535 - 65536 = -1, and so is &H0000FFFF. From
// &H10000 up to &HFFFFFFFF it is a signed 32-bit number, so &H80000000 is -2147483648. Anything
// larger stays positive. Octal follows the same rule: &O177777 is also 65535 and gives -1.
INSTANTIATE_TEST_SUITE_P(HexAndOctal, ParseNumber,
    ::testing::Values(ParseCase { "Hex", "&HFF", 255 }, ParseCase { "HexLowerCase", "&hff", 255 },
        ParseCase { "HexMixedCase", "&hFf", 255 }, ParseCase { "HexLargestPositiveWord", "&H7FFF", 32767 },
        ParseCase { "HexWordIsSigned", "&HFFFF", -1 }, ParseCase { "HexLowestWord", "&H8000", -32768 },
        ParseCase { "HexWithLeadingZerosStaysAWord", "&H0000FFFF", -1 },
        ParseCase { "HexJustAboveAWord", "&H10000", 65536 },
        ParseCase { "HexLargestPositiveLong", "&H7FFFFFFF", 2147483647 },
        ParseCase { "HexLongIsSigned", "&HFFFFFFFF", -1 },
        ParseCase { "HexLowestLong", "&H80000000", -2147483648.0 },
        ParseCase { "HexBeyondALongIsUnsigned", "&H100000000", 4294967296.0 },
        ParseCase { "HexBeyondSixtyFourBits", "&H10000000000000000", 18446744073709551616.0 },
        ParseCase { "HexStopsAtNonDigit", "&H1G", 1 }, ParseCase { "HexWithoutDigits", "&H", 0 },
        ParseCase { "HexWithBadFirstDigit", "&HG1", 0 }, ParseCase { "HexWithBlanks", "& H F F", 255 },
        ParseCase { "SignBeforeAmpersandIsNoNumber", "-&H1", 0 }, ParseCase { "Octal", "&O17", 15 },
        ParseCase { "OctalLowerCase", "&o17", 15 }, ParseCase { "OctalWordIsSigned", "&O177777", -1 },
        ParseCase { "OctalJustAboveAWord", "&O200000", 65536 },
        ParseCase { "OctalLongIsSigned", "&O37777777777", -1 }, ParseCase { "OctalStopsAtEight", "&O78", 7 },
        ParseCase { "OctalWithoutDigits", "&O8", 0 }),
    caseName<ParseCase>);

// What an input method in full-width mode types, and invisible format characters, read as the ASCII
// text they stand for; everything else outside ASCII still ends the number.
INSTANTIATE_TEST_SUITE_P(InputForms, ParseNumber,
    ::testing::Values(ParseCase { "FullWidthDigits", "\uFF11\uFF12\uFF13", 123 },
        ParseCase { "FullWidthMinus", "\uFF0D\uFF15", -5 },
        ParseCase { "FullWidthPlusAndPeriod", "\uFF0B\uFF12\uFF0E\uFF15", 2.5 },
        ParseCase { "FullWidthExponent", "\uFF11\uFF45\uFF13", 1000 },
        ParseCase { "FullWidthAmpersandAndH", "\uFF06\uFF28\uFF26\uFF26\uFF26\uFF26", -1 },
        ParseCase { "AmpersandAndFullWidthH", "&\uFF28FF", 255 },
        ParseCase { "FullWidthLowerO", "&\uFF4F17", 15 },
        ParseCase { "FullWidthDigitsAfterASCII", "1\uFF12", 12 },
        ParseCase { "IdeographicSpaceIsABlank", "\u3000\uFF12\u3000\uFF14", 24 },
        ParseCase { "ZeroWidthSpaceIsDropped", "1\u200B2", 12 },
        ParseCase { "ZeroWidthJoinersAreDropped", "\u200C1\u200D2", 12 },
        ParseCase { "WordJoinerIsDropped", "3\u20604", 34 },
        ParseCase { "ByteOrderMarkIsDropped", "\uFEFF-7", -7 },
        ParseCase { "FullWidthCommaIsNoSeparator", "1\uFF0C5", 1 },
        // Just outside the mapped ranges, and look-alikes that are not full-width forms: all end the
        // number as any other letter does.
        ParseCase { "FullWidthFormJustBelowTheRange", "1\uFF002", 1 },
        ParseCase { "HalfWidthFormJustAboveTheRange", "1\uFF5F2", 1 },
        ParseCase { "HairSpaceIsNotDropped", "1\u200A2", 1 },
        ParseCase { "LeftToRightMarkIsNotDropped", "1\u200E2", 1 },
        ParseCase { "MinusSignIsNotAMinus", "\u22125", 0 },
        ParseCase { "NoBreakSpaceIsNotABlank", "1\u00A02", 1 },
        ParseCase { "ArabicIndicDigitsAreNoDigits", "\u0663", 0 },
        ParseCase { "CutFullWidthDigitEndsTheNumber", "1\xEF\xBC", 1 },
        ParseCase { "StrayContinuationByteEndsTheNumber",
            "1\x91"
            "2",
            1 }),
    caseName<ParseCase>);

// Numbers beyond a double become the largest double, or zero, so that nothing downstream ever sees an
// infinity.
INSTANTIATE_TEST_SUITE_P(BeyondADouble, ParseNumber,
    ::testing::Values(ParseCase { "HugePositive", "1e400", DBL_MAX },
        ParseCase { "HugeNegative", "-1e400", -DBL_MAX },
        ParseCase { "JustBeyondTheLargest", "1.8e308", DBL_MAX },
        ParseCase { "LargestStaysItself", "1.7976931348623157e308", DBL_MAX },
        ParseCase { "HugeByDigits", "1" + std::string(400, '0'), DBL_MAX },
        ParseCase { "HugeExponentBeyondAnyInteger", "1e99999999999999999999", DBL_MAX },
        // Twenty digits whose value, computed in a 64-bit word, would pass its sign bit.
        ParseCase { "HugeExponentPastTheSignBit", "1e10000000000000000000", DBL_MAX },
        ParseCase { "Tiny", "1e-400", 0 }, ParseCase { "TinyNegative", "-1e-400", 0 },
        ParseCase { "TinyByDigits", "0." + std::string(400, '0') + "1", 0 },
        ParseCase { "TinyExponentBeyondAnyInteger", "1e-99999999999999999999", 0 },
        ParseCase { "TinyExponentPastTheSignBit", "1e-10000000000000000000", 0 },
        ParseCase { "ZeroWithHugeExponent", "0e400", 0 },
        ParseCase { "ZeroFractionWithHugeExponent", ".000e999", 0 },
        ParseCase { "HugeDigitsWithTinyExponent", "1" + std::string(400, '0') + "e-400", 1 },
        ParseCase { "LongHex", "&H" + std::string(300, 'F'), DBL_MAX }),
    caseName<ParseCase>);

// ---- formatNumber ----

struct FormatCase {
    std::string name;
    double number;
    std::string expected;
};

class FormatNumber : public ::testing::TestWithParam<FormatCase> { };

TEST_P(FormatNumber, WritesPlainText)
{
    EXPECT_EQ(formatNumber(GetParam().number), GetParam().expected);
}

// Compares texts, not numbers, because fifteen digits do not always restore the same double. A
// third is written as 0.333333333333333, which reads back as a slightly different number but is
// written the same way again. The largest double is the sharpest case: its text is rounded up to
// 1.79769313486232E+308, which lies beyond a double, and the round trip holds only because
// parseNumber brings it back to DBL_MAX.
TEST_P(FormatNumber, WritesWhatReadsBackAsTheSameText)
{
    const std::string text = formatNumber(GetParam().number);
    EXPECT_EQ(formatNumber(parseNumber(text)), text);
}

// At most fifteen significant digits are written, which turns 0.1 + 0.2 (0.30000000000000004) into
// "0.3". Plain notation runs from 0.0001 up to whole numbers of fifteen digits. Outside that an
// exponent of at least two digits is used, so 1e15 becomes "1E+15" and 0.00001 becomes "1E-05".
// Negative zero loses its sign, an infinity is written as the largest double, and a NaN as "0".
INSTANTIATE_TEST_SUITE_P(Cases, FormatNumber,
    ::testing::Values(FormatCase { "Zero", 0, "0" }, FormatCase { "NegativeZero", -0.0, "0" },
        FormatCase { "LargestPower", 32767, "32767" }, FormatCase { "NegativeWhole", -100, "-100" },
        FormatCase { "LargestShownScore", 3276700, "3276700" }, FormatCase { "Fraction", 123.45, "123.45" },
        FormatCase { "NegativeFraction", -0.25, "-0.25" }, FormatCase { "Half", 0.5, "0.5" },
        FormatCase { "FifteenDigitsOfAThird", 1.0 / 3, "0.333333333333333" },
        FormatCase { "BinaryNoiseRoundedAway", 0.1 + 0.2, "0.3" },
        FormatCase { "FifteenSignificantDigits", 1234567.891011121314, "1234567.89101112" },
        FormatCase { "FifteenDigitWhole", 123456789012345, "123456789012345" },
        FormatCase { "SixteenDigitWhole", 1e15, "1E+15" }, FormatCase { "HugeFraction", 1e20, "1E+20" },
        FormatCase { "HugeNegative", -1e20, "-1E+20" }, FormatCase { "HugeWithDigits", 1.5e20, "1.5E+20" },
        FormatCase { "TinyFraction", 1e-20, "1E-20" }, FormatCase { "TinyNegative", -1e-20, "-1E-20" },
        FormatCase { "SmallestPlain", 0.0001, "0.0001" }, FormatCase { "JustBelowPlain", 0.00001, "1E-05" },
        FormatCase { "LargestDouble", DBL_MAX, "1.79769313486232E+308" },
        FormatCase { "Infinity", std::numeric_limits<double>::infinity(), "1.79769313486232E+308" },
        FormatCase { "NotANumber", std::numeric_limits<double>::quiet_NaN(), "0" }),
    caseName<FormatCase>);

// ---- roundHalfEven ----

struct RoundCase {
    std::string name;
    double number;
    double expected;
};

class RoundHalfEven : public ::testing::TestWithParam<RoundCase> { };

// The result stays a double, so numbers far beyond any integer type can pass through unchanged.
TEST_P(RoundHalfEven, RoundsToTheNearestHalvesToEven)
{
    const double rounded = roundHalfEven(GetParam().number);
    EXPECT_EQ(rounded, GetParam().expected);
    // Catches a row whose expected value is itself not whole, which the comparison above would let
    // through.
    EXPECT_EQ(rounded, std::trunc(rounded)) << "not a whole number";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundHalfEven,
    ::testing::Values(RoundCase { "HalfToZero", 0.5, 0 }, RoundCase { "OneAndAHalfToTwo", 1.5, 2 },
        RoundCase { "TwoAndAHalfToTwo", 2.5, 2 }, RoundCase { "ThreeAndAHalfToFour", 3.5, 4 },
        RoundCase { "NegativeHalfToZero", -0.5, 0 }, RoundCase { "NegativeOneAndAHalf", -1.5, -2 },
        RoundCase { "NegativeTwoAndAHalf", -2.5, -2 }, RoundCase { "NegativeThreeAndAHalf", -3.5, -4 },
        RoundCase { "BelowHalfDown", 2.4999, 2 }, RoundCase { "AboveHalfUp", 2.5000001, 3 },
        RoundCase { "NegativeAboveHalf", -2.6, -3 }, RoundCase { "NegativeBelowHalf", -2.4, -2 },
        RoundCase { "LargestDoubleBelowHalf", 0.49999999999999994, 0 },
        RoundCase { "JustBelowHalfAboveOdd", 1.4999999999999998, 1 },
        RoundCase { "BelowHalfAboveOdd", 3.49999, 3 }, RoundCase { "Whole", 7, 7 },
        RoundCase { "Zero", 0, 0 },
        // Around 2^52 the last fraction bit is a half; above it every double is whole.
        RoundCase { "HalfJustBelowTwoToThe52Up", 4503599627370495.5, 4503599627370496.0 },
        RoundCase { "HalfJustBelowTwoToThe52Down", 4503599627370494.5, 4503599627370494.0 },
        RoundCase { "LargeWhole", 1e300, 1e300 }, RoundCase { "LargestDouble", DBL_MAX, DBL_MAX },
        RoundCase { "LowestDouble", -DBL_MAX, -DBL_MAX },
        RoundCase { "BeyondAnyInteger", 1e20 + 65536, 1e20 + 65536 }),
    caseName<RoundCase>);

// ---- shownText ----

struct ShownCase {
    std::string name;
    FieldId field;
    // The number as the save state holds it, before any scaling for display.
    std::int32_t stored;
    std::string expected;
};

class ShownText : public ::testing::TestWithParam<ShownCase> { };

TEST_P(ShownText, ShowsTheFieldsOwnValue)
{
    // Every other field holds something else, so that showing the wrong member fails.
    SaveStateValues values;
    // The filler is derived from the field's id, so the other fields also differ from one another.
    for (const SaveStateField& field : SaveStateFieldMap)
        setFieldValue(values, field.id, 11 + static_cast<std::int32_t>(field.id));
    // Has to come after the loop, which writes to this field as well and would overwrite the value
    // under test.
    setFieldValue(values, GetParam().field, GetParam().stored);

    EXPECT_EQ(shownText(GetParam().field, values), GetParam().expected);
}

// The two scores are shown as a hundred times the stored number, so a stored 400 is shown as
// "40000", more than a signed 16-bit number can hold; the product needs a wider type. Powers and
// lives are shown unscaled. A negative power comes out as "-1" here, since bringing it up to 0 is
// the work of clampPowerText and not of shownText.
INSTANTIATE_TEST_SUITE_P(Cases, ShownText,
    ::testing::Values(ShownCase { "ScoreTimesHundred", FieldId::Score, 5, "500" },
        ShownCase { "NegativeScore", FieldId::Score, -1, "-100" },
        ShownCase { "ScoreBeyondSixteenBitsWhenShown", FieldId::Score, 400, "40000" },
        ShownCase { "LargestScore", FieldId::Score, 32767, "3276700" },
        ShownCase { "LowestScore", FieldId::Score, -32768, "-3276800" },
        ShownCase { "ZeroScore", FieldId::Score, 0, "0" },
        ShownCase { "MaxScoreTimesHundred", FieldId::MaxScore, 123, "12300" },
        ShownCase { "LargestMaxScore", FieldId::MaxScore, 32767, "3276700" },
        ShownCase { "Power", FieldId::CurrentPPower, 42, "42" },
        ShownCase { "LargestPower", FieldId::MaxPPower, 32767, "32767" },
        ShownCase { "NegativePowerShownAsStored", FieldId::CurrentAPower, -1, "-1" },
        ShownCase { "LowestPower", FieldId::MaxAPower, -32768, "-32768" },
        ShownCase { "BossPower", FieldId::BossPower, 1000, "1000" },
        ShownCase { "ZeroMaxBossPower", FieldId::MaxBossPower, 0, "0" },
        ShownCase { "LargestLives", FieldId::Lives, 255, "255" },
        ShownCase { "Lives", FieldId::Lives, 3, "3" }, ShownCase { "NoLives", FieldId::Lives, 0, "0" }),
    caseName<ShownCase>);

// ---- storedValue ----

struct StoredCase {
    std::string name;
    FieldId field;
    std::string text;
    std::optional<std::int32_t> expected; // nothing: does not fit the field
};

// The bounds belong to the field, so the rows are split into one table for each kind of field:
// scores, powers and lives.
class StoredValue : public ::testing::TestWithParam<StoredCase> { };

TEST_P(StoredValue, TurnsTheTextIntoTheValueToStore)
{
    EXPECT_EQ(storedValue(GetParam().field, GetParam().text), GetParam().expected)
        << "text: \"" << GetParam().text << "\"";
}

// The typed number is divided by 100 and rounded half to even, and only then checked against the
// range. So "3276749" is 32767.49, rounds to 32767 and fits, while "3276750" is 32767.5, rounds to
// 32768 and is refused. At the low end "-3276850" is -32768.5, which goes to the even -32768 and
// still fits. Text without a number is stored as 0, not refused.
INSTANTIATE_TEST_SUITE_P(Score, StoredValue,
    ::testing::Values(StoredCase { "DividedByHundredAndRounded", FieldId::Score, "12345", 123 },
        StoredCase { "HalfToEvenDown", FieldId::Score, "250", 2 },
        StoredCase { "HalfToEvenUp", FieldId::Score, "350", 4 },
        StoredCase { "TenAndAHalf", FieldId::Score, "1050", 10 },
        StoredCase { "ElevenAndAHalf", FieldId::Score, "1150", 12 },
        StoredCase { "Letters", FieldId::Score, "abc", 0 }, StoredCase { "Empty", FieldId::Score, "", 0 },
        StoredCase { "Negative", FieldId::Score, "-100", -1 },
        StoredCase { "SmallNegativeRoundsToZero", FieldId::Score, "-49", 0 },
        StoredCase { "Largest", FieldId::Score, "3276700", 32767 },
        StoredCase { "LargestBeforeRounding", FieldId::Score, "3276749", 32767 },
        StoredCase { "RoundsBeyondLargest", FieldId::Score, "3276750", std::nullopt },
        StoredCase { "BeyondLargest", FieldId::Score, "3276800", std::nullopt },
        StoredCase { "Lowest", FieldId::Score, "-3276800", -32768 },
        StoredCase { "LowestHalfRoundsToEvenInside", FieldId::Score, "-3276850", -32768 },
        StoredCase { "RoundsBeyondLowest", FieldId::Score, "-3276851", std::nullopt },
        StoredCase { "Huge", FieldId::Score, "1e20", std::nullopt },
        StoredCase { "BeyondADouble", FieldId::Score, "1e400", std::nullopt },
        StoredCase { "BeyondADoubleNegative", FieldId::Score, "-1e400", std::nullopt },
        StoredCase { "MaxScoreSameRule", FieldId::MaxScore, "1150", 12 },
        StoredCase { "MaxScoreBeyondLargest", FieldId::MaxScore, "3276800", std::nullopt },
        StoredCase { "FullWidthDigits", FieldId::Score, "\uFF11\uFF12\uFF13\uFF14\uFF15", 123 },
        StoredCase { "FullWidthBeyondLargest", FieldId::MaxScore,
            "\uFF13\uFF12\uFF17\uFF16\uFF18\uFF10\uFF10", std::nullopt }),
    caseName<StoredCase>);

// Powers are not scaled, and their lower bound is 0 although a save state can hold a negative one:
// "-1" is refused. Rounding comes before the range check here too, so "32767.5" becomes 32768 and
// is refused.
INSTANTIATE_TEST_SUITE_P(Power, StoredValue,
    ::testing::Values(StoredCase { "Letters", FieldId::CurrentPPower, "abc", 0 },
        StoredCase { "HalfToEvenDown", FieldId::MaxPPower, "2.5", 2 },
        StoredCase { "HalfToEvenUp", FieldId::CurrentAPower, "3.5", 4 },
        StoredCase { "Largest", FieldId::MaxAPower, "32767", 32767 },
        StoredCase { "Zero", FieldId::BossPower, "0", 0 },
        StoredCase { "NegativeZero", FieldId::MaxBossPower, "-0", 0 },
        StoredCase { "TypedAsText", FieldId::BossPower, "1e3", 1000 },
        StoredCase { "Hex", FieldId::BossPower, "&H7FFF", 32767 },
        // The clamp keeps these out of a power box; should one slip through, it is refused.
        StoredCase { "RoundsBeyondLargest", FieldId::MaxBossPower, "32767.5", std::nullopt },
        StoredCase { "Negative", FieldId::CurrentPPower, "-1", std::nullopt },
        StoredCase { "BeyondADouble", FieldId::CurrentPPower, "1e400", std::nullopt }),
    caseName<StoredCase>);

// The range is 0 to 255, checked after rounding: "254.5" goes to the even 254 and fits, "255.5"
// goes to 256 and does not, and "-0.5" becomes 0 and is accepted. "&HFFFF" is refused as a
// negative number, because the parser reads it as -1, not because 65535 would be too large.
INSTANTIATE_TEST_SUITE_P(Lives, StoredValue,
    ::testing::Values(StoredCase { "Plain", FieldId::Lives, "99", 99 },
        StoredCase { "NegativeZero", FieldId::Lives, "-0", 0 },
        StoredCase { "FractionRoundsUp", FieldId::Lives, ".6", 1 },
        StoredCase { "SmallNegativeRoundsToZero", FieldId::Lives, "-0.5", 0 },
        StoredCase { "Largest", FieldId::Lives, "255", 255 },
        StoredCase { "HalfToEvenInside", FieldId::Lives, "254.5", 254 },
        StoredCase { "RoundsBeyondLargest", FieldId::Lives, "255.5", std::nullopt },
        StoredCase { "BeyondLargest", FieldId::Lives, "256", std::nullopt },
        StoredCase { "Negative", FieldId::Lives, "-1", std::nullopt },
        StoredCase { "Hex", FieldId::Lives, "&HFF", 255 },
        StoredCase { "SignedHexWord", FieldId::Lives, "&HFFFF", std::nullopt },
        StoredCase { "BeyondADouble", FieldId::Lives, "1e400", std::nullopt },
        StoredCase { "Letters", FieldId::Lives, "abc", 0 }),
    caseName<StoredCase>);

// Whatever a load shows, a save without edits stores again. A power box holding a negative stored
// value is clamped to 0 when the window shows it, so that stores 0.
TEST(StoredValue, StoresAgainEveryValueThatALoadShows)
{
    // Goes through every value a field can hold instead of a sample. A stored score of 123, for
    // instance, is shown as "12300" and must be divided back to 123.
    for (const SaveStateField& field : SaveStateFieldMap) {
        SCOPED_TRACE(field.name);
        // The counter is wider than the one- and two-byte fields, so it can step past the highest
        // value and end the loop. A counter as narrow as the field could not.
        for (std::int32_t stored = field.lowest(); stored <= field.highest(); ++stored) {
            SaveStateValues values;
            setFieldValue(values, field.id, stored);
            std::string text = shownText(field.id, values);
            std::int32_t expected = stored;
            if (displayKind(field.id) == DisplayKind::Power) {
                // Stands in for the power box, which clamps its text before a save reads it. A
                // stored -5 is shown as "-5", becomes "0" here and is stored as 0. Without this
                // step storedValue would refuse the text and the test would fail for negative
                // powers.
                text = clampPowerText(text, PowerLimit);
                expected = std::max(stored, 0);
            }
            // An ASSERT, so that the first mismatch ends the test instead of reporting a failure
            // for each of thousands of values. The fields after it are then not checked in that
            // run.
            ASSERT_EQ(storedValue(field.id, text), expected) << "text: " << text;
        }
    }
}

TEST(ShownRange, IsTheRangeOfTextsThatFitAsTheBoxShowsThem)
{
    for (const FieldId field : { FieldId::Score, FieldId::MaxScore }) {
        // The bounds are those of the text in the box, not of the stored number: -32768 and 32767,
        // each times 100.
        EXPECT_EQ(shownRange(field).lowest, -3276800);
        EXPECT_EQ(shownRange(field).highest, 3276700);
    }
    for (const FieldId field : { FieldId::CurrentPPower, FieldId::MaxPPower, FieldId::CurrentAPower,
             FieldId::MaxAPower, FieldId::BossPower, FieldId::MaxBossPower }) {
        // Zero rather than the lowest number the field can store, to agree with what the clamp
        // leaves in a power box.
        EXPECT_EQ(shownRange(field).lowest, 0);
        EXPECT_EQ(shownRange(field).highest, 32767);
    }
    EXPECT_EQ(shownRange(FieldId::Lives).lowest, 0);
    EXPECT_EQ(shownRange(FieldId::Lives).highest, 255);

    // Both ends fit, one past either end does not.
    for (const SaveStateField& field : SaveStateFieldMap) {
        SCOPED_TRACE(field.name);
        const ShownRange range = shownRange(field.id);
        // One past the end must mean one more stored unit. For a score that is 100: 3276701 would
        // still round to 32767 and fit, while 3276800 gives 32768 and does not.
        const std::int64_t step = displayKind(field.id) == DisplayKind::ScaledScore ? 100 : 1;
        // Tests whether there is a value at all, not what it is, so a lowest end that is stored as
        // 0 still counts as fitting.
        EXPECT_TRUE(storedValue(field.id, std::to_string(range.lowest)));
        EXPECT_TRUE(storedValue(field.id, std::to_string(range.highest)));
        EXPECT_FALSE(storedValue(field.id, std::to_string(range.lowest - step)));
        EXPECT_FALSE(storedValue(field.id, std::to_string(range.highest + step)));
    }
}

// ---- storedValues ----

using Texts = std::array<std::string, SaveStateFieldMap.size()>;

// In field order: Score, MaxScore, CurrentPPower, MaxPPower, Lives, CurrentAPower, MaxAPower,
// BossPower, MaxBossPower.
const Texts goodTexts { "12345", "99900", "10", "20", "3", "30", "40", "50", "60" };

// The nine texts lead to nine different numbers, so two fields swapped on the way would show up in
// the comparison at the end.
TEST(StoredValues, TurnsAllNineTexts)
{
    SaveStateValues expected;
    // The text is "12345": 123.45 after the division, rounded to 123.
    expected.Score = 123;
    expected.MaxScore = 999;
    expected.CurrentPPower = 10;
    expected.MaxPPower = 20;
    expected.Lives = 3;
    expected.CurrentAPower = 30;
    expected.MaxAPower = 40;
    expected.BossPower = 50;
    expected.MaxBossPower = 60;
    const Result<SaveStateValues, FieldRangeError> stored = storedValues(goodTexts);
    // Ends the test before value() is called on a result that holds an error. The message is
    // streamed only when the assertion fails, so error() is not called on a good result.
    ASSERT_TRUE(stored) << stored.error().what();
    EXPECT_EQ(stored.value(), expected);
}

struct MisfitCase {
    std::string name;
    // Replacements made on top of goodTexts; the texts not listed here all fit, so a misfit can
    // come only from these.
    std::vector<std::pair<FieldId, std::string>> changes;
    // The one field the error has to name, even when several of the changed texts do not fit.
    FieldId expected;
    std::string message;
};

class StoredValuesMisfit : public ::testing::TestWithParam<MisfitCase> { };

TEST_P(StoredValuesMisfit, NamesTheFirstTextThatDoesNotFit)
{
    Texts texts = goodTexts;
    // The field's enumerator serves as the index, so the texts must stand in the order of the
    // FieldId values. A reordered enum would put these texts in the wrong places.
    for (const auto& [field, text] : GetParam().changes)
        texts[static_cast<std::size_t>(field)] = text;
    const Result<SaveStateValues, FieldRangeError> stored = storedValues(texts);
    ASSERT_FALSE(stored) << "no FieldRangeError";
    const FieldRangeError& error = stored.error();
    EXPECT_EQ(error.field(), GetParam().expected);
    // The error carries the range along with the field, and it must be the one shownRange gives.
    // The actual numbers are pinned by the message in each row.
    EXPECT_EQ(error.range().lowest, shownRange(GetParam().expected).lowest);
    EXPECT_EQ(error.range().highest, shownRange(GetParam().expected).highest);
    EXPECT_EQ(std::string(error.what()), GetParam().message);
}

// The message uses the field's label, "Highest Score", and not the identifier MaxScore. In the
// last row Lives is changed first, yet the error names MaxScore: the texts are checked in field
// order, so the order of the changes plays no part.
INSTANTIATE_TEST_SUITE_P(Cases, StoredValuesMisfit,
    ::testing::Values(MisfitCase { "ScoreTooLarge", { { FieldId::Score, "3276800" } }, FieldId::Score,
                          "Score must be a number from -3276800 to 3276700." },
        MisfitCase { "MaxScoreTooLow", { { FieldId::MaxScore, "-1e7" } }, FieldId::MaxScore,
            "Highest Score must be a number from -3276800 to 3276700." },
        MisfitCase { "LivesTooLarge", { { FieldId::Lives, "256" } }, FieldId::Lives,
            "Lives must be a number from 0 to 255." },
        MisfitCase { "LivesNegative", { { FieldId::Lives, "-1" } }, FieldId::Lives,
            "Lives must be a number from 0 to 255." },
        MisfitCase { "LastPowerUnclamped", { { FieldId::MaxBossPower, "40000" } }, FieldId::MaxBossPower,
            "Max Boss Power must be a number from 0 to 32767." },
        MisfitCase { "FirstOfTwoInFieldOrder", { { FieldId::Lives, "999" }, { FieldId::MaxScore, "1e20" } },
            FieldId::MaxScore, "Highest Score must be a number from -3276800 to 3276700." }),
    caseName<MisfitCase>);

// ---- reformattedScoreText ----

struct ReformatCase {
    std::string name;
    std::string text;
    std::string expected;
};

class ReformattedScoreText : public ::testing::TestWithParam<ReformatCase> { };

TEST_P(ReformattedScoreText, WritesTheNumberAsRead)
{
    const std::string text = reformattedScoreText(GetParam().text);
    EXPECT_EQ(text, GetParam().expected);
    // The result must be a fixed point. "00500" becomes "500", and "500" has to stay as it is.
    EXPECT_EQ(reformattedScoreText(text), text) << "a second save changes the text again";
}

// The text is read and written again with no division by 100 and no rounding to a storable score.
// "12345" therefore stays "12345", although storedValue turns it into 123. The range is not
// checked either: "1e20" comes back as "1E+20". Text without a number becomes "0".
INSTANTIATE_TEST_SUITE_P(Cases, ReformattedScoreText,
    ::testing::Values(ReformatCase { "LeadingZeros", "00500", "500" },
        ReformatCase { "Exponent", "1e5", "100000" }, ReformatCase { "Letters", "abc", "0" },
        ReformatCase { "Empty", "", "0" }, ReformatCase { "NotRounded", "12345", "12345" },
        ReformatCase { "Fraction", "12.50", "12.5" }, ReformatCase { "Blanks", " 1 2 ", "12" },
        ReformatCase { "NegativeZero", "-0", "0" }, ReformatCase { "Huge", "1e20", "1E+20" },
        ReformatCase { "Tiny", "1e-20", "1E-20" },
        ReformatCase { "BeyondADouble", "1e400", "1.79769313486232E+308" },
        ReformatCase { "Hex", "&HFFFF", "-1" }, ReformatCase { "TrailingLetters", "12abc", "12" },
        ReformatCase { "FullWidthDigits", "\uFF10\uFF15\uFF10\uFF10", "500" }),
    caseName<ReformatCase>);

// ---- clampPowerText ----

struct ClampCase {
    std::string name;
    std::string text;
    std::string expected;
};

class ClampPowerText : public ::testing::TestWithParam<ClampCase> { };

// A text that is out of range is replaced by the nearer bound; one that is in range must come back
// character for character.
TEST_P(ClampPowerText, KeepsThePowerBetweenZeroAndTheLimit)
{
    EXPECT_EQ(clampPowerText(GetParam().text, PowerLimit), GetParam().expected);
}

// Setting the clamped text is itself a change; the second run must leave it as it is.
TEST_P(ClampPowerText, SettlesAfterOneReplacement)
{
    const std::string once = clampPowerText(GetParam().text, PowerLimit);
    // Holds because both replacements, "0" and "32767", lie within the range themselves. If they
    // did not, a box that clamps on each change would keep changing its own text.
    EXPECT_EQ(clampPowerText(once, PowerLimit), once);
}

// The decision rests on the number as parsed, before any rounding: "32767.4" is above the limit
// and is replaced, although it would round to 32767. Texts in range keep their spelling, so
// half-typed input such as "-", an empty box or "00042" is not rewritten while someone types. "-0"
// stays because it is not below zero, while "&HFFFF" reads as -1 and becomes "0".
INSTANTIATE_TEST_SUITE_P(Cases, ClampPowerText,
    ::testing::Values(ClampCase { "LimitStays", "32767", "32767" },
        ClampCase { "LimitWrittenOtherwiseStays", "32767.0", "32767.0" }, ClampCase { "ZeroStays", "0", "0" },
        ClampCase { "FractionAboveLimit", "32767.4", "32767" },
        ClampCase { "JustAboveLimit", "32768", "32767" }, ClampCase { "FarAboveLimit", "40000", "32767" },
        ClampCase { "ExponentAboveLimit", "1e9", "32767" }, ClampCase { "BeyondADouble", "1e400", "32767" },
        ClampCase { "SmallNegative", "-0.1", "0" }, ClampCase { "Negative", "-5", "0" },
        ClampCase { "NegativeBeyondADouble", "-1e400", "0" }, ClampCase { "NegativeHexWord", "&HFFFF", "0" },
        ClampCase { "LoneMinusStays", "-", "-" }, ClampCase { "NegativeZeroStays", "-0", "-0" },
        ClampCase { "TrailingLettersStay", "12abc", "12abc" },
        ClampCase { "LeadingZerosStay", "00042", "00042" },
        ClampCase { "ExponentInRangeStays", "1e3", "1e3" }, ClampCase { "LettersStay", "abc", "abc" },
        ClampCase { "LeadingBlankStays", " 7", " 7" }, ClampCase { "EmptyStays", "", "" },
        ClampCase { "HexInRangeStays", "&H7FFF", "&H7FFF" },
        ClampCase { "FractionInRangeStays", "2.5", "2.5" },
        ClampCase { "FullWidthAboveLimit", "\uFF14\uFF10\uFF10\uFF10\uFF10", "32767" },
        ClampCase { "FullWidthNegative", "\uFF0D\uFF15", "0" },
        ClampCase { "FullWidthInRangeStaysAsTyped", "\uFF11\uFF12\uFF13", "\uFF11\uFF12\uFF13" },
        ClampCase { "ZeroWidthSpaceInRangeStays", "1\u200B2", "1\u200B2" }),
    caseName<ClampCase>);

} // namespace
} // namespace tarkanis
