// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"

#include "version.h"

#include <QImageReader>
#include <QtDebug>

namespace tarkanis {

QIcon programIcon()
{
    // PNGs rendered when the program was built; QIcon reads each one only when a size is asked for.
    QIcon icon;
    for (const int side : { 16, 24, 32, 48, 64 })
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(side).arg(QLatin1String(ApplicationId)),
            QSize(side, side));
    return icon;
}

// Read through Qt's SVG image plugin rather than a renderer linked into the program: linked, the SVG
// library was loaded before main into the program's global scope, which the dynamic loader searches for
// every symbol it binds. Qt opens the plugin, and the library with it, by dlopen in a scope of its own.
QPixmap aboutPicture(int side, qreal devicePixelRatio)
{
    const int pixels = qRound(side * devicePixelRatio);
    QImageReader reader(QStringLiteral(":/images/about.svg"), "svg");
    // The plugin draws the picture at this size, so it is sharp at any ratio, never scaled from a bitmap.
    reader.setScaledSize(QSize(pixels, pixels));
    QImage image = reader.read();
    if (image.isNull()) {
        // The box still opens, only without its picture; the warning says why.
        qWarning("The about box's picture cannot be read: %s", qPrintable(reader.errorString()));
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace tarkanis
