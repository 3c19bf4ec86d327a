// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "field_places.h"
#include "main_form.h"
#include "save_state_fixture.h"
#include "text_box.h"
#include "user_interaction.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <utility>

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

#ifndef Q_OS_WIN
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every file and folder below `folder`, hidden ones included, as paths relative to it.
QStringList entriesBelow(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}
#endif

// What a user does with the question: each as the user does it, through a key, a button or the
// window's own close button (the window system's close, as the title bar's button sends it).
void answerQuestion(QMessageBox* box, const QString& action)
{
    if (action == "escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else if (action == "enter")
        QTest::keyClick(box, Qt::Key_Return);
    else if (action == "close")
        box->windowHandle()->close();
    else if (action == "cancel")
        box->button(QMessageBox::Cancel)->click();
    else
        box->button(QMessageBox::Save)->click();
    // Whatever the user did, the box must not stay open and hang the test.
    if (box->isVisible())
        box->done(-1);
}

// The window's file dialog answered with one file and its messages kept; its question is the real one.
class RealQuestion final : public UserInteraction {
public:
    explicit RealQuestion(QString file)
        : m_file(std::move(file))
    { }

    QStringList messages;

    FileChoice chooseFileToOpen(
        QWidget*, const QString&, const std::vector<FileTypeFilter>&, const QString&) override
    {
        return { m_file, {} };
    }
    void showMessage(QWidget*, QMessageBox::Icon, const QString&, const QString& text) override
    {
        messages << text;
    }
    bool confirmSave(QWidget* parent, const QString& title, const QString& text) override
    {
        return m_real.confirmSave(parent, title, text);
    }

private:
    QString m_file;
    QtUserInteraction m_real;
};

} // namespace

class UserInteractionTest : public QObject {
    Q_OBJECT

public:
    // The process's home folder; main() points HOME and the XDG folders into it before Qt starts.
    explicit UserInteractionTest(QString home)
        : m_home(std::move(home))
    { }

private slots:
    void confirmSaveAsksWithSaveAndCancel_data();
    void confirmSaveAsksWithSaveAndCancel();
    void anotherProgramsChangeIsKeptUnlessSaveIsChosen_data();
    void anotherProgramsChangeIsKeptUnlessSaveIsChosen();
    void messageHasOnlyAnOkButton_data();
    void messageHasOnlyAnOkButton();
#ifndef Q_OS_WIN
    // On Windows the dialog is the system's own, which Qt's settings never reach; the Windows stage
    // drives it end to end.
    void openDialogNeitherReadsNorWritesQtSettings();
#endif

private:
#ifndef Q_OS_WIN
    struct SeenDialog {
        bool found = false;
        QStringList history;
        QList<QUrl> sidebar;
        QString chosen;
    };
    SeenDialog openAndCancelDialog();

    QTemporaryDir m_elsewhere;
#endif
    QString m_home;
};

void UserInteractionTest::confirmSaveAsksWithSaveAndCancel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");

    // clang-format off
    QTest::newRow("Escape cancels") << "escape" << false;
    QTest::newRow("the close button cancels") << "close" << false;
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
    } seen;
    // Runs inside the box's own event loop, once it is shown; when no box is found, nothing is left to
    // block on, since the question was never put.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        seen = { true, box->windowTitle(), box->text(), box->standardButtons(),
            box->standardButton(box->defaultButton()) };
        answerQuestion(box, action);
    });

    QtUserInteraction interaction;
    const bool answer
        = interaction.confirmSave(nullptr, QStringLiteral("Tarkanis"), QStringLiteral("Changed.\r\nSave?"));

    QVERIFY(seen.found);
    QCOMPARE(seen.title, QStringLiteral("Tarkanis"));
    QCOMPARE(seen.text, QStringLiteral("Changed.\r\nSave?"));
    QCOMPARE(seen.buttons, QMessageBox::Save | QMessageBox::Cancel);
    QCOMPARE(seen.defaultButton, QMessageBox::Cancel);
    QCOMPARE(answer, expected);
}

void UserInteractionTest::anotherProgramsChangeIsKeptUnlessSaveIsChosen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("written");

    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("the close button") << "close" << false;
    QTest::newRow("Save") << "save" << true;
}

