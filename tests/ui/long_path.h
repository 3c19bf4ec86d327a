// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

namespace tarkanis::test {

// 661 characters, as long as the path that once ran off a message box.
inline QString longPath()
{
    return QStringLiteral("/home/player") + QStringLiteral("/saves").repeated(106)
        + QStringLiteral("/tarkanis.zs1");
}

} // namespace tarkanis::test
