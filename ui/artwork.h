// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarkanis {

// The program's drawings. The icon comes as PNGs rendered from its SVG at build time (Qt reads PNG
// without any plugin); the about box's picture is an SVG resource rendered here directly, so that it
// never depends on an image-format plugin being installed.
QIcon programIcon();
QPixmap aboutPicture(int side, qreal devicePixelRatio);

} // namespace tarkanis
