// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <initializer_list>

namespace tarkanis {

// The contrast of two colours as WCAG 2 defines it, from 1 (none) to 21 (black on white).
qreal contrastRatio(const QColor& first, const QColor& second);

// The contrast at which WCAG counts ordinary text as readable.
constexpr qreal ReadableContrast = 4.5;

// The first of `preferred` that is readable on `background`; where none is, black or white,
// whichever stands out more (one of them always reaches 4.5:1).
QColor readableInk(std::initializer_list<QColor> preferred, const QColor& background);

} // namespace tarkanis
