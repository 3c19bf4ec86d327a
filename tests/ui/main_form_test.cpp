// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "field_places.h"
#include "file_fault_hook.h"
#include "main_form.h"
#include "save_state_fixture.h"
#include "scripted_interaction.h"
#include "text_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

using namespace tarkanis;
using namespace tarkanis::test;

namespace {

// The order of these names is a contract: texts() reads the boxes in this order, and LoadedTexts
// and the lists of typed and expected texts in the tests are matched to it by position. Index 0 is
// the score.
const QStringList BoxNames { "txtScore", "txtMaxScore", "txtCurrentPPower", "txtMaxPPower", "txtLives",
    "txtCurrentAPower", "txtMaxAPower", "txtBossPower", "txtMaxBossPower" };

// The offset of a field in a save state.
constexpr qsizetype at(FieldId field)
{
    return expectedPlace(field).offset;
}

// A save state whose fields show every display rule once.
QByteArray loadedFixture()
{
    // Bytes outside the nine fields keep what patternBytes() gave them, so a test that compares a
    // whole file also notices a write that lands beside a field.
    QByteArray bytes = SaveStateFixture::patternBytes();
    // Score fields count hundreds: the word 400 is shown as 400 * 100 = 40000.
    SaveStateFixture::putWord(bytes, at(FieldId::Score), 400);
    // The largest signed word gives 3276700, which is seven characters, one more than a score box
    // lets the user type.
    SaveStateFixture::putWord(bytes, at(FieldId::MaxScore), 32767);
    // As a signed word 0xFFFF is -1, and a power box shows a negative value as 0. Since Save
    // writes what is shown, a save without any typing changes this word to 0.
    SaveStateFixture::putWord(bytes, at(FieldId::CurrentPPower), 0xFFFF);
    SaveStateFixture::putWord(bytes, at(FieldId::MaxPPower), 0x7FFF);
    // Lives is a single byte read without a sign, so 0xFF shows as 255 and not as -1.
    bytes[at(FieldId::Lives)] = static_cast<char>(0xFF);
    SaveStateFixture::putWord(bytes, at(FieldId::CurrentAPower), 12);
    SaveStateFixture::putWord(bytes, at(FieldId::MaxAPower), 40);
    // The lowest signed word, -32768, is the other negative power. It too shows as 0 and is saved
    // as 0.
    SaveStateFixture::putWord(bytes, at(FieldId::BossPower), 0x8000);
    SaveStateFixture::putWord(bytes, at(FieldId::MaxBossPower), 1000);
    return bytes;
}

// What the boxes show for loadedFixture(), in the order of BoxNames: 400 becomes 40000, 0xFFFF
// becomes 0, the byte 0xFF becomes 255, 0x8000 becomes 0.
const QStringList LoadedTexts { "40000", "3276700", "0", "32767", "255", "12", "40", "0", "1000" };

// Looks the box up by its object name. A wrong name ends the whole test program through qFatal, so
// callers may use the result without a check for null.
TextBox* box(const MainForm& form, const QString& name)
{
    auto* found = form.findChild<TextBox*>(name);
    if (!found)
        qFatal("No text box %s", qPrintable(name));
    return found;
}

// Takes a snapshot of the nine texts in the order of BoxNames, so that a single comparison covers
// every box and a failure points at the first one that differs.
QStringList texts(const MainForm& form)
{
    QStringList result;
    for (const QString& name : BoxNames)
        result << box(form, name)->text();
    return result;
}

// Declared ahead because the constructor of LoadedWindow calls it; the definition stands in a
// later unnamed namespace, which is the same one within this source file.
void setLongAgo(const QString& path);

// A window that has loaded loadedFixture() from a file of its own; `longAgo`: with a time of the last
// change long ago, so that the window's first write surely moves it on.
struct LoadedWindow {
    // The order of the members matters. The path in `game` comes from `files`, and `form` is built
    // on `interaction`; destruction runs the other way, so the window goes before the objects it
    // was built on.
    SaveStateFixture files;
    ScriptedInteraction interaction;
    QString game;
    MainForm form;

