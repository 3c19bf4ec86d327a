// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarkanis {

// The program's drawings. The icon comes as PNGs rendered from its SVG at build time (Qt reads PNG
// without any plugin). The about box's picture is an SVG resource read through Qt's SVG image-format
// plugin, at the size it is shown at; without that plugin the picture is null and a warning says why.
// On Windows, which has no such plugin, it comes as PNGs rendered at build time for each of its scales.
QIcon programIcon();
QPixmap aboutPicture(int side, qreal devicePixelRatio);

} // namespace tarkanis
