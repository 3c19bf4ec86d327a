// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The model's reads and writes with their errors thrown, for the tests, the fuzzer and the benchmark:
// each ends a case on any failure, and one catch, with the kind, the path and the message in one
// object, reads more plainly there than a check after every call.

#include "save_state_fields.h"

#include <filesystem>

namespace tarkanis {

inline SaveStateValues readSaveState(const std::filesystem::path& path, FileStamp& stamp)
{
    Result<ExpectedFile, SaveStateError> loaded = tryReadSaveState(path);
    if (!loaded)
        throw loaded.error();
    stamp = loaded.value().stamp;
    return loaded.value().values;
}

inline SaveStateValues readSaveState(const std::filesystem::path& path)
{
    FileStamp ignored;
    return readSaveState(path, ignored);
}

inline FileStamp stampOrThrow(const Result<FileStamp, SaveStateError>& saved)
{
    if (!saved)
        throw saved.error();
    return saved.value();
}

inline FileStamp writeSaveState(const std::filesystem::path& path, const SaveStateValues& values)
{
    return stampOrThrow(trySaveState(path, values));
}

inline FileStamp writeSaveState(
    const std::filesystem::path& path, const SaveStateValues& values, const ExpectedFile& expected)
{
    Result<ExpectedFile, SaveStateError> saved = trySaveState(path, values, expected);
    if (!saved)
        throw saved.error();
    return saved.value().stamp;
}

} // namespace tarkanis