    explicit LoadedWindow(bool longAgo = false)
        : game(files.write("game.zs1", loadedFixture()))
        , form(interaction)
    {
        // Must come before the load, so that the old time is the one the window finds when it
        // reads the file.
        if (longAgo)
            setLongAgo(game);
        // The answer has to be queued before the trigger, because the action runs its handler
        // inside the trigger call and the file is asked for there.
        interaction.fileAnswers << game;
        form.mnuLoad->trigger();
    }
};

// Empty when exactly one message was shown, a warning titled "Tarkanis" whose text holds every part;
// otherwise what was shown instead.
QString oneWarningHolding(const ScriptedInteraction& interaction, const QStringList& parts)
{
    // Checking the count first also protects the access to the first message below when none was
    // shown.
    if (interaction.messages.size() != 1)
        return QStringLiteral("%1 messages were shown").arg(interaction.messages.size());
    const ScriptedInteraction::Message& message = interaction.messages[0];
    bool holds = message.icon == QMessageBox::Warning && message.title == QStringLiteral("Tarkanis");
    for (const QString& part : parts)
        holds = holds && message.text.contains(part);
    // An empty string means success. Callers hand the result to QVERIFY2, so a failing test prints
    // the message that was really shown. Title and text go into one arg call, which fills both
    // places in a single pass, so a percent sign in the title is not taken for a place to fill.
    return holds ? QString()
                 : QStringLiteral("icon %1, title \"%2\", text \"%3\"")
                       .arg(message.icon)
                       .arg(message.title, message.text);
}

// Text beyond ASCII comes as an input method gives it, committed at once: no key event carries it.
void retype(TextBox* target, const QString& keys)
{
    // With everything selected, the new text replaces the old one, so the length limit of a box
    // counts the new characters alone. An empty `keys` sends no key at all and leaves the old text
    // in place.
    target->selectAll();
    // ASCII goes in key by key, so a box can react after every character: "99999" passes through
    // 9, 99, 999 and 9999 before it goes over the limit.
    if (std::all_of(keys.begin(), keys.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(target, keys);
        return;
    }
    // The commit replaces the selected text in one step. sendEvent delivers it within the call, so
    // the box has already reacted when this function returns.
    QInputMethodEvent commit;
    commit.setCommitString(keys);
    QApplication::sendEvent(target, &commit);
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data runs before
// the test of the same name and fills the table whose rows that test then runs through, reading
// the columns with QFETCH. Each test builds its own window and files, so none relies on what
// another left behind.
class MainFormTest : public QObject {
    Q_OBJECT

public:
    // As the program starts: before the application is made.
    static void initMain() { useWholeDevicePixels(); }

private slots:
    void startsClosedToInput();
    void framesAndLabelsNameTheBoxes_data();
    void framesAndLabelsNameTheBoxes();
    void windowHasAFixedClientArea();
    void menusHaveTheirCaptionsAndNoShortcuts();
    void focusFollowsTheDesignedOrder();
    void cancelledFirstLoadShowsTheMessage();
    void loadFillsTheBoxes();
    void typing_data();
    void typing();
    void typedLimitKeepsALongerLoadedText();
    void saveWritesExactlyTheFieldBytes();
    void saveReadsFullWidthDigits();
    void saveWritesZeroForANegativePowerShownAsZero();
    void cancelledSecondLoadReloadsTheFile();
    void failedFirstLoadChangesNothing_data();
    void failedFirstLoadChangesNothing();
    void failedLoadKeepsSavingIntoTheLoadedFile();
    void dialogThatCannotBeShownIsReported_data();
    void dialogThatCannotBeShownIsReported();
    void saveRefusesValuesThatDoNotFit_data();
    void saveRefusesValuesThatDoNotFit();
    void failedSaveKeepsTheTexts_data();
    void failedSaveKeepsTheTexts();
    void saveIntoAReadOnlyFileIsRefused();
    void exitEndsTheProgram();
    void saveOverAChangeOnDiskAsks_data();
    void saveOverAChangeOnDiskAsks();
    void ownLoadsAndSavesAskNothing();
    void aFurtherChangeWhileAskedAsksAgain();
    void refusalsComeBeforeTheQuestion_data();
    void refusalsComeBeforeTheQuestion();
    void fileReplacedOrRemovedDuringASave_data();
    void fileReplacedOrRemovedDuringASave();
    void aSaveAfterOneThatFailedPartWayAsksNothing();
};

// Before the first Load the boxes must be out of reach by every route: they are disabled, refuse
// the focus and ignore keys sent straight to them. Load, Exit and About stay usable.
void MainFormTest::startsClosedToInput()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Tarkanis Save State Editor"));
    QVERIFY(!form.Picture1->isEnabled());
    QVERIFY(!form.mnuSave->isEnabled());
    QVERIFY(form.mnuLoad->isEnabled());
    QVERIFY(form.mnuExit->isEnabled());
    QVERIFY(form.mnuAbout->isEnabled());
    for (const QString& name : BoxNames) {
        TextBox* target = box(form, name);
        QVERIFY2(target->text().isEmpty(), qPrintable(name));
        // Only the container is disabled; the boxes themselves never are.
        QVERIFY2(!target->testAttribute(Qt::WA_ForceDisabled), qPrintable(name));
        // isEnabled() takes the parents into account while WA_ForceDisabled marks a widget
        // disabled on its own account, so the two checks together show that the state is
        // inherited.
        QVERIFY2(!target->isEnabled(), qPrintable(name));
        target->setFocus();
        QVERIFY2(!target->hasFocus(), qPrintable(name));
        // QTest sends the keys to the box itself, whether it has the focus or not, so this check
        // does not lean on the one before it.
        QTest::keyClicks(target, "12");
        QVERIFY2(target->text().isEmpty(), qPrintable(name));
    }

    // A greyed Save does nothing.
    form.mnuSave->trigger();
    QVERIFY(interaction.messages.empty());
}

// What the window shows: its two frames, and in each the label above each box, which names the box as
// the messages name its field.
void MainFormTest::framesAndLabelsNameTheBoxes_data()
{
    // The values of each row must follow the order of these columns, and QFETCH finds them by the
    // column names. The first column is the object name that box() looks up.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("label");

    // clang-format off
    QTest::newRow("txtScore") << "txtScore" << "Main Stuff" << "Score";
    QTest::newRow("txtMaxScore") << "txtMaxScore" << "Main Stuff" << "Highest Score";
    QTest::newRow("txtLives") << "txtLives" << "Main Stuff" << "Lives";
    QTest::newRow("txtCurrentPPower") << "txtCurrentPPower" << "Power Stuff" << "Current P. Power";
    QTest::newRow("txtMaxPPower") << "txtMaxPPower" << "Power Stuff" << "Max P. Power";
    QTest::newRow("txtCurrentAPower") << "txtCurrentAPower" << "Power Stuff" << "Current A. Power";
    QTest::newRow("txtMaxAPower") << "txtMaxAPower" << "Power Stuff" << "Max A. Power";
    QTest::newRow("txtBossPower") << "txtBossPower" << "Power Stuff" << "Boss Power";
    QTest::newRow("txtMaxBossPower") << "txtMaxBossPower" << "Power Stuff" << "Max Boss Power";
    // clang-format on
}

// Starts from the box, takes its parent as the frame, and then collects the labels in that frame
// whose buddy is the box. The window is shown first, since the check for visible labels needs it.
void MainFormTest::framesAndLabelsNameTheBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, frame);
    QFETCH(QString, label);

    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const TextBox* target = box(form, name);
    // The cast gives null when the box does not sit directly in a group box; the check that
    // follows then ends the test before the pointer is used.
    const auto* container = qobject_cast<const QGroupBox*>(target->parentWidget());
    QVERIFY(container);
    QCOMPARE(container->title(), frame);

    // The one label in the frame that stands for the box lies above it.
    QStringList named;
    for (const QLabel* candidate : container->findChildren<QLabel*>()) {
        // The buddy is the widget a label stands for, so labels of the other boxes in the same
        // frame are passed over.
        if (candidate->buddy() != target)
            continue;
        named << candidate->text();
        // geometry() is measured from the parent of each widget. The box is a direct child of the
        // frame, so the numbers can be compared for labels that are direct children of it too.
        QCOMPARE(candidate->geometry().left(), target->geometry().left());
        QVERIFY(candidate->geometry().top() < target->geometry().top());
        QVERIFY(candidate->isVisible());
    }
    // Comparing the whole list catches a box without a label and a box with two as well as a wrong
    // caption.
    QCOMPARE(named, QStringList { label });
}

// Equal minimum and maximum sizes are what keep the user from resizing the window. The flags are
// checked besides, because a title bar could still offer the buttons.
void MainFormTest::windowHasAFixedClientArea()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The central widget begins right where the menu bar ends, so the bar takes its height from
    // outside the client area and covers none of it.
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.size(), form.minimumSize());
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
}

// Works on a window that is not shown; menus and their actions can be read without that.
void MainFormTest::menusHaveTheirCaptionsAndNoShortcuts()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);

    const QList<QAction*> bar = form.menuBar()->actions();
    // The count comes first because the lines below use the indexes 0 and 1.
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->menu(), form.findChild<QMenu*>("mnuFile"));
    QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
    QCOMPARE(bar[1]->menu(), form.findChild<QMenu*>("mnuHelp"));
    QCOMPARE(bar[1]->text(), QStringLiteral("Help"));

    // Turns a menu into strings of the form "object name=caption", so that one comparison covers
    // the entries, their order and their names. The ampersand in a caption marks the letter to
    // press in the open menu and is no shortcut in the sense of shortcut().
    const auto captions = [](const QMenu* menu) {
        QStringList result;
        for (const QAction* item : menu->actions()) {
            result << item->objectName() + "=" + item->text();
            // The extra entry makes the list longer than the expected one, so a separator or a
            // shortcut fails the comparison.
            if (item->isSeparator() || !item->shortcut().isEmpty())
                result << "unexpected";
        }
        return result;
    };
    QCOMPARE(captions(form.mnuFile), QStringList({ "mnuLoad=&Load", "mnuSave=&Save", "mnuExit=E&xit" }));
    QCOMPARE(captions(form.mnuHelp), QStringList({ "mnuAbout=About" }));
    QCOMPARE(form.findChild<QAction*>("mnuSave"), form.mnuSave);
}

