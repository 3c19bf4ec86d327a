// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace tarkanis;

class ArtworkTest : public QObject {
    Q_OBJECT

private slots:
    // First, before any other test has loaded the SVG plugin into this process.
    void aboutPictureWithoutTheSvgPluginIsNullAndSaysWhy();
    void programIconHasEachWindowSize_data();
    void programIconHasEachWindowSize();
    void aboutPictureHasTheDevicePixelsItIsShownAt_data();
    void aboutPictureHasTheDevicePixelsItIsShownAt();
    void aboutPictureIsDrawnForItsDevicePixels();
    void aboutPictureAtAWindowsScaleIsTheImageDrawnForIt_data();
    void aboutPictureAtAWindowsScaleIsTheImageDrawnForIt();
};

// The picture comes from an image-format plugin; where none can be found the box must not show a
// blank picture without a word.
void ArtworkTest::aboutPictureWithoutTheSvgPluginIsNullAndSaysWhy()
{
#ifdef Q_OS_WIN
    QSKIP("On Windows the picture comes from PNGs, which Qt reads without a plugin");
#endif
    const QStringList paths = QCoreApplication::libraryPaths();
    QTemporaryDir noPlugins;
    QVERIFY(noPlugins.isValid());
    QCoreApplication::setLibraryPaths({ noPlugins.path() });
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^The about box's picture cannot be read: .+")));
    const QPixmap picture = aboutPicture(40, 1.0);
    QCoreApplication::setLibraryPaths(paths);
    QVERIFY(picture.isNull());
}

void ArtworkTest::programIconHasEachWindowSize_data()
{
    QTest::addColumn<int>("side");
    for (const int side : { 16, 24, 32, 48, 64 })
        QTest::addRow("%dx%d", side, side) << side;
}

// Each size is an image of its own, drawn for it: not missing, not scaled from another, not blank.
void ArtworkTest::programIconHasEachWindowSize()
{
    QFETCH(int, side);

    const QIcon icon = programIcon();
    QVERIFY(icon.availableSizes().contains(QSize(side, side)));
    const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage();
    QCOMPARE(image.size(), QSize(side, side));
    // The disk's rounded corner leaves the very corner clear; its label window is solid.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(side / 2, side * 5 / 8)), 255);
    QVERIFY(!image.allGray());
}

void ArtworkTest::aboutPictureHasTheDevicePixelsItIsShownAt_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("pixels");

    QTest::newRow("80 at 1") << 80 << 1.0 << 80;
    QTest::newRow("80 at 2") << 80 << 2.0 << 160;
    QTest::newRow("53 at 1.5, rounded") << 53 << 1.5 << 80;
    QTest::newRow("small, 16 at 1") << 16 << 1.0 << 16;
}

// A null picture here means that Qt's SVG image plugin is missing (qt6-svg-plugins; on Debian 12,
// libqt6svg6).
void ArtworkTest::aboutPictureHasTheDevicePixelsItIsShownAt()
{
    QFETCH(int, side);
    QFETCH(qreal, ratio);
    QFETCH(int, pixels);

    const QPixmap picture = aboutPicture(side, ratio);
    QVERIFY2(!picture.isNull(), "no picture: is the SVG image plugin installed?");
    QCOMPARE(picture.size(), QSize(pixels, pixels));
    QCOMPARE(picture.devicePixelRatio(), ratio);
    const QImage image = picture.toImage();
    // The night sky fills the square to every corner; the ship and planet bring colour.
    for (const QPoint corner :
        { QPoint(0, 0), QPoint(pixels - 1, 0), QPoint(0, pixels - 1), QPoint(pixels - 1, pixels - 1) })
        QCOMPARE(qAlpha(image.pixel(corner)), 255);
    QVERIFY(!image.allGray());
}

// Sharp at any ratio: 40 logical pixels at twice the scale are the very image drawn for 80 pixels, not
// a 40-pixel drawing blown up.
void ArtworkTest::aboutPictureIsDrawnForItsDevicePixels()
{
    const QImage doubled = aboutPicture(40, 2.0).toImage();
    const QImage native = aboutPicture(80, 1.0).toImage();
    QVERIFY(!native.isNull());
    QCOMPARE(doubled.size(), native.size());
    QVERIFY(doubled == native);
    const QImage blownUp = aboutPicture(40, 1.0).toImage().scaled(native.size());
    QVERIFY(blownUp != native);
}

void ArtworkTest::aboutPictureAtAWindowsScaleIsTheImageDrawnForIt_data()
{
#ifndef Q_OS_WIN
    QSKIP("Only the Windows program draws its picture from PNGs");
#endif
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : { 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0 })
        QTest::addRow("%g", ratio) << ratio;
}

// At the box's 80 logical pixels and each scale Windows offers, the picture is the very PNG rendered for
// that many pixels, never one scaled from another.
void ArtworkTest::aboutPictureAtAWindowsScaleIsTheImageDrawnForIt()
{
#ifdef Q_OS_WIN
    QFETCH(qreal, ratio);

    const int pixels = qRound(80 * ratio);
    const QImage drawn(QStringLiteral(":/images/about/%1.png").arg(pixels));
    QVERIFY2(!drawn.isNull(), qPrintable(QStringLiteral("no picture drawn for %1 pixels").arg(pixels)));
    const QPixmap picture = aboutPicture(80, ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QVERIFY(picture.toImage().convertToFormat(drawn.format()) == drawn);
#endif
}

QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
