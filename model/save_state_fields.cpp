// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fields.h"

#include "file_access.h"

#include <system_error>

namespace tarkanis {
namespace {

using FieldBytes = std::array<std::byte, 2>;

// Little-endian, two's complement: the SNES's own order, whatever the host's.
FieldBytes encode(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return { static_cast<std::byte>(bits & 0xFFu), static_cast<std::byte>((bits >> 8) & 0xFFu) };
}

std::int32_t decode(const SaveStateField& field, const FieldBytes& bytes)
{
    const auto low = std::to_integer<std::uint32_t>(bytes[0]);
    if (field.width == 1)
        return static_cast<std::int32_t>(low);
    const auto word = static_cast<std::uint16_t>(low | (std::to_integer<std::uint32_t>(bytes[1]) << 8));
    return field.isSigned ? static_cast<std::int16_t>(word) : word;
}

std::span<std::byte> fieldSpan(const SaveStateField& field, FieldBytes& bytes)
{
    return std::span(bytes).first(field.width);
}

} // namespace

SaveStateError::SaveStateError(Kind kind, const std::filesystem::path& path, const std::string& message)
    : std::runtime_error(message)
    , m_kind(kind)
    , m_path(path)
{ }

std::string quotedPath(const std::filesystem::path& path)
{
    // Appended piece by piece: g++ 12 at -O3 gives a false -Wrestrict warning for "\"" + std::string.
    std::string text = "\"";
    text += path.string();
    text += '"';
    return text;
}

void setFieldValue(SaveStateValues& values, FieldId id, std::int32_t value)
{
    const SaveStateField& field = fieldInfo(id);
    if (value < field.lowest() || value > field.highest())
        throw std::out_of_range(std::string(field.name) + " cannot hold " + std::to_string(value));
    std::visit(
        [&](auto member) {
            values.*member = static_cast<std::remove_reference_t<decltype(values.*member)>>(value);
        },
        field.member);
}

SaveStateValues readSaveState(const std::filesystem::path& path)
{
    SaveStateFile file(path, SaveStateFile::Mode::Read);
    SaveStateValues values;
    for (const SaveStateField& field : SaveStateFieldMap) {
        FieldBytes bytes {};
        file.readAt(field.offset(), fieldSpan(field, bytes));
        setFieldValue(values, field.id, decode(field, bytes));
    }
    file.close();
    return values;
}

void writeSaveState(const std::filesystem::path& path, const SaveStateValues& values)
{
    SaveStateFile file(path, SaveStateFile::Mode::ReadWrite);

    // Keep what the fields hold now, so that a write that fails part-way can put it back.
    std::array<FieldBytes, SaveStateFieldMap.size()> before {};
    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i)
        file.readAt(SaveStateFieldMap[i].offset(), fieldSpan(SaveStateFieldMap[i], before[i]));

    const auto restore = [&](std::size_t fieldsTouched) {
        bool restored = true;
        for (std::size_t i = 0; i < fieldsTouched; ++i) {
            const SaveStateField& field = SaveStateFieldMap[i];
            restored = file.tryWriteAt(field.offset(), fieldSpan(field, before[i])) == 0 && restored;
        }
        return file.trySync() == 0 && restored;
    };
    const auto failWrite = [&](const std::string& what, std::size_t fieldsTouched) {
        const bool restored = restore(fieldsTouched);
        file.fail(SaveStateError::Kind::WriteFailed,
            "Writing the file " + quotedPath(path) + " failed: " + what + "."
                + (restored ? " The file was left as it was."
                            : " Its earlier contents could not all be put back, so it may be damaged."));
    };

    for (std::size_t i = 0; i < SaveStateFieldMap.size(); ++i) {
        const SaveStateField& field = SaveStateFieldMap[i];
        FieldBytes bytes = encode(fieldValue(values, field.id));
        if (const int error = file.tryWriteAt(field.offset(), fieldSpan(field, bytes)); error != 0)
            failWrite(std::generic_category().message(error), i + 1);
    }
    // Success means the bytes are on the storage device, not only in the system's cache.
    if (const int error = file.trySync(); error != 0)
        failWrite(std::generic_category().message(error), SaveStateFieldMap.size());
    file.close();
}

} // namespace tarkanis