// Walks through the window with the Tab key and notes where the focus lands. The order differs
// from BoxNames: Lives comes first, and the maximum of A. Power comes before its current value.
void MainFormTest::focusFollowsTheDesignedOrder()
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QSKIP("A Wayland client cannot activate its own window, so no widget of it gets the keyboard focus");
    SaveStateFixture files;
    ScriptedInteraction interaction;
    interaction.fileAnswers << files.write("game.zs1", loadedFixture());
    MainForm form(interaction);
    form.show();
    // Qt gives the keyboard focus to a widget only within the active window, so the test has to
    // activate the window and wait until that has happened.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Picture1 is disabled until a file is loaded, and a disabled widget takes no focus, so the
    // load must come before the walk.
    form.mnuLoad->trigger();

    form.Picture1->setFocus();
    QVERIFY(form.Picture1->hasFocus());
    QStringList order { QApplication::focusWidget()->objectName() };
    // Nine steps lead from Picture1 to each of the nine boxes. The key goes to whichever widget
    // has the focus at that moment, as it would for a user.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
        QStringList({ "Picture1", "txtLives", "txtMaxScore", "txtScore", "txtCurrentPPower", "txtMaxPPower",
            "txtMaxAPower", "txtCurrentAPower", "txtBossPower", "txtMaxBossPower" }));
}

void MainFormTest::cancelledFirstLoadShowsTheMessage()
{
    ScriptedInteraction interaction;
    // An empty file name stands for a dialog that was cancelled.
    interaction.fileAnswers << QString();
    MainForm form(interaction);
    QVERIFY(form.mnuLoad->isEnabled());
    form.mnuLoad->trigger();

    QCOMPARE(interaction.fileRequests.size(), 1u);
    QCOMPARE(interaction.fileRequests[0].title, QStringLiteral("Open a Tarkanis .zs* file"));
    // One entry, as it is shown, listing the one pattern.
    QCOMPARE(interaction.fileRequests[0].fileTypes,
        std::vector<FileTypeFilter>(
            { { QStringLiteral("Zsnes Save State (*.zs*)"), QStringLiteral("*.zs*") } }));
    QCOMPARE(interaction.messages.size(), 1u);
    QCOMPARE(interaction.messages[0].icon, QMessageBox::Information);
    QCOMPARE(interaction.messages[0].title, QStringLiteral("Tarkanis"));
    QCOMPARE(interaction.messages[0].text,
        QStringLiteral("Please load a file to edit...\r\nor I will summon a gorvex on your ass!"));
    QVERIFY(!form.Picture1->isEnabled());
    QVERIFY(!form.mnuSave->isEnabled());
    // Nine empty texts. QString counts a null string and an empty one as equal, so it does not
    // matter which of them a box returns.
    QCOMPARE(texts(form), QStringList(9, QString()));
}

// The load runs without the window being shown. It has to fill the boxes, open them and Save to
// the user, and remember the file name, all without a message.
void MainFormTest::loadFillsTheBoxes()
{
    SaveStateFixture files;
    const QByteArray original = loadedFixture();
    const QString game = files.write("game.zs1", original);
    ScriptedInteraction interaction;
    interaction.fileAnswers << game;
    MainForm form(interaction);
    form.mnuLoad->trigger();

    QVERIFY(interaction.messages.empty());
    QCOMPARE(texts(form), LoadedTexts);
    QVERIFY(form.Picture1->isEnabled());
    QVERIFY(form.mnuSave->isEnabled());
    // The dialog object keeps the name of the loaded file; a later Load offers it as the starting
    // point.
    QCOMPARE(form.ComDlg.fileName(), game);
    // Showing a negative power as 0 is the box's business; the file is not touched by a load.
    QCOMPARE(SaveStateFixture::read(game), original);
}

void MainFormTest::typing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("power over the limit becomes 32767") << "txtBossPower" << "99999" << "32767";
    QTest::newRow("power at the limit stays") << "txtMaxBossPower" << "32767" << "32767";
    // Typed as two keys. The minus alone is left standing, as the next row shows, and the 5 then
    // makes -5, which is below the range and becomes 0.
    QTest::newRow("negative power becomes 0") << "txtCurrentAPower" << "-5" << "0";
    QTest::newRow("a lone minus stays") << "txtMaxAPower" << "-" << "-";
    // The box corrects numbers out of range, not text that is no clean number, so the letters
    // stay.
    QTest::newRow("text in range stays as typed") << "txtMaxPPower" << "12abc" << "12abc";
    // Ten characters with the value 42: neither the length nor the leading zeros are touched.
    QTest::newRow("power boxes have no length limit") << "txtCurrentPPower" << "0000000042" << "0000000042";
    // The seventh character is dropped; the first six stay as they are.
    QTest::newRow("score takes six characters") << "txtScore" << "1234567" << "123456";
    QTest::newRow("score takes any characters") << "txtMaxScore" << "ab-.x?z" << "ab-.x?";
    QTest::newRow("lives take two characters") << "txtLives" << "123" << "12";
    // Five full-width nines, committed in one step. They are read as 99999, and the replacement is
    // written in plain digits.
    QTest::newRow("full-width power over the limit becomes 32767") << "txtBossPower" << "\uFF19\uFF19\uFF19\uFF19\uFF19" << "32767";
    // A full-width minus followed by a full-width 5, read as -5.
    QTest::newRow("full-width negative power becomes 0") << "txtMaxAPower" << "\uFF0D\uFF15" << "0";
    QTest::newRow("full-width power in range stays as typed") << "txtMaxPPower" << "\uFF11\uFF12\uFF13" << "\uFF11\uFF12\uFF13";
    // clang-format on
    // Each of the six power boxes keeps its own limit.
    for (const char* power : { "txtCurrentPPower", "txtMaxPPower", "txtCurrentAPower", "txtMaxAPower",
             "txtBossPower", "txtMaxBossPower" }) {
        const QString name = QString::fromLatin1(power);
        // For every power box, 4000 is still in range and the last 0 makes 40000, so 32767
        // replaces it. The name of the box goes into the name of the row, which keeps the rows
        // apart in the report.
        QTest::addRow("%s: above the limit becomes 32767", power)
            << name << QStringLiteral("40000") << QStringLiteral("32767");
        QTest::addRow("%s: negative becomes 0", power) << name << QStringLiteral("-7") << QStringLiteral("0");
    }
}

