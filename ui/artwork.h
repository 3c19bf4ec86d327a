// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarkanis {

// The program's drawings are SVG resources, rendered here directly so that they never depend on an
// image-format plugin being installed.
QIcon programIcon();
QPixmap aboutPicture(int side, qreal devicePixelRatio);

} // namespace tarkanis
