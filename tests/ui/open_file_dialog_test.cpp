// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "open_file_dialog.h"
#include "scripted_interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace tarkanis;

// Checks how a bar-separated filter string becomes Qt's file-dialog filter, and which file name a
// dialog object holds from one showing to the next. The filter test is driven by a table of rows.
// The other test runs one dialog against scripted answers, so its showings depend on their order,
// and the recorded requests are compared at the end.
class OpenFileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void filterInQtForm_data();
    void filterInQtForm();
    void keepsTheFileNameAcrossShowings();
};

void OpenFileDialogTest::filterInQtForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");

    // clang-format off
    QTest::newRow("description that shows its pattern") << "Zsnes Save State (*.zs*)|*.zs*|" << "Zsnes Save State (*.zs*)";
    QTest::newRow("description without its pattern") << "Save states|*.zs*" << "Save states (*.zs*)";
    QTest::newRow("two entries") << "States (*.zs*)|*.zs*|All files|*|" << "States (*.zs*);;All files (*)";
    QTest::newRow("two patterns, as Windows separates them") << "Saves|*.zs1;*.zs2|" << "Saves (*.zs1 *.zs2)";
    // Split at the bars this gives A, *.a, two empty parts, then B and *.b: the empty pair is
    // dropped and the pairing after it stays in step.
    QTest::newRow("an empty entry between two") << "A|*.a|||B|*.b|" << "A (*.a);;B (*.b)";
    QTest::newRow("no filter") << "" << "";
    // clang-format on
}

void OpenFileDialogTest::filterInQtForm()
{
    QFETCH(QString, filter);
    QFETCH(QString, qtFilter);
    // Covers two steps at once: the string is parsed into description and pattern pairs, then
    // these are joined in Qt's form.
    QCOMPARE(qtFileFilter(OpenFileDialog::fileTypes(filter)), qtFilter);
}

void OpenFileDialogTest::keepsTheFileNameAcrossShowings()
{
    test::ScriptedInteraction interaction;
    // Taken in order by showings one, two and four; the empty answer is a cancelled dialog.
    interaction.fileAnswers << "/saves/one.zs1" << QString() << "/saves/two.zs2";
    OpenFileDialog dialog(interaction);
    dialog.setDialogTitle(QStringLiteral("Pick"));
    dialog.setFilter(QStringLiteral("States|*.zs*|"));

    QCOMPARE(dialog.showOpen(nullptr), QString());
    QCOMPARE(dialog.fileName(), QStringLiteral("/saves/one.zs1"));
    // A cancel returns the same empty string as a choice, so only the unchanged name tells them
    // apart.
    QCOMPARE(dialog.showOpen(nullptr), QString());
    QCOMPARE(dialog.fileName(), QStringLiteral("/saves/one.zs1"));
    // Applies to one showing and uses up no answer, so two.zs2 is still there for the fourth.
    interaction.dialogFailure = QStringLiteral("no desktop");
    QCOMPARE(dialog.showOpen(nullptr), QStringLiteral("no desktop"));
    QCOMPARE(dialog.fileName(), QStringLiteral("/saves/one.zs1"));
    QCOMPARE(dialog.showOpen(nullptr), QString());
    QCOMPARE(dialog.fileName(), QStringLiteral("/saves/two.zs2"));

    // The cancelled and failed showings count too, since a request is recorded before it is
    // answered.
    QCOMPARE(interaction.fileRequests.size(), 4u);
#ifdef Q_OS_WIN
    // Not in the program's own folder, where it was started from the Start menu.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(!documents.isEmpty());
    QCOMPARE(interaction.fileRequests[0].startFile, documents);
    QVERIFY(QFileInfo(documents).isDir());
    QVERIFY(QDir(documents) != QDir(QCoreApplication::applicationDirPath()));
#else
    QCOMPARE(interaction.fileRequests[0].startFile, QString());
#endif
    QCOMPARE(interaction.fileRequests[1].startFile, QStringLiteral("/saves/one.zs1"));
    // The fourth showing still starts from the first file, after both a cancel and a failure.
    QCOMPARE(interaction.fileRequests[3].startFile, QStringLiteral("/saves/one.zs1"));
    QCOMPARE(interaction.fileRequests[3].title, QStringLiteral("Pick"));
    QCOMPARE(interaction.fileRequests[3].fileTypes,
        std::vector<FileTypeFilter>({ { QStringLiteral("States"), QStringLiteral("*.zs*") } }));
}

QTEST_MAIN(OpenFileDialogTest)
#include "open_file_dialog_test.moc"