// Each row gets a freshly loaded window, so the box starts out with its loaded text and retype()
// has something to replace.
void MainFormTest::typing()
{
    QFETCH(QString, name);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    LoadedWindow loaded;
    MainForm& form = loaded.form;

    retype(box(form, name), keys);
    QCOMPARE(box(form, name)->text(), expected);
}

// The limit of six characters binds what the user puts in, not what the program shows. A longer
// loaded text must stay whole, and typing must not cut it.
void MainFormTest::typedLimitKeepsALongerLoadedText()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    TextBox* score = form.txtMaxScore;
    QCOMPARE(score->text(), QStringLiteral("3276700"));

    // Puts the cursor at the end without selecting anything; otherwise the next key might replace
    // text instead of adding to it.
    score->end(false);
    QTest::keyClicks(score, "9");
    QCOMPARE(score->text(), QStringLiteral("3276700"));
    // Removing a character must work even while the text is too long. It leaves six, which is
    // exactly the limit, so the 9 typed next is refused again.
    QTest::keyClick(score, Qt::Key_Backspace);
    QCOMPARE(score->text(), QStringLiteral("327670"));
    QTest::keyClicks(score, "9");
    QCOMPARE(score->text(), QStringLiteral("327670"));

    // A paste over a selection keeps only what fits, like typing does.
    score->setSelection(0, 2);
    // Of "327670" the selected "32" goes away and "7670" stays. That leaves room for 6 - 4 = 2
    // characters, so "12" of the pasted text is kept and the result is "127670".
    score->insert(QStringLiteral("12345"));
    QCOMPARE(score->text(), QStringLiteral("127670"));
}

// Types a different kind of text into each box, saves, and compares the whole file. Score texts
// are divided by 100 before they are stored, and fractions are rounded to a whole number.
void MainFormTest::saveWritesExactlyTheFieldBytes()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;

    // In the order of BoxNames, so "00500" is the score and "07" the lives. retype() brings the
    // texts in as keys, which is why the limits of the boxes apply to them.
    const QStringList typed { "00500", "12345", "7", "2.5", "07", "3.5", "abc", "99999", "1e3" };
    for (qsizetype i = 0; i < BoxNames.size(); ++i)
        retype(box(form, BoxNames[i]), typed[i]);

    QVERIFY(form.mnuSave->isEnabled());
    form.mnuSave->trigger();
    QVERIFY(interaction.messages.empty());
    QCOMPARE(interaction.fileRequests.size(), 1u); // Save asks for nothing

    QByteArray expected = loadedFixture();
    SaveStateFixture::putWord(expected, at(FieldId::Score), 5);
    // 12345 / 100 = 123.45 is stored as 123.
    SaveStateFixture::putWord(expected, at(FieldId::MaxScore), 123);
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 7);
    // A half goes to the even neighbour: 2.5 becomes 2 here, while 3.5 in Current A. Power becomes
    // 4.
    SaveStateFixture::putWord(expected, at(FieldId::MaxPPower), 2);
    expected[at(FieldId::Lives)] = 7;
    SaveStateFixture::putWord(expected, at(FieldId::CurrentAPower), 4);
    // Text without a leading number counts as 0.
    SaveStateFixture::putWord(expected, at(FieldId::MaxAPower), 0);
    // The box had already replaced 99999 by 32767 while it was typed, so Save finds a value that
    // fits.
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 32767);
    // "1e3" is read with its exponent, as 1000; reading just the leading digit would store 1.
    SaveStateFixture::putWord(expected, at(FieldId::MaxBossPower), 1000);
    QCOMPARE(SaveStateFixture::read(game), expected);

    // The score boxes show their numbers written anew; the others keep what was typed.
    QCOMPARE(texts(form), QStringList({ "500", "12345", "7", "2.5", "07", "3.5", "abc", "32767", "1e3" }));
}

// An input method in full-width mode types these; the boxes keep them as typed, and Save stores the
// numbers they show.
void MainFormTest::saveReadsFullWidthDigits()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;

    // Full-width "0500", read as 500 and stored as 5.
    retype(form.txtScore, QString::fromUtf8("\uFF10\uFF15\uFF10\uFF10"));
    retype(form.txtLives, QString::fromUtf8("\uFF17"));
    retype(form.txtBossPower, QString::fromUtf8("1\u200B2\u3000\uFF13"));
    // Full-width "&H10": the prefix marks a hexadecimal number, so 16 is stored.
    retype(form.txtMaxBossPower, QString::fromUtf8("\uFF06\uFF28\uFF11\uFF10"));
    form.mnuSave->trigger();
    QVERIFY(interaction.messages.empty());

    QByteArray expected = loadedFixture();
    SaveStateFixture::putWord(expected, at(FieldId::Score), 5);
    // Nothing was typed here. The loaded -1 was shown as 0, and Save writes that 0.
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 0);
    expected[at(FieldId::Lives)] = 7;
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 123);
    SaveStateFixture::putWord(expected, at(FieldId::MaxBossPower), 16);
    QCOMPARE(SaveStateFixture::read(loaded.game), expected);
    // The score is written anew in plain digits, while Boss Power below keeps its blanks and
    // full-width digit.
    QCOMPARE(form.txtScore->text(), QStringLiteral("500"));
    QCOMPARE(form.txtBossPower->text(), QString::fromUtf8("1\u200B2\u3000\uFF13"));
}

// Saves right after the load. The other seven values come out as they went in, such as 40000 / 100
// = 400, so just the two negative powers may differ in the file.
void MainFormTest::saveWritesZeroForANegativePowerShownAsZero()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    const QString& game = loaded.game;
    form.mnuSave->trigger();

    QByteArray expected = loadedFixture();
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 0);
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 0);
    QCOMPARE(SaveStateFixture::read(game), expected);
}

// Cancelling a later Load falls back on the file already loaded and reads it again, so typed
// values that were not saved are lost and no message appears. A cancelled first Load has no file
// to fall back on.
void MainFormTest::cancelledSecondLoadReloadsTheFile()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;
    interaction.fileAnswers << QString();
    retype(form.txtScore, "999");
    retype(form.txtBossPower, "5");

    form.mnuLoad->trigger();
    QCOMPARE(interaction.fileRequests.size(), 2u);
    // The dialog starts at the file that is loaded.
    QCOMPARE(interaction.fileRequests[1].startFile, game);
    QVERIFY(interaction.messages.empty());
    QCOMPARE(texts(form), LoadedTexts);
    QCOMPARE(form.ComDlg.fileName(), game);
}

