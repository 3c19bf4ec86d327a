// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A build tool: renders an SVG drawing into square PNGs, so that the program and the icon theme get
// ready-made images and no start-up pays for rasterising the drawing. An output named *.ico gets a
// comma-separated list of sides and becomes one Windows icon holding a PNG for each.
// Usage: render_icon SOURCE.svg SIDE OUTPUT.png [SIDES OUTPUT.ico | SIDE OUTPUT.png ...]

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <optional>

namespace {

std::optional<int> sideOf(const QString& text)
{
    bool isNumber = false;
    const int side = text.toInt(&isNumber);
    if (!isNumber || side < 1 || side > 4096)
        return std::nullopt;
    return side;
}

QByteArray pngOf(QSvgRenderer& renderer, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

template <typename Word> void append(QByteArray& out, Word value)
{
    const Word little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file whose images are PNGs, as Windows has read them since Vista: a header, one directory
// entry per image, then the images. A side of 256 is written as 0.
QByteArray icoOf(const QList<std::pair<int, QByteArray>>& images)
{
    QByteArray ico;
    append<quint16>(ico, 0);
    append<quint16>(ico, 1); // an icon, not a cursor
    append<quint16>(ico, static_cast<quint16>(images.size()));
    auto offset = static_cast<quint32>(6 + 16 * images.size());
    for (const auto& [side, png] : images) {
        ico.append(static_cast<char>(side >= 256 ? 0 : side));
        ico.append(static_cast<char>(side >= 256 ? 0 : side));
        ico.append('\0'); // no palette
        ico.append('\0');
        append<quint16>(ico, 1); // colour planes
        append<quint16>(ico, 32); // bits per pixel
        append<quint32>(ico, static_cast<quint32>(png.size()));
        append<quint32>(ico, offset);
        offset += static_cast<quint32>(png.size());
    }
    for (const auto& image : images)
        ico.append(image.second);
    return ico;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
            "usage: render_icon SOURCE.svg SIDE OUTPUT.png [SIDES OUTPUT.ico | SIDE OUTPUT.png ...]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is not a drawing that can be rendered\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        const QString output = QString::fromLocal8Bit(argv[i + 1]);
        const bool icon = output.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
        QList<std::pair<int, QByteArray>> images;
        for (const QString& text : QString::fromLocal8Bit(argv[i]).split(QLatin1Char(','))) {
            const std::optional<int> side = sideOf(text);
            if (!side || (!icon && !images.isEmpty()) || (icon && *side > 256)) {
                std::fprintf(stderr,
                    "render_icon: %s is not a side from 1 to 4096 pixels (or for an .ico, sides up to 256 "
                    "separated by commas)\n",
                    argv[i]);
                return 2;
            }
            images.append({ *side, pngOf(renderer, *side) });
            if (images.last().second.isEmpty()) {
                std::fprintf(stderr, "render_icon: cannot make a PNG of %d pixels\n", *side);
                return 1;
            }
        }
        QFile file(output);
        const QByteArray bytes = icon ? icoOf(images) : images.first().second;
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
