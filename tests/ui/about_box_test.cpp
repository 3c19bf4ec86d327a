// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "about_box.h"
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

struct Filled {
    QString name;
    QString type;
    QString version;
};

Filled filledTexts(const AboutBox& box)
{
    return { box.lblProgramName->text(), box.lblProgramType->text(), box.lblProgramVersion->text() };
}

QString fromTable(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int aboutBoxes()
{
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<const AboutBox*>(widget) != nullptr;
    return count;
}

// Runs the event loop until the program would end, with a bound so that a fault fails instead of hanging.
int runUntilTheProgramEnds()
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    return QApplication::exec();
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void designState();
    void controlsAreBuiltFromTheTable();
    void exitButtonIsTheOnlyFocusStopAndLiesOnTop();
    void firstAboutShowsTheFilledBox();
    void twoAboutsLeaveOneBox();
    void enterClosesTheBox();
    void afterExitANewAboutFillsAFreshBox();
    void aboutBoxIsTransientForTheShownMainWindow();
    void fileExitClosesTheAboutBoxToo();
    void closingTheMainWindowLeavesTheAboutBoxRunning();
};

void AboutBoxTest::cleanup()
{
    QTRY_COMPARE(aboutBoxes(), 0);
}

void AboutBoxTest::designState()
{
    AboutBox box;
    QCOMPARE(box.lblProgramName->text(), QStringLiteral("Template"));
    QCOMPARE(box.lblProgramType->text(), QStringLiteral("Template"));
    QCOMPARE(box.lblProgramVersion->text(), QStringLiteral("Template"));
    QCOMPARE(box.Label7->text(), QStringLiteral("Template"));
    QCOMPARE(box.Label4->text(), QStringLiteral("URL:"));
    QCOMPARE(box.lblEmail1[0]->text(), QStringLiteral("Email: "));
    QCOMPARE(box.lblEmail1[1]->text(), QStringLiteral("Email: "));
    QVERIFY(box.Label5->text().contains(QStringLiteral("example.org")));
    QVERIFY(box.lblEmailAdress1[0]->text().endsWith(QStringLiteral("@example.org")));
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

    const QFont nameFont = box.lblProgramName->font();
    QCOMPARE(nameFont.family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(nameFont.bold());
    QCOMPARE(nameFont.pointSizeF(), 9.75);
    for (const QLabel* label : { box.lblProgramType, box.Label5 }) {
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), 8.25);
    }
    for (const QLabel* credit : box.Label6)
        QCOMPARE(credit->palette().color(credit->foregroundRole()), QColor(0, 0, 255));
    // The box's own background, the colour of dimmed text, shows around the frame and behind the first
    // address only; the frame has the button face's colours.
    const QColor boxBackground = box.palette().color(QPalette::Disabled, QPalette::WindowText);
    const QLabel* address = box.lblEmailAdress1[0];
    QCOMPARE(address->palette().color(address->backgroundRole()), boxBackground);
    QVERIFY(address->autoFillBackground());
    QVERIFY(!box.lblEmailAdress1[1]->autoFillBackground());
    QVERIFY(box.Frame1->autoFillBackground());
    QCOMPARE(
        box.Frame1->palette().color(box.Frame1->backgroundRole()), box.palette().color(QPalette::Button));
    QCOMPARE(
        box.Label4->palette().color(box.Label4->foregroundRole()), box.palette().color(QPalette::ButtonText));

    QCOMPARE(box.Image1->pixmap().deviceIndependentSize(), QSizeF(box.Image1->size()));
    QVERIFY(!box.Image1->pixmap().toImage().allGray());
}

// Where each control sits, at what size, is the window layout test's business; here, that the box holds
// the controls of its table, each in its container, with its text before the About command fills it
// and its font.
void AboutBoxTest::controlsAreBuiltFromTheTable()
{
    AboutBox box;
    for (const Control& control : AboutBox::Controls) {
        const QString name = fromTable(control.name);
        const auto* widget = box.findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(
            widget->parentWidget(), control.container.empty() ? static_cast<QWidget*>(&box) : box.Frame1);
        QCOMPARE(widget->isHidden(), control.hidden);
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            QCOMPARE(label->text(), fromTable(control.caption));
        if (!control.font.family.empty()) {
            QCOMPARE(widget->font().family(), fromTable(control.font.family));
            QCOMPARE(widget->font().pointSizeF(), control.font.pointSize);
            QCOMPARE(widget->font().bold(), control.font.bold);
        } else {
            QVERIFY2(!widget->testAttribute(Qt::WA_SetFont), qPrintable(name));
        }
    }
    QCOMPARE(box.findChild<QPushButton*>("cmdExit"), box.cmdExit);
    QCOMPARE(box.findChild<QLabel*>("lblEmailAdress1[1]"), box.lblEmailAdress1[1]);
    QCOMPARE(box.findChild<QLabel*>("Image1"), box.Image1);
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
    for (const QLabel* label : { box->Label6[0], box->Label6[1], box->lblEmail1[0], box->lblEmail1[1],
             box->lblEmailAdress1[0], box->lblEmailAdress1[1] })
        QVERIFY2(label->isVisible(), qPrintable(label->objectName()));

    const QStringList lines = box->Label7->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Release #1"));
    QCOMPARE(lines[1], QString());
    QVERIFY(!lines[2].isEmpty());
    QVERIFY(!lines[3].isEmpty());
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
    form.mnuAbout->trigger();
    QPointer<AboutBox> box = form.aboutBox();
    QVERIFY(box);
    QVERIFY(!box->windowHandle() || !box->windowHandle()->transientParent());
    box->cmdExit->click();
    QTRY_VERIFY(!box);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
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
    QTRY_VERIFY(!box);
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

    QTest::keyClick(box->cmdExit, Qt::Key_Return);
    QVERIFY(box->isHidden());
    QTRY_VERIFY(!box);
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
    QTRY_VERIFY(!first);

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

    QTimer::singleShot(0, &form, [&] { form.mnuExit->trigger(); });
    QCOMPARE(runUntilTheProgramEnds(), 0);
    QVERIFY(!form.isVisible());
    QVERIFY(!box || !box->isVisible());
    QTRY_VERIFY(!box);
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
        QTimer::singleShot(0, box, [&] {
            boxOutlivedTheMainWindow = !form.isVisible() && box->isVisible() && lastWindowClosed.isEmpty();
            box->cmdExit->click();
        });
    });
    QCOMPARE(runUntilTheProgramEnds(), 0);
    QVERIFY(boxOutlivedTheMainWindow);
    QCOMPARE(lastWindowClosed.size(), 1);
}

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
