// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>

namespace tarkanis {

// Layouts are drawn in twips, 1440 to the inch: 15 twips are one device-independent pixel at 96 dpi.
// Qt's high-DPI scaling turns those pixels into device pixels.
constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

constexpr QRect toPixels(TwipsRect rect)
{
    return QRect(twipsToPixels(rect.left), twipsToPixels(rect.top), twipsToPixels(rect.width),
        twipsToPixels(rect.height));
}

} // namespace tarkanis
