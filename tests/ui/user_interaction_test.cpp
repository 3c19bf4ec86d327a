// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "user_interaction.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tarkanis;

namespace {

QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

class UserInteractionTest : public QObject {
    Q_OBJECT

private slots:
    void confirmSaveAsksWithSaveAndCancel_data();
    void confirmSaveAsksWithSaveAndCancel();
};

void UserInteractionTest::confirmSaveAsksWithSaveAndCancel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");

    // clang-format off
    QTest::newRow("Escape cancels") << "escape" << false;
    QTest::newRow("Enter takes the default, Cancel") << "enter" << false;
    QTest::newRow("the Cancel button") << "cancel" << false;
    QTest::newRow("the Save button saves") << "save" << true;
    // clang-format on
}

void UserInteractionTest::confirmSaveAsksWithSaveAndCancel()
{
    QFETCH(QString, action);
    QFETCH(bool, expected);

    struct Seen {
        bool found = false;
        QString title, text;
        QMessageBox::StandardButtons buttons;
        // Taken while the box exists; it is gone once the question returns.
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    } seen;
    // Runs inside the box's own event loop, once it is shown; when no box is found, nothing is left to
    // block on, since the question was never put.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        seen = { true, box->windowTitle(), box->text(), box->standardButtons(),
            box->standardButton(box->defaultButton()), box->standardButton(box->escapeButton()) };
        if (action == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == "cancel")
            box->button(QMessageBox::Cancel)->click();
        else
            box->button(QMessageBox::Save)->click();
        // Whatever the keys did, the box must not stay open and hang the test.
        if (box->isVisible())
            box->done(-1);
    });

    QtUserInteraction interaction;
    const bool answer
        = interaction.confirmSave(nullptr, QStringLiteral("Tarkanis"), QStringLiteral("Changed.\r\nSave?"));

    QVERIFY(seen.found);
    QCOMPARE(seen.title, QStringLiteral("Tarkanis"));
    QCOMPARE(seen.text, QStringLiteral("Changed.\r\nSave?"));
    QCOMPARE(seen.buttons, QMessageBox::Save | QMessageBox::Cancel);
    QCOMPARE(seen.defaultButton, QMessageBox::Cancel);
    QCOMPARE(seen.escapeButton, QMessageBox::Cancel);
    QCOMPARE(answer, expected);
}

QTEST_MAIN(UserInteractionTest)
#include "user_interaction_test.moc"
