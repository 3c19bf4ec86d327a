// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTest>

// Waits for what the event loop brings about, in place of Qt Test's QTRY_ macros: on Qt 6.8 those keep
// their timeout as a std::chrono duration and narrow it to int inside the macro, which GCC 14 reports
// at every use. qWaitFor with an int timeout compiles clean on Qt 6.4 and 6.8 alike.

namespace tarkanis::test {

// As long as a QTRY_ check waits by default.
inline constexpr int EventLoopWaitMs = 5000;

// Runs the event loop until `condition` holds, for at most EventLoopWaitMs; true if it came to hold.
template <typename Condition> [[nodiscard]] bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, EventLoopWaitMs);
}

} // namespace tarkanis::test

// QCOMPARE once both sides agree or the wait is over, so that a failure still shows both values.
#define COMPARE_EVENTUALLY(actual, expected)                                                                 \
    do {                                                                                                     \
        if (!tarkanis::test::eventually([&] { return (actual) == (expected); }))                             \
            QCOMPARE(actual, expected);                                                                      \
    } while (false)
