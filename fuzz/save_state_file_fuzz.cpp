// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes files of fuzzer-chosen contents and lengths, then reads and writes them through the model:
// a short file is refused and left alone; a long enough one reads the values its bytes hold, takes
// new values without a change to any other byte or to its length, and reads them back.
#include "field_text.h"
#include "fuzz_check.h"
#include "save_state_fields.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using tarkanis::Result;
using tarkanis::SaveStateError;
using tarkanis::SaveStateField;
using tarkanis::SaveStateFieldMap;
using tarkanis::SaveStateValues;

// Files stay small so that runs are fast; the longest is well past the last field.
constexpr std::size_t LongestFile = 12000;
constexpr std::size_t MinimumSize = tarkanis::MinimumSaveStateSize;

// Hands out the input's bytes in order, and zeros once they run out.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    std::uint8_t byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    std::uint16_t word()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    Bytes rest() const { return Bytes(m_data + std::min(m_position, m_size), m_data + m_size); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// One file per process, removed when the process ends normally.
class ScratchFile {
public:
    ScratchFile()
        : m_path(std::filesystem::temp_directory_path()
            / ("tarkanis_save_state_fuzz_" + std::to_string(::getpid()) + ".zst"))
    { }
    ~ScratchFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    void write(const Bytes& bytes) const
    {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        FUZZ_CHECK(out.good(), "cannot write the scratch file " + m_path.string());
    }

    Bytes read() const
    {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(m_path, error);
        FUZZ_CHECK(!error, "cannot find the size of the scratch file " + m_path.string());
        Bytes bytes(static_cast<std::size_t>(size));
        std::ifstream in(m_path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FUZZ_CHECK(in.good(), "cannot read the scratch file " + m_path.string());
        return bytes;
    }

private:
    std::filesystem::path m_path;
};

const ScratchFile& scratchFile()
{
    static const ScratchFile file;
    return file;
}

// The field's value from the file's own bytes: little-endian, two's complement for signed words.
std::int32_t decodeField(const SaveStateField& field, const Bytes& file)
{
    const std::uint32_t low = file[field.offset()];
    if (field.width == 1)
        return static_cast<std::int32_t>(low);
    const auto word = static_cast<std::uint16_t>(low | (std::uint32_t { file[field.offset() + 1] } << 8));
    return field.isSigned ? std::int32_t { static_cast<std::int16_t>(word) } : std::int32_t { word };
}

constexpr std::array<bool, MinimumSize> fieldByteMask()
{
    std::array<bool, MinimumSize> mask {};
    for (const SaveStateField& field : SaveStateFieldMap)
        for (std::size_t i = 0; i < field.width; ++i)
            mask[field.offset() + i] = true;
    return mask;
}

// The runs of bytes between the fields, in file order; the last one reaches past the end of any file.
struct ByteRun {
    std::size_t begin;
    std::size_t end;
};
constexpr std::array<ByteRun, SaveStateFieldMap.size() + 1> runsOutsideFields()
{
    std::array<ByteRun, SaveStateFieldMap.size() + 1> runs {};
    std::array<SaveStateField, SaveStateFieldMap.size()> fields = SaveStateFieldMap;
    std::ranges::sort(fields, {}, &SaveStateField::position);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        runs[i] = { begin, fields[i].offset() };
        begin = fields[i].offset() + fields[i].width;
    }
    runs.back() = { begin, SIZE_MAX };
    return runs;
}

// The first offset outside the fields at which two files of the same length differ. Compares whole runs,
// not byte by byte: a loop over every byte would take most of the time of a run.
std::optional<std::size_t> changeOutsideFields(const Bytes& before, const Bytes& after)
{
    for (const ByteRun& run : runsOutsideFields()) {
        const std::size_t end = std::min(run.end, before.size());
        if (run.begin >= end)
            continue;
        const auto first = before.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto last = before.begin() + static_cast<std::ptrdiff_t>(end);
        const auto other = after.begin() + static_cast<std::ptrdiff_t>(run.begin);
        if (!std::equal(first, last, other))
            return static_cast<std::size_t>(std::mismatch(first, last, other).first - before.begin());
    }
    return std::nullopt;
}