void MainFormTest::failedFirstLoadChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // clang-format off
    QTest::newRow("missing file") << "missing" << "does not exist";
    QTest::newRow("folder") << "folder" << "is a folder";
    QTest::newRow("file one byte too short") << "short" << "9914 bytes long";
    // clang-format on
}

void MainFormTest::failedFirstLoadChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    SaveStateFixture files;
    QString target = files.path("game.zs1");
    // In the row with the missing file neither branch applies, so nothing exists at the path.
    if (kind == "folder")
        QVERIFY(QDir().mkdir(target));
    else if (kind == "short")
        files.write("game.zs1", SaveStateFixture::patternBytes(9914));
    // Taken before the load, so that the comparison at the end shows that the attempt left the
    // target alone.
    const QByteArray before = SaveStateFixture::read(target);

    ScriptedInteraction interaction;
    interaction.fileAnswers << target;
    MainForm form(interaction);
    form.mnuLoad->trigger();

    // The warning must give both the path and the reason, so that the user can tell which file was
    // refused and why.
    const QString problem = oneWarningHolding(interaction, { target, reason });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // After the failure the window is in the same state as before any load: closed to input, with
    // empty boxes.
    QVERIFY(!form.Picture1->isEnabled());
    QVERIFY(!form.mnuSave->isEnabled());
    QCOMPARE(texts(form), QStringList(9, QString()));
    QCOMPARE(SaveStateFixture::read(target), before);
}

void MainFormTest::dialogThatCannotBeShownIsReported_data()
{
    QTest::addColumn<bool>("loadedBefore");

    QTest::newRow("first Load") << false;
    QTest::newRow("after a Load, with values typed") << true;
}

// Said as what it is, not as a cancel's "Please load a file": and, unlike a cancelled later Load,
// nothing is read again, so what was typed stays.
void MainFormTest::dialogThatCannotBeShownIsReported()
{
    QFETCH(bool, loadedBefore);
    SaveStateFixture files;
    const QString game = files.write("game.zs1", loadedFixture());
    ScriptedInteraction interaction;
    MainForm form(interaction);
    // What the boxes should show after the failure: nine empty texts, or the loaded ones with the
    // typed score in front.
    QStringList shown(9, QString());
    if (loadedBefore) {
        interaction.fileAnswers << game;
        form.mnuLoad->trigger();
        retype(form.txtScore, "999");
        shown = LoadedTexts;
        // Index 0 is the score, the first name in BoxNames.
        shown[0] = QStringLiteral("999");
    }
    // Set after the first load, so that the failure hits just the Load under test.
    interaction.dialogFailure = QStringLiteral("The file dialog could not be shown: no desktop");

    form.mnuLoad->trigger();
    const QString problem
        = oneWarningHolding(interaction, { QStringLiteral("could not be shown: no desktop") });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(texts(form), shown);
    QCOMPARE(form.mnuSave->isEnabled(), loadedBefore);
    QCOMPARE(form.ComDlg.fileName(), loadedBefore ? game : QString());
}

// A Load that fails must not switch the window over to the new file: the typed text, the enabled
// Save and the file that Save writes to stay those of the earlier load.
void MainFormTest::failedLoadKeepsSavingIntoTheLoadedFile()
{
    SaveStateFixture files;
    const QString game = files.write("game.zs1", loadedFixture());
    const QByteArray shortBytes = SaveStateFixture::patternBytes(500);
    const QString other = files.write("other.zs2", shortBytes);
    ScriptedInteraction interaction;
    interaction.fileAnswers << game << other;
    MainForm form(interaction);
    form.mnuLoad->trigger();
    retype(form.txtLives, "3");

    form.mnuLoad->trigger();
    const QString problem = oneWarningHolding(interaction, { other });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(form.txtLives->text(), QStringLiteral("3"));
    QVERIFY(form.mnuSave->isEnabled());

    form.mnuSave->trigger();
    // The one message is still the warning from the failed Load, so the save added none.
    QCOMPARE(interaction.messages.size(), 1u);
    QByteArray expected = loadedFixture();
    expected[at(FieldId::Lives)] = 3;
    // Current P. Power and Boss Power were shown as 0 after the load, so this save puts 0 in place
    // of their negative values.
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 0);
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 0);
    QCOMPARE(SaveStateFixture::read(game), expected);
    QCOMPARE(SaveStateFixture::read(other), shortBytes);
}

void MainFormTest::saveRefusesValuesThatDoNotFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("score too large") << "txtScore" << "4e6" << "Score must be a number from -3276800 to 3276700. Nothing was saved.";
    QTest::newRow("highest score too small") << "txtMaxScore" << "-4e6" << "Highest Score must be a number from -3276800 to 3276700. Nothing was saved.";
    // The text lies just 50 above the limit, but 3276750 / 100 = 32767.5 rounds to 32768, which no
    // longer fits. The check therefore has to look at the rounded number.
    QTest::newRow("score that rounds past the limit") << "txtScore" << "3276750" << "Score must be a number from -3276800 to 3276700. Nothing was saved.";
    QTest::newRow("negative lives") << "txtLives" << "-1" << "Lives must be a number from 0 to 255. Nothing was saved.";
    // clang-format on
}

void MainFormTest::saveRefusesValuesThatDoNotFit()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;
    // A value that would fit, before the one that does not, must not be written either.
    retype(form.txtMaxBossPower, "7");
    // Set by the program and not typed, because a score box takes just six typed characters and
    // "3276750" has seven.
    box(form, name)->setProgramText(typed);
    const QStringList before = texts(form);

    form.mnuSave->trigger();
    const QString problem = oneWarningHolding(interaction, { message });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // oneWarningHolding() would accept a longer text that contains the message; this asks for
    // exactly the message.
    QCOMPARE(interaction.messages[0].text, message);
    // The whole file is as loaded, so the value that fits was held back as well: a save writes
    // either all values or none.
    QCOMPARE(SaveStateFixture::read(game), loadedFixture());
    QCOMPARE(texts(form), before);
}

void MainFormTest::failedSaveKeepsTheTexts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");

    // clang-format off
    QTest::newRow("file deleted") << "delete" << "does not exist";
    QTest::newRow("file shrunk") << "shrink" << "100 bytes long";
    QTest::newRow("file replaced by a folder") << "folder" << "is a folder";
    // clang-format on
}

void MainFormTest::failedSaveKeepsTheTexts()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);

    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;
    SaveStateFixture& files = loaded.files;
    // The leading zeros show whether Save touched the box: a save that succeeds would turn the
    // text into "500".
    retype(form.txtScore, "00500");
    const QStringList typed = texts(form);

    // Every row starts by removing the file. The row "delete" ends there, and the other two put
    // something else under the same name.
    QVERIFY(QFile::remove(game));
    if (change == "shrink")
        files.write("game.zs1", SaveStateFixture::patternBytes(100));
    else if (change == "folder")
        QVERIFY(QDir().mkdir(game));
    // Taken after the change and before the save, so that the comparison at the end concerns the
    // save alone.
    const QByteArray before = SaveStateFixture::read(game);
    const bool existedBefore = QFileInfo::exists(game);

    form.mnuSave->trigger();
    const QString problem = oneWarningHolding(interaction, { game, reason });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(texts(form), typed);
    // Never created, never extended, never written.
    QCOMPARE(QFileInfo::exists(game), existedBefore);
    QCOMPARE(SaveStateFixture::read(game), before);
}

