// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace tarkanis {

namespace {

// Undoes the sRGB curve for a channel from 0 to 1, since luminance weights hold only for linear
// light: 0.5 becomes about 0.214.
qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

qreal relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

qreal contrastRatio(const QColor& first, const QColor& second)
{
    const qreal a = relativeLuminance(first);
    const qreal b = relativeLuminance(second);
    // Putting the lighter colour on top makes the argument order irrelevant; white and black give
    // 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableInk(std::initializer_list<QColor> preferred, const QColor& background)
{
    for (const QColor& ink : preferred) {
        // An invalid QColor has black's components, so unchecked it could pass on a light
        // background.
        if (ink.isValid() && contrastRatio(ink, background) >= ReadableContrast)
            return ink;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // Both ratios meet near luminance 0.179, at about 4.58.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace tarkanis