static_assert(MinimumSize == 9915);
static_assert(std::ranges::count(fieldByteMask(), true) == 17, "the nine fields cover 17 bytes");

std::string describe(const SaveStateValues& values)
{
    std::string text;
    for (const SaveStateField& field : SaveStateFieldMap)
        text += std::string(field.name) + "=" + std::to_string(tarkanis::fieldValue(values, field.id)) + " ";
    return text;
}

std::string firstDifference(const Bytes& expected, const Bytes& actual)
{
    if (expected.size() != actual.size())
        return "length " + std::to_string(expected.size()) + " became " + std::to_string(actual.size());
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin());
    if (e == expected.end())
        return "no difference";
    return "byte at offset " + std::to_string(e - expected.begin()) + " was " + std::to_string(*e) + ", is "
        + std::to_string(*a);
}

// A file shorter than the fields reach is refused as too short, whatever the operation.
template <typename Value>
void expectTooShort(const char* operation, std::size_t length, const Result<Value, SaveStateError>& result)
{
    const std::string context = std::string(operation) + " on a file of " + std::to_string(length) + " bytes";
    if (result)
        FUZZ_FAIL("a too-short file is refused", context + " succeeded");
    const SaveStateError& error = result.error();
    FUZZ_CHECK(error.kind() == SaveStateError::Kind::TooShort,
        context + " failed with kind " + std::to_string(static_cast<int>(error.kind())) + ": "
            + error.what());
}

// A file long enough for the fields is always accepted, whatever its contents.
template <typename Value>
Value expectAccepted(const char* operation, std::size_t length, const Result<Value, SaveStateError>& result)
{
    if (!result)
        FUZZ_FAIL("a long enough file is accepted",
            std::string(operation) + " on a file of " + std::to_string(length)
                + " bytes failed: " + result.error().what());
    return result.value();
}

// What a load followed by a save without edits stores: every value as it was, except a negative power,
// which the clamp turns into 0 as soon as the box shows it.
void checkShownTextRoundTrip(const SaveStateValues& values)
{
    std::array<std::string, SaveStateFieldMap.size()> texts;
    SaveStateValues expected = values;
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        texts[i] = tarkanis::shownText(field.id, values);
        std::int32_t value = tarkanis::fieldValue(values, field.id);
        if (tarkanis::displayKind(field.id) == tarkanis::DisplayKind::Power) {
            texts[i] = tarkanis::clampPowerText(texts[i], tarkanis::PowerLimit);
            value = std::max(value, 0);
            tarkanis::setFieldValue(expected, field.id, value);
        }
        const std::optional<std::int32_t> stored = tarkanis::storedValue(field.id, texts[i]);
        FUZZ_CHECK(stored == value,
            std::string(field.name) + " " + std::to_string(tarkanis::fieldValue(values, field.id)) + " shows "
                + tarkanis::fuzz::printable(texts[i]) + ", which stores "
                + (stored ? std::to_string(*stored) : std::string("nothing")));
    }
    const Result<SaveStateValues, tarkanis::FieldRangeError> stored = tarkanis::storedValues(texts);
    if (!stored)
        FUZZ_FAIL("shown texts can be stored",
            "shown texts of " + describe(values) + "are refused: " + stored.error().what());
    FUZZ_CHECK(stored.value() == expected,
        "shown texts of " + describe(values) + "store " + describe(stored.value()));
}

SaveStateValues valuesFrom(InputReader& input)
{
    SaveStateValues values;
    for (const SaveStateField& field : SaveStateFieldMap) {
        const std::int32_t value = field.width == 1
            ? std::int32_t { input.byte() }
            : std::int32_t { static_cast<std::int16_t>(input.word()) };
        tarkanis::setFieldValue(values, field.id, value);
    }
    return values;
}

