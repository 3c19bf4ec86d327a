// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The shortening of long words (paths) in a message, so that its box fits the screen.

#include "long_path.h"
#include "message_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using namespace tarkanis;
using namespace tarkanis::test;

// Checks shortenLongWords against a table of messages, which Qt Test feeds row by row from the
// _data method to the test method of the same name. Rows marked false must come back identical.
// The others are compared with the original piece by piece, so that a cut may fall only inside a
// word.
class MessageTextTest : public QObject {
    Q_OBJECT

private slots:
    void longWordsAreShortenedInTheMiddle_data();
    void longWordsAreShortenedInTheMiddle();
};

void MessageTextTest::longWordsAreShortenedInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortened");

    const QString path = longPath();
    QTest::newRow("short message") << "The file \"/tmp/game.zs1\" does not exist." << false;
    // 24 characters times 30 make 720, far wider than the limit as a whole, yet nothing may
    // change: the limit holds for a single word, not for the message.
    QTest::newRow("long message of short words")
        << QStringLiteral("Score must be a number. ").repeated(30) << false;
    QTest::newRow("long path") << "The file \"" + path + "\" does not exist." << true;
    QTest::newRow("long path with a space")
        << "The file \"" + path + " copy" + path + "\" is a folder." << true;
    QTest::newRow("long path on a line of its own")
        << "Reading failed:\r\n" + path + "\r\nNothing was changed." << true;
}

void MessageTextTest::longWordsAreShortenedInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(bool, shortened);

    const QFontMetrics metrics(QApplication::font());
    const int width = 300;
    const QString result = shortenLongWords(text, metrics, width);
    if (!shortened) {
        QCOMPARE(result, text);
        return;
    }
    QVERIFY(result.size() < text.size());
    // The same words and gaps; each word that was too wide keeps its start and its end.
    const QStringList before = text.split(QLatin1Char(' '));
    const QStringList after = result.split(QLatin1Char(' '));
    // A failed QCOMPARE leaves the method, so the loop below can index both lists with the same i.
    QCOMPARE(after.size(), before.size());
    QCOMPARE(result.count(QStringLiteral("\r\n")), text.count(QStringLiteral("\r\n")));
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Splitting at spaces leaves "failed:", the line break and the start of the path in one
        // piece, so the lines are measured apart.
        for (const QString& word : after[i].split(QStringLiteral("\r\n")))
            QVERIFY2(metrics.horizontalAdvance(word) <= width, qPrintable(word));
        if (before[i] == after[i])
            continue;
        QVERIFY2(after[i].contains(QChar(0x2026)), qPrintable(after[i]));
        const QString head = after[i].section(QChar(0x2026), 0, 0);
        // Takes everything after the first ellipsis, so a second cut in the same piece would stay
        // in tail and fail the comparison with the original's end.
        const QString tail = after[i].section(QChar(0x2026), 1);
        QVERIFY(!head.isEmpty() && before[i].startsWith(head));
        QVERIFY(!tail.isEmpty() && before[i].endsWith(tail));
    }
}

QTEST_MAIN(MessageTextTest)
#include "message_text_test.moc"
