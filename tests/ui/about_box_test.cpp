// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "about_box.h"
#include "event_loop_wait.h"
#include "main_form.h"
#include "scripted_interaction.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tarkanis;
using namespace tarkanis::test;

namespace {

// Opens the about box, alone or from the main window's About command, and checks its texts, look,
// focus and lifetime. Tests that use MainForm trigger mnuAbout and fetch the box with
// form.aboutBox(); where the box is expected to go away they hold it in a QPointer, which turns
// null once the box is destroyed. The tests share one process, so cleanup() waits after each until
// no about box is left. Two tests run the real event loop through runUntilTheProgramEnds() to see
// which window closing ends the program.
struct Filled {
    QString name;
    QString type;
    QString version;
};

// Returns the texts by value, so they can still be compared after the box itself has been
// destroyed.
Filled filledTexts(const AboutBox& box)
{
    return { box.lblProgramName->text(), box.lblProgramType->text(), box.lblProgramVersion->text() };
}

int aboutBoxes()
{
    int count = 0;
    // topLevelWidgets() lists hidden windows too, so a box that was closed but not yet deleted
    // still counts. Each comparison adds 1 or 0.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<const AboutBox*>(widget) != nullptr;
    return count;
}

// Runs the event loop until the program would end, with a bound so that a fault fails instead of hanging.
int runUntilTheProgramEnds()
{
    QTimer bound;
    bound.setSingleShot(true);
    // exec() returns the code given to exit(), so a run cut off after ten seconds gives 99 and
    // fails the callers' comparison with 0.
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    return QApplication::exec();
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

public:
    // As the program starts: before the application is made.
    static void initMain() { useWholeDevicePixels(); }

private slots:
    void cleanup();
    void beforeItIsFilled();
    void emphasisAndColoursAsDrawn();
    void exitButtonIsTheOnlyFocusStopAndLiesOnTop();
    void firstAboutShowsTheFilledBox();
    void twoAboutsLeaveOneBox();
    void enterClosesTheBox();
    void afterExitANewAboutFillsAFreshBox();
    void aboutBoxIsTransientForTheShownMainWindow();
    void fileExitClosesTheAboutBoxToo();
    void closingTheMainWindowLeavesTheAboutBoxRunning();
};

// Qt Test calls this after each test function. Deletion may wait for the event loop, hence the
// wait instead of a plain comparison. twoAboutsLeaveOneBox ends with its box still open, so it
// passes here only if the box goes once its form is gone.
void AboutBoxTest::cleanup()
{
    COMPARE_EVENTUALLY(aboutBoxes(), 0);
}

void AboutBoxTest::beforeItIsFilled()
{
    AboutBox box;
    QCOMPARE(box.lblProgramName->text(), QStringLiteral("Template"));
    QCOMPARE(box.lblProgramType->text(), QStringLiteral("Template"));
    QCOMPARE(box.lblProgramVersion->text(), QStringLiteral("Template"));
    QCOMPARE(box.Label7->text(), QStringLiteral("Template"));
    QCOMPARE(box.Label4->text(), QStringLiteral("URL:"));
    QCOMPARE(box.lblEmail1[0]->text(), QStringLiteral("Email: "));
    QCOMPARE(box.lblEmail1[1]->text(), QStringLiteral("Email: "));
    // The homepage as an address is read out: no scheme, no closing slash, and not a character more cut.
    QCOMPARE(box.Label5->text(), QStringLiteral("www.example.org/tarkanis"));
    // The maker and the address come from the build's configuration and read as they always have.
    QCOMPARE(box.Label6[0]->text(), QStringLiteral("By Nebula Works"));
    QCOMPARE(box.lblEmailAdress1[0]->text(), QStringLiteral("editor@example.org"));
    QVERIFY(box.lblEmailAdress1[1]->text().endsWith(QStringLiteral("@example.org")));
    QVERIFY(!box.Label6[0]->isHidden());
    QVERIFY(!box.lblEmail1[0]->isHidden());
    QVERIFY(!box.lblEmailAdress1[0]->isHidden());
    QVERIFY(box.Label6[1]->isHidden());
    QVERIFY(box.lblEmail1[1]->isHidden());
    QVERIFY(box.lblEmailAdress1[1]->isHidden());

    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box.windowType(), Qt::Tool);
    QVERIFY(!box.isModal());

    QVERIFY(box.cmdExit->isDefault());
    QCOMPARE(box.cmdExit->text(), QStringLiteral("Exit"));
    QCOMPARE(box.cmdExit->cursor().shape(), Qt::CrossCursor);

    QCOMPARE(box.Image1->pixmap().deviceIndependentSize(), QSizeF(box.Image1->size()));
    QVERIFY(!box.Image1->pixmap().toImage().allGray());
}