// Lengths on both sides of the smallest accepted one are equally likely, and a selector of 0 gives the
// two lengths next to the boundary.
std::size_t lengthFrom(InputReader& input)
{
    const bool longEnough = (input.byte() & 1u) != 0;
    const std::size_t selector = input.word();
    return longEnough ? MinimumSize + selector % (LongestFile - MinimumSize + 1)
                      : MinimumSize - 1 - selector % MinimumSize;
}

// The rest of the input, cut or repeated to the length, or zeros when nothing is left.
Bytes contentsFrom(const InputReader& input, std::size_t length)
{
    Bytes file = input.rest();
    if (file.empty() || file.size() >= length) {
        file.resize(length, 0);
        return file;
    }
    // Doubles what is filled in on each step, so that a one-byte pattern does not cost a step per byte.
    const std::size_t patternSize = file.size();
    file.resize(length);
    for (std::size_t filled = patternSize; filled < length; filled *= 2)
        std::copy_n(file.begin(), std::min(filled, length - filled),
            file.begin() + static_cast<std::ptrdiff_t>(filled));
    return file;
}

void checkTooShortFile(const ScratchFile& scratch, const Bytes& original, const SaveStateValues& values)
{
    expectTooShort("a read", original.size(), tarkanis::tryReadSaveState(scratch.path()));
    expectTooShort("a save", original.size(), tarkanis::trySaveState(scratch.path(), values));
    const Bytes after = scratch.read();
    FUZZ_CHECK(after == original, "a refused write changed the file: " + firstDifference(original, after));
}

void checkLongEnoughFile(const ScratchFile& scratch, const Bytes& original, const SaveStateValues& values)
{
    const std::size_t length = original.size();
    const auto read
        = [&] { return expectAccepted("a read", length, tarkanis::tryReadSaveState(scratch.path())).values; };
    const auto write = [&](const SaveStateValues& newValues) {
        expectAccepted("a save", length, tarkanis::trySaveState(scratch.path(), newValues));
    };

    const SaveStateValues before = read();
    for (const SaveStateField& field : SaveStateFieldMap)
        FUZZ_CHECK(tarkanis::fieldValue(before, field.id) == decodeField(field, original),
            std::string(field.name) + " read " + std::to_string(tarkanis::fieldValue(before, field.id))
                + ", its bytes hold " + std::to_string(decodeField(field, original)));
    checkShownTextRoundTrip(before);

    write(before);
    const Bytes unchanged = scratch.read();
    FUZZ_CHECK(unchanged == original,
        "writing back the values read changed the file: " + firstDifference(original, unchanged));

    write(values);
    const Bytes after = scratch.read();
    FUZZ_CHECK(after.size() == length, firstDifference(original, after));
    const std::optional<std::size_t> changed = changeOutsideFields(original, after);
    FUZZ_CHECK(!changed,
        "writing " + describe(values) + "changed the byte at offset " + std::to_string(*changed) + " from "
            + std::to_string(original[*changed]) + " to " + std::to_string(after[*changed]));
    for (const SaveStateField& field : SaveStateFieldMap)
        FUZZ_CHECK(decodeField(field, after) == tarkanis::fieldValue(values, field.id),
            std::string(field.name) + " written as " + std::to_string(tarkanis::fieldValue(values, field.id))
                + ", its bytes hold " + std::to_string(decodeField(field, after)));

    const SaveStateValues reread = read();
    FUZZ_CHECK(reread == values, "wrote " + describe(values) + "read back " + describe(reread));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    const SaveStateValues values = valuesFrom(input);
    const std::size_t length = lengthFrom(input);
    const Bytes original = contentsFrom(input, length);

    const ScratchFile& scratch = scratchFile();
    scratch.write(original);
    if (length < MinimumSize)
        checkTooShortFile(scratch, original, values);
    else
        checkLongEnoughFile(scratch, original, values);
    return 0;
}
