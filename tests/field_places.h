// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where each field lies in a save state, in the order they are read and written: the one table that
// the tests of every kind check the program against (the end-to-end driver's copy is written from it at
// build time). Written out here rather than taken from SaveStateFieldMap, so that a wrong entry in that
// table shows up. No test framework: the model's, the window's and the build's tools include it alike.

#include "save_state_fields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tarkanis::test {

struct FieldPlace {
    FieldId field;
    std::uint32_t offset;
    std::size_t width;
    std::string_view name; // as the end-to-end driver names it
};

inline constexpr std::array<FieldPlace, 9> ExpectedFieldPlaces { {
    { FieldId::Score, 6433, 2, "Score" },
    { FieldId::MaxScore, 6437, 2, "MaxScore" },
    { FieldId::CurrentPPower, 7223, 2, "CurrentPPower" },
    { FieldId::MaxPPower, 7225, 2, "MaxPPower" },
    { FieldId::Lives, 7279, 1, "Lives" },
    { FieldId::CurrentAPower, 7351, 2, "CurrentAPower" },
    { FieldId::MaxAPower, 7353, 2, "MaxAPower" },
    { FieldId::BossPower, 9911, 2, "BossPower" },
    { FieldId::MaxBossPower, 9913, 2, "MaxBossPower" },
} };

// The expected place of `field`.
constexpr const FieldPlace& expectedPlace(FieldId field)
{
    for (const FieldPlace& place : ExpectedFieldPlaces) {
        if (place.field == field)
            return place;
    }
    std::abort(); // the table holds every field
}

} // namespace tarkanis::test