// The whole exchange as the user meets it: a Save over another program's change asks, and only the
// Save button writes over that change; Escape and the close button leave the file as that program
// left it.
void UserInteractionTest::anotherProgramsChangeIsKeptUnlessSaveIsChosen()
{
    QFETCH(QString, action);
    QFETCH(bool, written);

    test::SaveStateFixture files;
    QByteArray bytes = test::SaveStateFixture::patternBytes();
    // Every field 0 but the score, a stored 400 that shows as 40000: a save writes back the rest as it was.
    for (const test::FieldPlace& place : test::ExpectedFieldPlaces)
        bytes.replace(place.offset, static_cast<qsizetype>(place.width),
            QByteArray(static_cast<qsizetype>(place.width), 0));
    const qsizetype scoreOffset = test::expectedPlace(FieldId::Score).offset;
    test::SaveStateFixture::putWord(bytes, scoreOffset, 400);
    const QString game = files.write(QStringLiteral("game.zs1"), bytes);
    RealQuestion interaction(game);
    MainForm form(interaction);
    form.mnuLoad->trigger();
    QCOMPARE(form.txtScore->text(), QStringLiteral("40000"));

    // Another program makes the file longer: a change the window did not make.
    const QByteArray theirs = bytes + QByteArray("theirs");
    files.write(QStringLiteral("game.zs1"), theirs);
    form.txtScore->selectAll();
    QTest::keyClicks(form.txtScore, QStringLiteral("12300"));

    bool asked = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        asked = true;
        answerQuestion(box, action);
    });
    form.mnuSave->trigger();

    QVERIFY(asked);
    QCOMPARE(interaction.messages, QStringList());
    QByteArray expected = theirs;
    if (written)
        test::SaveStateFixture::putWord(expected, scoreOffset, 123);
    QCOMPARE(test::SaveStateFixture::read(game), expected);
}

void UserInteractionTest::messageHasOnlyAnOkButton_data()
{
    QTest::addColumn<QMessageBox::Icon>("icon");

    QTest::newRow("information: no file chosen") << QMessageBox::Information;
    QTest::newRow("warning: a failed load or save") << QMessageBox::Warning;
}

// A message tells; it asks nothing, so it offers nothing to choose between.
void UserInteractionTest::messageHasOnlyAnOkButton()
{
    QFETCH(QMessageBox::Icon, icon);

    struct Seen {
        bool found = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QMessageBox::StandardButtons buttons;
    } seen;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = openMessageBox();
        if (!box)
            return;
        seen = { true, box->icon(), box->windowTitle(), box->text(), box->standardButtons() };
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible())
            box->done(-1);
    });

    QtUserInteraction interaction;
    interaction.showMessage(nullptr, icon, QStringLiteral("Tarkanis"), QStringLiteral("Please load a file."));

    QVERIFY(seen.found);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.title, QStringLiteral("Tarkanis"));
    QCOMPARE(seen.text, QStringLiteral("Please load a file."));
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

#ifndef Q_OS_WIN
// Shows the real open-file dialog, notes what it shows and cancels it; the dialog is destroyed, which
// is when Qt writes its settings, by the time this returns.
UserInteractionTest::SeenDialog UserInteractionTest::openAndCancelDialog()
{
    SeenDialog seen;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                seen = { true, dialog->history(), dialog->sidebarUrls(), {} };
                dialog->reject();
            }
        }
    });
    QtUserInteraction interaction;
    seen.chosen = interaction
                      .chooseFileToOpen(nullptr, QStringLiteral("Open"),
                          { { QStringLiteral("States"), QStringLiteral("*.zs*") } }, QString())
                      .fileName;
    return seen;
}

// The settings an earlier run of some Qt program left in the home folder, as Qt writes them, with a
// folder of their own in the dialog's history and sidebar: a dialog that read them would show it, one
// that wrote them would change them.
void UserInteractionTest::openDialogNeitherReadsNorWritesQtSettings()
{
    QVERIFY(m_elsewhere.isValid());
    const QString folder = QDir(m_elsewhere.path()).absolutePath();
    const QUrl folderUrl = QUrl::fromLocalFile(folder);
    const QString settingsPath = m_home + QStringLiteral("/.config/QtProject.conf");
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.config")));
    {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        const QByteArray url = folderUrl.toEncoded();
        settings.write("[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nshortcuts=file:, " + url
            + "\nsidebarWidth=90\n");
    }
    const QByteArray before = contentsOf(settingsPath);
    const QStringList entriesBefore = entriesBelow(m_home);

    const SeenDialog seen = openAndCancelDialog();

    QVERIFY(seen.found);
    QCOMPARE(seen.chosen, QString());
    QVERIFY2(!seen.history.contains(folder), "the dialog took its history from the settings");
    QVERIFY2(!seen.sidebar.contains(folderUrl), "the dialog took its sidebar from the settings");
    QCOMPARE(contentsOf(settingsPath), before);
    QCOMPARE(entriesBelow(m_home), entriesBefore);
}
#endif

// A home folder of the test's own, set before Qt first looks for the user's folders, so that the
// test neither reads nor touches the files of whoever runs it.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        qFatal("No temporary folder for the home folder");
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_STATE_HOME", path + "/.local/state");

    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    UserInteractionTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "user_interaction_test.moc"