// As the box is drawn: the program's name and type and the address line stand out in bold, the name
// the largest, and the credits are blue (whether each text is readable on what lies behind it, the
// window layout test says).
void AboutBoxTest::emphasisAndColoursAsDrawn()
{
    AboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // QFontInfo describes the font really in use, which may differ from the one asked for.
    const QFontInfo name(box.lblProgramName->font());
    const QFontInfo version(box.lblProgramVersion->font());
    QVERIFY(name.bold());
    QVERIFY(!version.bold());
    QVERIFY(name.pixelSize() > QFontInfo(box.lblProgramType->font()).pixelSize());
    for (const QLabel* label : { box.lblProgramType, box.Label5 })
        QVERIFY2(QFontInfo(label->font()).bold(), qPrintable(label->objectName()));

    // The most strongly coloured pixel of the credit's text.
    const QImage credit = box.Label6[0]->grab().toImage();
    // Measures how far blue exceeds the stronger of red and green: pure blue gives 255, any grey
    // or white gives 0, and (100, 120, 200) gives 80. The edges of letters blend with the
    // background, so the best pixel counts rather than an average.
    int bluest = 0;
    for (int y = 0; y < credit.height(); ++y)
        for (int x = 0; x < credit.width(); ++x) {
            const QColor pixel = credit.pixelColor(x, y);
            bluest = std::max(bluest, pixel.blue() - std::max(pixel.red(), pixel.green()));
        }
    QVERIFY2(bluest > 128, qPrintable(QString::number(bluest)));
}

void AboutBoxTest::exitButtonIsTheOnlyFocusStopAndLiesOnTop()
{
    AboutBox box;
    for (const QWidget* widget : box.findChildren<QWidget*>()) {
        if (widget != box.cmdExit)
            QVERIFY2(widget->focusPolicy() == Qt::NoFocus, qPrintable(widget->objectName()));
    }
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Wherever the factor puts them, the button covers the right end of the program's name.
    const QRect overlap = box.cmdExit->geometry() & box.lblProgramName->geometry();
    QVERIFY(!overlap.isEmpty());
    QCOMPARE(box.Frame1->childAt(overlap.center()), box.cmdExit);

    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QSKIP("A Wayland client cannot activate its own window, so no widget of it gets the keyboard focus");
    // The focus follows Qt's own handling of the activation, which may come a while after the system
    // has made the window the foreground one (what isActiveWindow() also reports): wait for Qt's. Wine's
    // null driver activates a new window only when asked.
    if (!box.isActiveWindow())
        box.activateWindow();
    const bool activated = tarkanis::test::eventually([&] { return QApplication::activeWindow() == &box; });
    if (!activated && QGuiApplication::platformName() == QLatin1String("windows"))
        QSKIP("Wine's null display driver did not activate the window; the end-to-end flows see the focus "
              "on a display");
    QVERIFY(activated);
    QCOMPARE(QApplication::focusWidget(), box.cmdExit);
}

void AboutBoxTest::firstAboutShowsTheFilledBox()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.aboutBox());

    form.mnuAbout->trigger();
    AboutBox* box = form.aboutBox();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->lblProgramName->text(), QStringLiteral("Tarkanis (SNES)"));
    QCOMPARE(box->lblProgramType->text(), QStringLiteral("Save State Editor"));
    QCOMPARE(box->lblProgramVersion->text(), QStringLiteral("v1.00"));
    // The second set of credits is hidden in an unfilled box, so this also shows that filling
    // reveals it.
    for (const QLabel* label : { box->Label6[0], box->Label6[1], box->lblEmail1[0], box->lblEmail1[1],
             box->lblEmailAdress1[0], box->lblEmailAdress1[1] })
        QVERIFY2(label->isVisible(), qPrintable(label->objectName()));

    // The text has the shape "Release #1", an empty line, then two lines with content, which
    // splits into four parts.
    const QStringList lines = box->Label7->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Release #1"));
    QCOMPARE(lines[1], QString());
    QVERIFY(!lines[2].isEmpty());
    QVERIFY(!lines[3].isEmpty());
    // Looks for a line feed without a carriage return before it; the split above would leave such
    // a line unsplit.
    QVERIFY(!box->Label7->text().contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    // The main window stays usable beside it.
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(form.mnuLoad->isEnabled());

    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QSKIP("A Wayland client neither places its windows on the screen nor learns where they are");
    QCOMPARE(box->geometry().center(), box->screen()->geometry().center());
    delete box;
}

