// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"

#include "version.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QtDebug>
#include <algorithm>
#include <vector>

namespace tarkanis {

QIcon programIcon()
{
    // PNGs rendered when the program was built, one folder "<N>x<N>" for each size the build embeds
    // (resources/CMakeLists.txt lists them once); QIcon reads each one only when a size is asked for.
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& size : folder.entryList(QDir::Dirs)) {
        const int side = size.section(QLatin1Char('x'), 0, 0).toInt();
        icon.addFile(folder.filePath(QStringLiteral("%1/%2.png").arg(size, QLatin1String(ApplicationId))),
            QSize(side, side));
    }
    return icon;
}

namespace {

#ifdef Q_OS_WIN
// Windows has no SVG image plugin here, so the picture comes as PNGs rendered when the program was
// built, one for each ratio Windows scales a screen by, at the box's size at its own font: there the
// one with the pixels asked for is shown as it was drawn. Any other size is scaled from the next
// larger one, which loses far less than scaling up would. Linux keeps the SVG, which its scales and
// fonts can ask for at any size at all.
QString aboutPictureFile(int pixels)
{
    const QDir folder(QStringLiteral(":/images/about"));
    std::vector<int> drawn;
    for (const QString& name : folder.entryList({ QStringLiteral("*.png") }, QDir::Files))
        drawn.push_back(QFileInfo(name).completeBaseName().toInt());
    if (drawn.empty())
        return {};
    std::sort(drawn.begin(), drawn.end());
    const auto larger = std::lower_bound(drawn.begin(), drawn.end(), pixels);
    return folder.filePath(QStringLiteral("%1.png").arg(larger == drawn.end() ? drawn.back() : *larger));
}
#endif

} // namespace

QPixmap aboutPicture(int side, qreal devicePixelRatio)
{
    const int pixels = qRound(side * devicePixelRatio);
#ifdef Q_OS_WIN
    QImageReader reader(aboutPictureFile(pixels), "png");
#else
    // Read through Qt's SVG image plugin rather than a renderer linked into the program: linked, the SVG
    // library was loaded before main into the program's global scope, which the dynamic loader searches
    // for every symbol it binds. Qt opens the plugin, and the library with it, by dlopen in a scope of
    // its own. The plugin draws the picture at the size asked for, so it is sharp at any ratio.
    QImageReader reader(QStringLiteral(":/images/about.svg"), "svg");
#endif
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
