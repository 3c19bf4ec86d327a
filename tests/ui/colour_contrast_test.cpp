// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The contrast rule by which the windows choose a readable ink for their fixed colours.

#include "colour_contrast.h"

#include <QColor>
#include <QTest>
#include <cmath>

// Checks the contrast ratio of two colours, and the choice of the first readable ink from a list,
// against tables of known results. Each slot ending in _data fills a table, and Qt Test runs the
// slot of the same name once for each row.
class ColourContrastTest : public QObject {
    Q_OBJECT

private slots:
    void contrastRatio_data();
    void contrastRatio();
    void readableInk_data();
    void readableInk();
};

void ColourContrastTest::contrastRatio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<qreal>("ratio");

    // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21, from the relative luminances of
    // white and black.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself") << QColor(120, 30, 200) << QColor(120, 30, 200) << 1.0;
    // Blue has a relative luminance of 0.0722, so 1.05 / 0.1222 = 8.59.
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.59;
    QTest::newRow("blue on a dark frame") << QColor(0, 0, 255) << QColor(53, 53, 53) << 1.43;
    QTest::newRow("mid grey on white") << QColor(118, 118, 118) << QColor(Qt::white) << 4.54;
}

void ColourContrastTest::contrastRatio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(qreal, ratio);

    // The table gives two decimals, so rounding alone can make a difference of up to 0.005.
    QVERIFY2(std::abs(tarkanis::contrastRatio(first, second) - ratio) < 0.01,
        qPrintable(QString::number(tarkanis::contrastRatio(first, second))));
}

void ColourContrastTest::readableInk_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");

    const QColor blue(0, 0, 255), link(120, 170, 255), dark(53, 53, 53), light(239, 239, 239);
    QTest::newRow("the first readable one is kept") << blue << link << light << blue;
    QTest::newRow("an unreadable one gives way") << blue << link << dark << link;
    // When no candidate is readable, the result comes from outside the list: white here, black on
    // the light background below.
    QTest::newRow("none readable on dark: white") << blue << QColor(60, 60, 60) << dark << QColor(Qt::white);
    QTest::newRow("none readable on light: black")
        << QColor(Qt::yellow) << QColor(Qt::white) << light << QColor(Qt::black);
    // A default QColor is invalid and must not be returned, although it comes first.
    QTest::newRow("an invalid colour is passed over") << QColor() << blue << light << blue;
}

void ColourContrastTest::readableInk()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(QColor, background);
    QFETCH(QColor, expected);

    QCOMPARE(tarkanis::readableInk({ first, second }, background), expected);
}

QTEST_MAIN(ColourContrastTest)
#include "colour_contrast_test.moc"