// Transient for the main window while that is shown, so that a Wayland compositor puts the box over
// it; cut loose when it closes, so that the box can keep the program running on its own.
void AboutBoxTest::aboutBoxIsTransientForTheShownMainWindow()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    // The main window has not been shown yet, so the box must stand without a transient parent. It
    // may also have no native window at all, hence the two accepted cases.
    form.mnuAbout->trigger();
    QPointer<AboutBox> box = form.aboutBox();
    QVERIFY(box);
    QVERIFY(!box->windowHandle() || !box->windowHandle()->transientParent());
    box->cmdExit->click();
    QVERIFY(eventually([&] { return !box; }));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The first round opens a new box, the second repeats About on the open one; both must end
    // with the main window as transient parent.
    for (int command = 0; command < 2; ++command) {
        form.mnuAbout->trigger();
        box = form.aboutBox();
        QVERIFY(box && box->windowHandle());
        QCOMPARE(box->windowHandle()->transientParent(), form.windowHandle());
    }

    form.close();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowHandle()->transientParent(), nullptr);
    box->cmdExit->click();
    QVERIFY(eventually([&] { return !box; }));
}

void AboutBoxTest::twoAboutsLeaveOneBox()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.mnuAbout->trigger();
    AboutBox* first = form.aboutBox();
    QVERIFY(first);
    const Filled before = filledTexts(*first);
    const QString releaseText = first->Label7->text();

    form.mnuAbout->trigger();
    QCOMPARE(form.aboutBox(), first);
    // Counts the boxes in the whole application, so a second one that the form does not report
    // would be found.
    QCOMPARE(aboutBoxes(), 1);
    QVERIFY(first->isVisible());
    QCOMPARE(filledTexts(*first).name, before.name);
    QCOMPARE(filledTexts(*first).type, before.type);
    QCOMPARE(filledTexts(*first).version, before.version);
    QCOMPARE(first->Label7->text(), releaseText);
}

void AboutBoxTest::enterClosesTheBox()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.mnuAbout->trigger();
    QPointer<AboutBox> box = form.aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    // The key goes straight to the button, so the test does not depend on the window having the
    // keyboard focus.
    QTest::keyClick(box->cmdExit, Qt::Key_Return);
    // The box must be hidden as soon as the key is handled; its deletion may follow later in the
    // event loop.
    QVERIFY(box->isHidden());
    QVERIFY(eventually([&] { return !box; }));
    QVERIFY(!form.aboutBox());
}

void AboutBoxTest::afterExitANewAboutFillsAFreshBox()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.mnuAbout->trigger();
    QPointer<AboutBox> first = form.aboutBox();
    const Filled before = filledTexts(*first);
    QTest::mouseClick(first->cmdExit, Qt::LeftButton);
    // Waits until the first box is destroyed, so that the next About cannot find it again.
    QVERIFY(eventually([&] { return !first; }));

    form.mnuAbout->trigger();
    AboutBox* second = form.aboutBox();
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(filledTexts(*second).name, before.name);
    QCOMPARE(filledTexts(*second).type, before.type);
    QCOMPARE(filledTexts(*second).version, before.version);
    QVERIFY(second->Label6[1]->isVisible());
    QVERIFY(second->Label7->text().startsWith(QStringLiteral("Release #1\r\n\r\n")));
    delete second;
}

void AboutBoxTest::fileExitClosesTheAboutBoxToo()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    form.mnuAbout->trigger();
    QPointer<AboutBox> box = form.aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    // Fires once exec() runs. Quitting before the event loop has started would have no effect, and
    // the run would last until the bound.
    QTimer::singleShot(0, &form, [&] { form.mnuExit->trigger(); });
    QCOMPARE(runUntilTheProgramEnds(), 0);
    QVERIFY(!form.isVisible());
    // By now the box may be deleted already or just closed; both are fine, but it must not be on
    // screen.
    QVERIFY(!box || !box->isVisible());
    QVERIFY(eventually([&] { return !box; }));
}

void AboutBoxTest::closingTheMainWindowLeavesTheAboutBoxRunning()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.mnuAbout->trigger();
    QPointer<AboutBox> box = form.aboutBox();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);

    bool boxOutlivedTheMainWindow = false;
    QTimer::singleShot(0, &form, [&] {
        form.close(); // as the title bar's close button does
        // Checks in a later pass of the event loop, so that a quit caused by closing the main
        // window could take effect first. With the box as context, the call is dropped if the box
        // is gone, and the flag then stays false.
        QTimer::singleShot(0, box, [&] {
            boxOutlivedTheMainWindow = !form.isVisible() && box->isVisible() && lastWindowClosed.isEmpty();
            box->cmdExit->click();
        });
    });
    QCOMPARE(runUntilTheProgramEnds(), 0);
    QVERIFY(boxOutlivedTheMainWindow);
    // The signal must come once in the whole run: not for the main window, but for the box that
    // closed last.
    QCOMPARE(lastWindowClosed.size(), 1);
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
