// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>
#include <QtGlobal>
#include <algorithm>
#include <span>

namespace tarkanis {

// Layouts are drawn in twips, 1440 to the inch: 15 twips are one device-independent pixel at 96 dpi
// and at the narrow font the layouts were drawn for. A window whose font needs more room draws every
// rectangle larger by one factor, which keeps the layout's proportions; Qt's high-DPI scaling then
// turns these pixels into device pixels.
constexpr int twipsToPixels(int twips, qreal factor = 1.0)
{
    return qRound(twips * factor / 15.0);
}

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

constexpr QRect toPixels(TwipsRect rect, qreal factor = 1.0)
{
    return QRect(twipsToPixels(rect.left, factor), twipsToPixels(rect.top, factor),
        twipsToPixels(rect.width, factor), twipsToPixels(rect.height, factor));
}

// What one control needs to show its text whole: `pixels` along a side to which the layout gives
// `twips`.
struct LayoutNeed {
    int pixels;
    int twips;
};

// The smallest factor, never below 1, at which every need gets its pixels from twipsToPixels.
constexpr qreal layoutFactor(std::span<const LayoutNeed> needs)
{
    qreal factor = 1.0;
    for (const LayoutNeed& need : needs) {
        if (need.twips > 0)
            factor = std::max(factor, need.pixels * 15.0 / need.twips);
    }
    return factor;
}

} // namespace tarkanis