void MainFormTest::saveIntoAReadOnlyFileIsRefused()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;
    retype(form.txtScore, "00500");
    QVERIFY(QFile::setPermissions(game, QFileDevice::ReadOwner));
    // Tries whether the permission really binds. Append keeps the file from being emptied if the
    // open succeeds, and the probe is closed again when the if statement ends.
    if (QFile probe(game); probe.open(QIODevice::WriteOnly | QIODevice::Append))
        QSKIP("Permissions do not bind here (the superuser, or wine run by it), so a read-only file cannot "
              "be made");

    form.mnuSave->trigger();
    const QString problem = oneWarningHolding(interaction, { game, "cannot be opened for writing" });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(form.txtScore->text(), QStringLiteral("00500"));
    QCOMPARE(SaveStateFixture::read(game), loadedFixture());
}

// Exit is triggered from within the event loop, because ending the loop has an effect only once
// exec() is running.
void MainFormTest::exitEndsTheProgram()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // A timer of zero fires as soon as exec() handles its first events.
    QTimer::singleShot(0, &form, [&] { form.mnuExit->trigger(); });
    QTimer bound;
    bound.setSingleShot(true);
    // If Exit does not end the loop, this timer does so after ten seconds with the code 99. The
    // test then fails on the comparison with 0 instead of hanging.
    connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
    QVERIFY(interaction.messages.empty());
}

namespace {

// What another program leaves in the file: its own Lives and Boss Power.
QByteArray theirBytes()
{
    QByteArray bytes = loadedFixture();
    bytes[at(FieldId::Lives)] = 9;
    SaveStateFixture::putWord(bytes, at(FieldId::BossPower), 77);
    return bytes;
}

// Sets the time of the last change far from now, so that a change never hides behind a coarse clock.
// An instant, so the time zone it is read in does not matter (and Qt 6.8 deprecates naming one here).
void setLongAgo(const QString& path)
{
    QFile file(path);
    // ReadWrite opens the file without emptying it, and setFileTime needs an open file.
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000), QFileDevice::FileModificationTime))
        qFatal("Cannot set the time of %s", qPrintable(path));
}

// Plays another program changing the loaded file in one of three ways; the file's path then holds
// theirBytes().
void changeOnDisk(SaveStateFixture& files, const QString& game, const QString& how)
{
    // The same file with other content. Both versions have the same length, so the write covers
    // the file from start to end.
    if (how == "in place") {
        QFile file(game);
        if (!file.open(QIODevice::ReadWrite) || file.write(theirBytes()) != theirBytes().size())
            qFatal("Cannot change %s", qPrintable(game));
        // Closing writes out what is still buffered. If the time were set first, that late write
        // would move it on again.
        file.close();
        setLongAgo(game);
    } else if (how == "renamed over") {
        // Here the content arrives as a new file that takes over the name, so the name leads to
        // another file than the one loaded.
        const QString other = files.write("other.zs1", theirBytes());
        // Replaces the name on Windows too, where QFile::rename would refuse.
        std::error_code error;
        std::filesystem::rename(
            QFileInfo(other).filesystemFilePath(), QFileInfo(game).filesystemFilePath(), error);
        if (error)
            qFatal("Cannot rename over %s", qPrintable(game));
    } else if (how == "symlink") {
        const QString other = files.write("other.zs1", theirBytes());
        // QFile::link makes a shortcut on Windows, not a link that the system follows.
        std::error_code error;
        // A link cannot be made where a name already exists, so the file goes first. If removing
        // it fails, `error` stays unset, which is why the check below also asks whether a link is
        // there.
        if (QFile::remove(game))
            std::filesystem::create_symlink(
                QFileInfo(other).filesystemFilePath(), QFileInfo(game).filesystemFilePath(), error);
        if (error || !QFileInfo(game).isSymLink())
            qFatal("Cannot put a symlink at %s", qPrintable(game));
    }
}

// Windows lets only a privileged user make symbolic links, and wine makes none at all.
bool symlinksCanBeMade(SaveStateFixture& files)
{
    const QString target = files.write("link-target", QByteArray("x"));
    std::error_code error;
    std::filesystem::create_symlink(
        QFileInfo(target).filesystemFilePath(), QFileInfo(files.path("link")).filesystemFilePath(), error);
    return !error && QFile::remove(files.path("link"));
}

// The question after theirBytes() were written in place: it names the two fields that they changed.
QString changedQuestion(const QString& game)
{
    // The typed score is not named: the question compares the file on disk with what was loaded,
    // not with what the boxes show.
    return QStringLiteral(
        "The file \"%1\" has changed on disk since it was loaded: Lives and Boss Power are not as "
        "loaded.\r\nSaving writes the nine values shown over that change.")
        .arg(game);
}

// The question when the name leads to another file than the one loaded: `target` is the file that a
// link leads to, named as the system resolves it; empty where the name is no link.
QString anotherFileQuestion(const QString& game, const QString& target)
{
    // canonicalFilePath() follows links in every part of the path and gives an empty string for a
    // file that does not exist, so `target` must still be there when this runs.
    const QString leadsTo = target.isEmpty()
        ? QString()
        : QStringLiteral(": \"%1\"").arg(QDir::toNativeSeparators(QFileInfo(target).canonicalFilePath()));
    // Both texts go in with one arg call, so a percent sign in the path is not taken for a place
    // to fill.
    return QStringLiteral("The name \"%1\" now stands for another file than the one loaded%2.\r\n"
                          "Saving writes the nine values shown into that file.")
        .arg(game, leadsTo);
}

// What Save asks after changeOnDisk(how).
QString questionAfter(const SaveStateFixture& files, const QString& game, const QString& how)
{
    // A file renamed into place is no link, so the question has no target to name. Any way not
    // listed here falls through to the question about changed content.
    if (how == "renamed over")
        return anotherFileQuestion(game, {});
    if (how == "symlink")
        return anotherFileQuestion(game, files.path("other.zs1"));
    return changedQuestion(game);
}

// theirBytes() with the nine values of LoadedWindow after txtScore was retyped to 00500.
QByteArray theirBytesSavedOver()
{
    QByteArray bytes = theirBytes();
    SaveStateFixture::putWord(bytes, at(FieldId::Score), 5);
    bytes[at(FieldId::Lives)] = static_cast<char>(0xFF);
    SaveStateFixture::putWord(bytes, at(FieldId::CurrentPPower), 0);
    SaveStateFixture::putWord(bytes, at(FieldId::BossPower), 0);
    return bytes;
}

} // namespace

void MainFormTest::saveOverAChangeOnDiskAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("save");

    // Each of the three ways is run once with Cancel and once with Save, which makes six rows.
    for (const char* how : { "in place", "renamed over", "symlink" }) {
        QTest::addRow("%s, Cancel", how) << QString::fromLatin1(how) << false;
        QTest::addRow("%s, Save", how) << QString::fromLatin1(how) << true;
    }
}

// Save must ask before it writes over a change. Cancel leaves the other program's bytes, and Save
// puts the nine shown values over them.
void MainFormTest::saveOverAChangeOnDiskAsks()
{
    QFETCH(QString, how);
    QFETCH(bool, save);

    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    // Tried before anything is changed, so a skipped row leaves the loaded file alone.
    if (how == "symlink" && !symlinksCanBeMade(loaded.files))
        QSKIP("Symbolic links cannot be made here (Windows allows them to privileged users only, wine to "
              "no one)");
    retype(form.txtScore, "00500");
    changeOnDisk(loaded.files, loaded.game, how);
    interaction.saveAnswers = { save };

    form.mnuSave->trigger();
    QCOMPARE(interaction.questions.size(), 1u);
    QCOMPARE(interaction.questions[0].title, QStringLiteral("Tarkanis"));
    QCOMPARE(interaction.questions[0].text, questionAfter(loaded.files, loaded.game, how));
    QVERIFY(interaction.messages.empty());
    // In the symlink rows the read follows the link, so this looks at the file it leads to, where
    // the save has to arrive.
    QCOMPARE(SaveStateFixture::read(loaded.game), save ? theirBytesSavedOver() : theirBytes());
    // Only a save that happened shows the score written anew.
    QCOMPARE(form.txtScore->text(), save ? QStringLiteral("500") : QStringLiteral("00500"));

    // Once written over, the file is this window's own again; a cancelled change still stands.
    form.mnuSave->trigger();
    // The count runs over both saves: one question when the first was answered with Save, two when
    // it was cancelled.
    QCOMPARE(interaction.questions.size(), save ? 1u : 2u);
    QCOMPARE(SaveStateFixture::read(loaded.game), save ? theirBytesSavedOver() : theirBytes());
    QVERIFY(interaction.messages.empty());
}

// The window must tell its own writes from those of others. Its saves change the file and its
// time, and none of that may count as a change on disk.
void MainFormTest::ownLoadsAndSavesAskNothing()
{
    // Loaded with a time of the last change long ago, so that the first save surely moves it on.
    SaveStateFixture files;
    const QString game = files.write("game.zs1", loadedFixture());
    setLongAgo(game);
    ScriptedInteraction interaction;
    interaction.fileAnswers << game;
    MainForm form(interaction);
    form.mnuLoad->trigger();

    retype(form.txtScore, "00500");
    form.mnuSave->trigger();
    retype(form.txtLives, "3");
    form.mnuSave->trigger();
    // Saving again without any typing must be just as quiet.
    form.mnuSave->trigger();
    QByteArray expected = loadedFixture();
    SaveStateFixture::putWord(expected, at(FieldId::Score), 5);
    expected[at(FieldId::Lives)] = 3;
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 0);
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 0);
    QCOMPARE(SaveStateFixture::read(game), expected);

    // A Load takes the file as it is now, another program's change included, so saving then asks nothing.
    changeOnDisk(files, game, "renamed over");
    interaction.fileAnswers << QString(); // a cancelled dialog loads the same file again
    form.mnuLoad->trigger();
    // The 9 comes from theirBytes(), which shows that the cancelled dialog really read the new
    // file.
    QCOMPARE(form.txtLives->text(), QStringLiteral("9"));
    retype(form.txtScore, "00500");
    form.mnuSave->trigger();
    // This time the other program's Lives and Boss Power stay, because they were loaded and shown
    // before the save.
    QByteArray theirsSaved = theirBytes();
    SaveStateFixture::putWord(theirsSaved, at(FieldId::Score), 5);
    SaveStateFixture::putWord(theirsSaved, at(FieldId::CurrentPPower), 0);
    QCOMPARE(SaveStateFixture::read(game), theirsSaved);

    QVERIFY(interaction.questions.empty());
    QVERIFY(interaction.messages.empty());
}

// An answer holds just for the state that the question described. When the file changes again
// before the user has answered, Save must look again and put a new question.
void MainFormTest::aFurtherChangeWhileAskedAsksAgain()
{
    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    retype(form.txtScore, "00500");
    changeOnDisk(loaded.files, loaded.game, "in place");
    // While the first question is open, the other program swaps the file once more.
    interaction.whileAsked = [&] {
        interaction.whileAsked = nullptr;
        changeOnDisk(loaded.files, loaded.game, "renamed over");
    };
    // One answer for each question; the first one alone must not lead to a write.
    interaction.saveAnswers = { true, true };

    form.mnuSave->trigger();
    QCOMPARE(interaction.questions.size(), 2u);
    QCOMPARE(interaction.questions[0].text, changedQuestion(loaded.game));
    // The second question describes the newer state, a name that now stands for another file, and
    // no longer the changed fields.
    QCOMPARE(interaction.questions[1].text, questionAfter(loaded.files, loaded.game, "renamed over"));
    QCOMPARE(SaveStateFixture::read(loaded.game), theirBytesSavedOver());
    QVERIFY(interaction.messages.empty());
}

void MainFormTest::refusalsComeBeforeTheQuestion_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");

    // clang-format off
    QTest::newRow("file deleted") << "delete" << "does not exist";
    QTest::newRow("file replaced by a short one") << "short" << "100 bytes long";
    QTest::newRow("value that does not fit") << "range" << "Lives must be a number from 0 to 255. Nothing was saved.";
    // clang-format on
}

// A save that cannot succeed must be refused at once, without first asking whether to write over
// the change.
void MainFormTest::refusalsComeBeforeTheQuestion()
{
    QFETCH(QString, refusal);
    QFETCH(QString, reason);

    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    // Would bring up the question by itself, so its absence below shows that the refusal came
    // first.
    changeOnDisk(loaded.files, loaded.game, "renamed over");
    if (refusal == "delete")
        QVERIFY(QFile::remove(loaded.game));
    else if (refusal == "short")
        loaded.files.write("game.zs1", SaveStateFixture::patternBytes(100));
    else
        form.txtLives->setProgramText(QStringLiteral("256"));
    const QByteArray before = SaveStateFixture::read(loaded.game);
    // If a question did come, it would be answered with Save, so a write that should not happen
    // would be allowed to show.
    interaction.saveAnswers = { true };

    form.mnuSave->trigger();
    QVERIFY(interaction.questions.empty());
    const QString problem = oneWarningHolding(interaction, { reason });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(SaveStateFixture::read(loaded.game), before);
}

