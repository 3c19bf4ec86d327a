// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"

#include "version.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tarkanis {

namespace {

QPixmap render(const QString& resource, int side, qreal devicePixelRatio)
{
    const int pixels = qRound(side * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QIcon programIcon()
{
    // PNGs rendered when the program was built; QIcon reads each one only when a size is asked for.
    QIcon icon;
    for (const int side : { 16, 24, 32, 48, 64 })
        icon.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(side).arg(QLatin1String(ApplicationId)),
            QSize(side, side));
    return icon;
}

QPixmap aboutPicture(int side, qreal devicePixelRatio)
{
    return render(QStringLiteral(":/images/about.svg"), side, devicePixelRatio);
}

} // namespace tarkanis
