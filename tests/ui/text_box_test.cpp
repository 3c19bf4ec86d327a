// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_box.h"

#include <QTest>

using tarkanis::TextBox;

// Checks that the length limit of a TextBox binds what is inserted but not what the program sets.
// Each row of the table sets a limit, a program text and a selection, inserts a string and
// compares the text and the cursor. The last test shows that a text over the limit stays whole and
// can still be edited.
class TextBoxTest : public QObject {
    Q_OBJECT

private slots:
    void typedLimit_data();
    void typedLimit();
    void programTextIsNeverCut();
};

void TextBoxTest::typedLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor"); // where typing goes on: right after what was kept of the insert

    // clang-format off
    QTest::newRow("insert that fits") << 6 << "12" << 2 << 0 << "345" << "12345" << 5;
    QTest::newRow("paste cut to the room left") << 6 << "12" << 2 << 0 << "34567890" << "123456" << 6;
    // Four of six places are taken, so "34" fits and "99" is dropped; the text behind the cursor
    // is not pushed out, and the cursor stops at 2 + 2.
    QTest::newRow("paste in the middle cut") << 6 << "1256" << 2 << 0 << "3499" << "123456" << 4;
    // The selected "234" goes first, leaving three characters and room for three, so "abc" is kept
    // and the cursor ends at 1 + 3.
    QTest::newRow("paste over a selection gains its room") << 6 << "123456" << 1 << 3 << "abcdef" << "1abc56" << 4;
    QTest::newRow("paste into the middle of a full box") << 6 << "123456" << 3 << 0 << "abc" << "123456" << 3;
    QTest::newRow("full text cannot grow") << 2 << "12" << 2 << 0 << "3" << "12" << 2;
    // Three characters against a limit of 2 put the room at minus one, which must count as none
    // and must not shorten the text.
    QTest::newRow("long program text cannot grow") << 2 << "255" << 3 << 0 << "5" << "255" << 3;
    QTest::newRow("long program text replaced by a paste") << 6 << "3276700" << 0 << 7 << "12345678" << "123456" << 6;
    // A limit of 0 means unlimited: 1 + 40 characters put the cursor at 41.
    QTest::newRow("no limit") << 0 << "1" << 1 << 0 << QString(40, u'9') << "1" + QString(40, u'9') << 41;
    // clang-format on
}

void TextBoxTest::typedLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, programText);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    QFETCH(int, cursor);

    TextBox box;
    box.setTypedMaxLength(limit);
    // The limit is in force before the text arrives, so setProgramText itself has to get past it.
    box.setProgramText(programText);
    box.setSelection(selectionStart, selectionLength);
    box.insert(inserted);
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.cursorPosition(), cursor);
}

void TextBoxTest::programTextIsNeverCut()
{
    TextBox box;
    box.setTypedMaxLength(2);
    box.setProgramText(QStringLiteral("255"));
    QCOMPARE(box.text(), QStringLiteral("255"));
    // Deleting must work while the text is over the limit, and take one character only.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.text(), QStringLiteral("25"));
    box.setProgramText(QStringLiteral("3276700"));
    QCOMPARE(box.text(), QStringLiteral("3276700"));
}

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
