// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A build tool: renders an SVG drawing into square PNGs, so that the program and the icon theme get
// ready-made images and no start-up pays for rasterising the drawing. An output named *.ico gets a
// comma-separated list of sides and becomes one Windows icon holding a PNG for each. An output named
// *.bmp gets WIDTHxHEIGHT and becomes a picture for the installer's pages: the drawing centred, as large
// as fits with a margin, on white, since those pages show no transparency.
// Usage: render_icon SOURCE.svg SIDE OUTPUT.png [SIDES OUTPUT.ico | WxH OUTPUT.bmp | SIDE OUTPUT.png ...]

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QtEndian>
#include <algorithm>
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

QImage imageOf(QSvgRenderer& renderer, QSize size, const QRectF& drawing, QColor background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, drawing);
    painter.end();
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngOf(QSvgRenderer& renderer, int side)
{
    return encoded(imageOf(renderer, { side, side }, QRectF(0, 0, side, side), Qt::transparent), "PNG");
}

// WIDTHxHEIGHT, each from 1 to 4096 pixels.
std::optional<QSize> sizeOf(const QString& text)
{
    const QStringList sides = text.split(QLatin1Char('x'));
    if (sides.size() != 2)
        return std::nullopt;
    const std::optional<int> width = sideOf(sides[0]);
    const std::optional<int> height = sideOf(sides[1]);
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

QByteArray bmpOf(QSvgRenderer& renderer, QSize size)
{
    const int margin = std::min(size.width(), size.height()) / 10;
    const int side = std::min(size.width(), size.height()) - 2 * margin;
    const QRectF drawing((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
    return encoded(imageOf(renderer, size, drawing, Qt::white).convertToFormat(QImage::Format_RGB888), "BMP");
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

bool write(const QString& output, const QByteArray& bytes)
{
    QFile file(output);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(output));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
            "usage: render_icon SOURCE.svg SIDE OUTPUT.png [SIDES OUTPUT.ico | WxH OUTPUT.bmp | SIDE "
            "OUTPUT.png ...]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: %s is not a drawing that can be rendered\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        const QString output = QString::fromLocal8Bit(argv[i + 1]);
        if (output.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
            const std::optional<QSize> size = sizeOf(QString::fromLocal8Bit(argv[i]));
            if (!size) {
                std::fprintf(
                    stderr, "render_icon: %s is not WIDTHxHEIGHT, each from 1 to 4096 pixels\n", argv[i]);
                return 2;
            }
            if (!write(output, bmpOf(renderer, *size)))
                return 1;
            continue;
        }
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
        if (!write(output, icon ? icoOf(images) : images.first().second))
            return 1;
    }
    return 0;
}