namespace {

// Plays another program that acts on the file while the save's flush is held, as a slow disk holds it.
class DuringTheFlush final : public FileFaultHook {
public:
    explicit DuringTheFlush(std::function<void()> act)
        : m_act(std::move(act))
    {
        // The hook is one global place for the whole program and holds the address of this object.
        // Two hooks must not overlap, because each destructor sets the place to null and does not
        // bring back the one before.
        setFileFaultHook(this);
    }
    ~DuringTheFlush() override { setFileFaultHook(nullptr); }
    // A copy would clear the global hook when it is destroyed, while the original still counts on
    // being called.
    DuringTheFlush(const DuringTheFlush&) = delete;
    DuringTheFlush& operator=(const DuringTheFlush&) = delete;

    FileCallVerdict before(const FileCall& call) override
    {
        // exchange empties m_act before the action runs. It therefore happens once, even if the
        // action or a later save flushes a file again.
        if (call.kind == FileCall::Kind::Flush && m_act)
            std::exchange(m_act, nullptr)();
        // An empty verdict lets the file call go ahead as usual.
        return {};
    }

private:
    std::function<void()> m_act;
};

} // namespace

void MainFormTest::fileReplacedOrRemovedDuringASave_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("renamed over") << "renamed over" << "Another program replaced the file \"%1\" while it was being saved, so the values shown are not in the file that the name leads to now";
    QTest::newRow("moved away") << "moved away" << "Another program removed or moved the file \"%1\" while it was being saved, so no file has that name now";
    // clang-format on
}

// The values went into a file that the name no longer leads to: the Save fails and says so, and the next
// Save treats the name's new file as any change on disk.
void MainFormTest::fileReplacedOrRemovedDuringASave()
{
    QFETCH(QString, how);
    QFETCH(QString, message);

    LoadedWindow loaded;
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    retype(form.txtScore, "00500");
    {
        // The object lives just for this block, so the second save further down runs without the
        // hook.
        const DuringTheFlush otherProgram([&] {
        // Windows renames over no file that is open: ReplaceFile, as programs there use, moves the
        // old one aside first.
#ifndef Q_OS_WIN
            if (how == "moved away")
#endif
                if (!QFile::rename(loaded.game, loaded.files.path("moved away.zs1")))
                    qFatal("Cannot move %s away", qPrintable(loaded.game));
            // Puts theirBytes() under the name. On Windows the old file has been moved aside by
            // now, so the name is free.
            if (how == "renamed over")
                changeOnDisk(loaded.files, loaded.game, how);
        });
        form.mnuSave->trigger();
    }
    const QString problem = oneWarningHolding(interaction, { message.arg(loaded.game) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(interaction.questions.empty());
    // The save counts as failed, so the score is not written anew.
    QCOMPARE(form.txtScore->text(), QStringLiteral("00500"));
    QCOMPARE(QFileInfo::exists(loaded.game), how == "renamed over");

    // Without this, oneWarningHolding() would count the first warning too and report two messages.
    interaction.messages.clear();
    // Cancel keeps the other program's file as it is, so the last comparison can expect exactly
    // theirBytes().
    interaction.saveAnswers = { false };
    form.mnuSave->trigger();
    if (how == "moved away") {
        QVERIFY(interaction.questions.empty());
        const QString again = oneWarningHolding(interaction, { loaded.game, "does not exist" });
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY(!QFileInfo::exists(loaded.game));
    } else {
        QCOMPARE(interaction.questions.size(), 1u);
        // The new file took the name itself and is no link, so no target is named.
        QCOMPARE(interaction.questions[0].text, anotherFileQuestion(loaded.game, {}));
        QVERIFY(interaction.messages.empty());
        QCOMPARE(SaveStateFixture::read(loaded.game), theirBytes());
    }
}

namespace {

// Fails the first write that starts at `offset` with an I/O error, as a disk that fails part-way through
// a save; every other call, the put-back's among them, goes through.
class FailingWriteAt final : public FileFaultHook {
public:
    explicit FailingWriteAt(std::uint64_t offset)
        : m_offset(offset)
    {
        // Shares the one global place with DuringTheFlush, so the two must not be alive at the
        // same time.
        setFileFaultHook(this);
    }
    ~FailingWriteAt() override { setFileFaultHook(nullptr); }
    FailingWriteAt(const FailingWriteAt&) = delete;
    FailingWriteAt& operator=(const FailingWriteAt&) = delete;

    FileCallVerdict before(const FileCall& call) override
    {
        // The offset must be the very start of the write. Once the failure has been dealt out,
        // m_failed lets a later write at the same place through, so the error happens once.
        if (call.kind != FileCall::Kind::Write || call.offset != m_offset || m_failed)
            return {};
        m_failed = true;
        FileCallVerdict verdict;
        // The hook names the error that the file code is to see in place of a real one; nothing is
        // thrown here.
        verdict.fail = std::make_error_code(std::errc::io_error);
        return verdict;
    }

private:
    std::uint64_t m_offset;
    bool m_failed = false;
};

} // namespace

// A Save that failed part-way wrote a field and put it back: those writes are the window's own, so the
// next Save asks nothing about a change on disk, and writes.
void MainFormTest::aSaveAfterOneThatFailedPartWayAsksNothing()
{
    // With the old time, even the first write and the put-back move the time of the file. A window
    // that took those for another program's change would ask at the next save.
    LoadedWindow loaded(true);
    MainForm& form = loaded.form;
    ScriptedInteraction& interaction = loaded.interaction;
    const QString& game = loaded.game;
    retype(form.txtScore, "00500");
    {
        // The score, the first field, is written; the highest score, the second, fails.
        const FailingWriteAt failing(static_cast<std::uint64_t>(at(FieldId::MaxScore)));
        form.mnuSave->trigger();
    }
    // The warning has to say two things: that the save failed, and that the file is back in its
    // old state.
    const QString problem = oneWarningHolding(interaction, { "failed", "The file was left as it was." });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The score had already gone out as 5, so equality with the loaded bytes shows that the
    // put-back restored 400.
    QCOMPARE(SaveStateFixture::read(game), loadedFixture());

    interaction.messages.clear();
    // The hook is gone and the box still says "00500", so the same save is tried again, this time
    // to the end.
    form.mnuSave->trigger();
    QVERIFY(interaction.questions.empty());
    QVERIFY(interaction.messages.empty());
    QByteArray expected = loadedFixture();
    SaveStateFixture::putWord(expected, at(FieldId::Score), 5);
    SaveStateFixture::putWord(expected, at(FieldId::CurrentPPower), 0);
    SaveStateFixture::putWord(expected, at(FieldId::BossPower), 0);
    QCOMPARE(SaveStateFixture::read(game), expected);
}

// Makes the program's main: it calls initMain(), creates the application and runs the tests. The
// moc include after it is needed because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
