// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"

#include <QTest>

using namespace tarkanis;

class ArtworkTest : public QObject {
    Q_OBJECT

private slots:
    void programIconHasEachWindowSize_data();
    void programIconHasEachWindowSize();
};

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

QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
