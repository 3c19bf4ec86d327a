// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the user sees of both windows at any font, style, scale and palette: every text whole, every
// box named, every colour readable. ctest runs it once more at QT_SCALE_FACTOR=2, and once in an X
// server with QT_FONT_DPI=144, the desktop's large-text setting, which Qt turns into a pixel ratio of
// 1.5.

#include "about_box.h"
#include "colour_contrast.h"
#include "control_table.h"
#include "event_loop_wait.h"
#include "long_path.h"
#include "main_form.h"
#include "message_text.h"
#include "scripted_interaction.h"
#include "text_box.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <algorithm>

using namespace tarkanis;
using namespace tarkanis::test;

namespace {

QString fromTable(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Empty when no sibling stacked above the control paints over `area` of it (in its own coordinates); a
// label without a background of its own paints only its text.
QString coveredBy(const QWidget* control, const QRect& area)
{
    const QRect inParent = area.translated(control->pos());
    const QObjectList& siblings = control->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(control) + 1; i < siblings.size(); ++i) {
        const auto* above = qobject_cast<const QWidget*>(siblings[i]);
        const bool opaque = above && (!qobject_cast<const QLabel*>(above) || above->autoFillBackground());
        if (opaque && !above->isHidden() && above->geometry().intersects(inParent))
            return above->objectName();
    }
    return {};
}

// Empty when the control shows its whole text; otherwise what is cut.
QString cutText(const QWidget* control)
{
    const QFontMetrics metrics = control->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty())
            return {};
        for (const QString& line : label->text().split(QStringLiteral("\r\n"))) {
            if (metrics.horizontalAdvance(line) > label->width())
                return QStringLiteral("\"%1\" needs %2 px of %3")
                    .arg(line)
                    .arg(metrics.horizontalAdvance(line))
                    .arg(label->width());
        }
        const QRect drawn = metrics.boundingRect(
            label->contentsRect(), static_cast<int>(label->alignment()), label->text());
        if (!label->contentsRect().contains(drawn))
            return QStringLiteral("its text needs %1x%2 px").arg(drawn.width()).arg(drawn.height());
        const QString over = coveredBy(label, drawn);
        if (!over.isEmpty())
            return QStringLiteral("its text lies under %1").arg(over);
    } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        // The room the style leaves for the text as the button draws itself, taken here rather than
        // through the program's own rule, which a fault in it would bend alike.
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QSize contents
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
        if (metrics.horizontalAdvance(button->text()) > contents.width()
            || metrics.height() > contents.height())
            return QStringLiteral("\"%1\" does not fit %2x%3")
                .arg(button->text())
                .arg(contents.width())
                .arg(contents.height());
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        if (metrics.horizontalAdvance(frame->title()) > frame->width())
            return QStringLiteral("\"%1\" is wider than its frame").arg(frame->title());
        // The caption's line lies above every control in the frame.
        for (const QWidget* inside : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!frame->title().isEmpty() && !inside->isHidden() && inside->y() < metrics.height())
                return QStringLiteral("\"%1\" lies over %2").arg(frame->title(), inside->objectName());
        }
    }
    return {};
}

QStringList cutTexts(const QWidget& window)
{
    QStringList cut;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const QString problem = cutText(control);
        if (!problem.isEmpty())
            cut << control->objectName() + ": " + problem;
    }
    return cut;
}

QStringList shortBoxes(const MainForm& form)
{
    QStringList result;
    for (const TextBox* box : form.findChildren<TextBox*>()) {
        // Its size hint, where that is a line's height; for a font of less than 14 pixels (Tahoma 8 pt
        // at 96 dpi) the hint keeps a 14-pixel line, and there the box's contents must hold the line
        // and the pixel QLineEdit keeps free above and below it.
        const QFontMetrics metrics = box->fontMetrics();
        if (metrics.height() >= 14) {
            if (box->height() < box->sizeHint().height())
                result << QStringLiteral("%1 is %2 px high of %3")
                              .arg(box->objectName())
                              .arg(box->height())
                              .arg(box->sizeHint().height());
            continue;
        }
        QStyleOptionFrame option;
        option.initFrom(box);
        option.rect = box->rect();
        option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
        const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        if (contents.height() < metrics.height() + 2)
            result << QStringLiteral("%1 shows %2 px inside of a %3 px line")
                          .arg(box->objectName())
                          .arg(contents.height())
                          .arg(metrics.height());
    }
    return result;
}

// Empty when every control lies where its twips rectangle puts it at the window's factor, give or take
// the pixel that rounding may add or take; otherwise the first one that does not.
template <std::size_t Size>
QString offTheLayout(const QWidget& window, const std::array<Control, Size>& table, qreal factor)
{
    for (const Control& control : table) {
        const auto* widget = window.findChild<QWidget*>(fromTable(control.name));
        if (!widget)
            return QStringLiteral("no %1").arg(fromTable(control.name));
        const std::array<std::pair<int, int>, 4> sides { { { widget->x(), control.rect.left },
            { widget->y(), control.rect.top }, { widget->width(), control.rect.width },
            { widget->height(), control.rect.height } } };
        for (const auto& [pixels, twips] : sides) {
            if (std::abs(pixels - twips * factor / 15) > 1.0)
                return QStringLiteral("%1 is at %2x%3+%4+%5")
                    .arg(widget->objectName())
                    .arg(widget->width())
                    .arg(widget->height())
                    .arg(widget->x())
                    .arg(widget->y());
        }
    }
    return {};
}

// The main window's arrangement as the user sees it, written here from the picture of the window
// rather than read from its table: which controls line up with which.
struct Arrangement {
    // Controls that stand in one row: one top and one height.
    std::vector<QStringList> rows;
    // Controls that stand in one column: one left and one width.
    std::vector<QStringList> columns;
    // Controls that share only their left edge.
    std::vector<QStringList> lefts;
    // Controls of one width wherever they stand.
    std::vector<QStringList> widths;
    // Each label and the box below it.
    std::vector<std::pair<QString, QString>> labelAbove;
};

const Arrangement& mainWindowArrangement()
{
    static const Arrangement arrangement {
        { { "Frame2", "Frame3" }, { "Label1[0]", "Label1[6]", "Label1[3]", "Label1[4]", "Label1[8]" },
            { "txtScore", "txtLives", "txtCurrentPPower", "txtCurrentAPower", "txtBossPower" },
            { "Label1[1]", "Label1[2]", "Label1[5]", "Label1[7]" },
            { "txtMaxScore", "txtMaxPPower", "txtMaxAPower", "txtMaxBossPower" } },
        { { "Label1[0]", "txtScore", "Label1[1]", "txtMaxScore" },
            { "Label1[3]", "txtCurrentPPower", "Label1[2]", "txtMaxPPower" },
            { "Label1[4]", "txtCurrentAPower", "Label1[5]", "txtMaxAPower" },
            { "Label1[8]", "txtBossPower", "Label1[7]", "txtMaxBossPower" } },
        { { "Label1[6]", "txtLives" } },
        { { "txtScore", "txtMaxScore", "txtCurrentPPower", "txtMaxPPower", "txtCurrentAPower", "txtMaxAPower",
            "txtBossPower", "txtMaxBossPower" } },
        { { "Label1[0]", "txtScore" }, { "Label1[1]", "txtMaxScore" }, { "Label1[6]", "txtLives" },
            { "Label1[3]", "txtCurrentPPower" }, { "Label1[2]", "txtMaxPPower" },
            { "Label1[4]", "txtCurrentAPower" }, { "Label1[5]", "txtMaxAPower" },
            { "Label1[8]", "txtBossPower" }, { "Label1[7]", "txtMaxBossPower" } },
    };
    return arrangement;
}

// The control's rectangle in the client area's coordinates, so that controls of both frames compare.
QRect inClient(const MainForm& form, const QString& name)
{
    const auto* widget = form.findChild<const QWidget*>(name);
    if (!widget)
        qFatal("No control %s", qPrintable(name));
    return QRect(widget->mapTo(form.centralWidget(), QPoint(0, 0)), widget->size());
}

// What in the main window breaks its arrangement; empty when nothing does.
QStringList outOfArrangement(const MainForm& form)
{
    QStringList broken;
    const Arrangement& arrangement = mainWindowArrangement();
    const auto sameIn = [&](const QStringList& group, const char* what, auto part) {
        const int first = part(inClient(form, group[0]));
        for (const QString& name : group) {
            if (part(inClient(form, name)) != first)
                broken << QStringLiteral("%1's %2 is %3, %4's %5")
                              .arg(name, QLatin1String(what))
                              .arg(part(inClient(form, name)))
                              .arg(group[0])
                              .arg(first);
        }
    };
    for (const QStringList& row : arrangement.rows) {
        sameIn(row, "top", [](const QRect& r) { return r.top(); });
        sameIn(row, "height", [](const QRect& r) { return r.height(); });
    }
    for (const QStringList& column : arrangement.columns) {
        sameIn(column, "left", [](const QRect& r) { return r.left(); });
        sameIn(column, "width", [](const QRect& r) { return r.width(); });
    }
    for (const QStringList& group : arrangement.lefts)
        sameIn(group, "left", [](const QRect& r) { return r.left(); });
    for (const QStringList& group : arrangement.widths)
        sameIn(group, "width", [](const QRect& r) { return r.width(); });
    for (const auto& [label, box] : arrangement.labelAbove) {
        if (inClient(form, label).center().y() >= inClient(form, box).top())
            broken << label + " is not above " + box;
    }
    // The second row of each frame repeats the first one step lower, labels and boxes alike, to the
    // pixel that rounding moves.
    const int labelStep = inClient(form, "Label1[1]").top() - inClient(form, "Label1[0]").top();
    const int boxStep = inClient(form, "txtMaxScore").top() - inClient(form, "txtScore").top();
    if (std::abs(labelStep - boxStep) > 1)
        broken
            << QStringLiteral("the labels' rows are %1 px apart, the boxes' %2").arg(labelStep).arg(boxStep);
    // Every control lies inside its container, and both frames inside the client area, side by side.
    const QRect client = form.centralWidget()->rect();
    for (const QWidget* widget : form.centralWidget()->findChildren<QWidget*>()) {
        if (widget->objectName() == QLatin1String("Picture1"))
            continue;
        const QWidget* container = widget->parentWidget();
        if (!container->rect().contains(widget->geometry()))
            broken << widget->objectName() + " sticks out of " + container->objectName();
        if (qobject_cast<const QGroupBox*>(widget) && !client.contains(inClient(form, widget->objectName())))
            broken << widget->objectName() + " runs past the client area";
    }
    if (inClient(form, "Frame2").right() >= inClient(form, "Frame3").left())
        broken << "Frame2 does not end before Frame3";
    // Picture1 spans the client area's width and runs past its bottom, which cuts it off.
    const QRect picture = inClient(form, "Picture1");
    if (picture.left() != 0 || picture.width() != client.width() || picture.height() <= client.height())
        broken << QStringLiteral("Picture1 is at %1x%2+%3+%4 in a client area of %5x%6")
                      .arg(picture.width())
                      .arg(picture.height())
                      .arg(picture.left())
                      .arg(picture.top())
                      .arg(client.width())
                      .arg(client.height());
    return broken;
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QStringLiteral("(no accessible interface)");
}

QColor inkOf(const QWidget* label)
{
    return label->palette().color(label->foregroundRole());
}

// What shows behind a label: its own background where it fills one, else its container's.
QColor backgroundOf(const QWidget* label)
{
    const QWidget* filled = label;
    while (!filled->autoFillBackground() && filled->parentWidget())
        filled = filled->parentWidget();
    return filled->palette().color(filled->backgroundRole());
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    return dark;
}

// A main window with the about box open beside it, filled by the About command.
struct BothWindows {
    ScriptedInteraction interaction;
    MainForm form;
    AboutBox* box = nullptr;

    BothWindows()
        : form(interaction)
    {
        form.show();
        form.mnuAbout->trigger();
        box = form.aboutBox();
    }
};

// A style with room of its own around a push button's text (more still around a default button's) and a
// frame of its own width around a text box, as some desktop styles have: each makes one rule of the fit
// the one that decides.
class RoomyStyle : public QProxyStyle {
public:
    struct Room {
        int buttonSides = 0; // left and right of a button's text
        int buttonEnds = 0; // above and below it
        int defaultButton = 0; // more on every side of a default button's
        int lineFrame = 0; // 0: the style's own frame around a text box
    };

    explicit RoomyStyle(Room room)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_room(room)
    { }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        if (element == SE_PushButtonContents) {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            const int extra
                = button && (button->features & QStyleOptionButton::DefaultButton) ? m_room.defaultButton : 0;
            rect.adjust(m_room.buttonSides + extra, m_room.buttonEnds + extra, -m_room.buttonSides - extra,
                -m_room.buttonEnds - extra);
        }
        return rect;
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_DefaultFrameWidth && m_room.lineFrame > 0 && qobject_cast<const QLineEdit*>(widget))
            return m_room.lineFrame;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    Room m_room;
};

// A font of the application's family, `pixels` high, its letters drawn at `spacing` per cent of their
// advance: below 100 a tall, narrow font, above it a wide one.
QFont shapedFont(const QFont& base, int pixels, qreal spacing, bool italic = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    font.setItalic(italic);
    return font;
}

} // namespace

Q_DECLARE_METATYPE(RoomyStyle::Room)

#define CHECK_WHOLE(window) QVERIFY2(cutTexts(window).isEmpty(), qPrintable(cutTexts(window).join("; ")))
// Every text of both windows whole, and every text box a whole line high.
#define CHECK_BOTH_WHOLE(windows)                                                                            \
    do {                                                                                                     \
        CHECK_WHOLE((windows).form);                                                                         \
        CHECK_WHOLE(*(windows).box);                                                                         \
        QVERIFY2(shortBoxes((windows).form).isEmpty(), qPrintable(shortBoxes((windows).form).join("; ")));   \
    } while (false)

// A Wayland compositor places a client's windows and tells it nothing of where, so there this one
// check is skipped, with the reason printed, and the rest of the test goes on.
#define CHECK_CENTRED_ON_SCREEN(window)                                                                      \
    do {                                                                                                     \
        if (QGuiApplication::platformName() == QLatin1String("wayland"))                                     \
            qInfo("SKIP centring: a Wayland client is not told where its windows are on the screen");        \
        else                                                                                                 \
            QCOMPARE((window).geometry().center(), (window).screen()->geometry().center());                  \
    } while (false)

class WindowLayoutTest : public QObject {
    Q_OBJECT

public:
    // As the program starts: before the application is made.
    static void initMain() { useWholeDevicePixels(); }

private slots:
    void initTestCase();
    void cleanup();
    void textsAreWholeAndBoxesTallEnough_data();
    void textsAreWholeAndBoxesTallEnough();
    void mainWindowKeepsItsArrangement_data();
    void mainWindowKeepsItsArrangement();
    void windowsFollowAFontChange();
    void eachFitRuleKeepsTextsWholeWhereItDecides_data();
    void eachFitRuleKeepsTextsWholeWhereItDecides();
    void frameCaptionsGetTheirRoom_data();
    void frameCaptionsGetTheirRoom();
    void windowsFollowAStyleChange();
    void everyCaptionIsInOneFamily_data();
    void everyCaptionIsInOneFamily();
    void narrowFontAndThinFramesGiveTheTwipsLayoutExactly_data();
    void narrowFontAndThinFramesGiveTheTwipsLayoutExactly();
    void everyNeedGetsItsPixelsAtTheFactor();
    void lineBoxHeightIsTheSizeHintWithoutItsFloor_data();
    void lineBoxHeightIsTheSizeHintWithoutItsFloor();
    void textBoxesAreNamedByTheirLabels_data();
    void textBoxesAreNamedByTheirLabels();
    void everyFocusStopIsNamed();
    void aboutBoxPictureAndButtonAreNamed();
    void pictureIsDrawnForItsSizeAndPixelRatio();
    void aboutBoxColoursAreReadable_data();
    void aboutBoxColoursAreReadable();
    void messageBoxStaysWithinTheScreen_data();
    void messageBoxStaysWithinTheScreen();

private:
    QFont m_font;
    QString m_style;
};

void WindowLayoutTest::initTestCase()
{
    // A run that names the interface font it is to be in (the Windows stage's, in wine's Tahoma) is in
    // it, not in a stand-in.
    if (const QString expected = qEnvironmentVariable("TARKANIS_INTERFACE_FONT"); !expected.isEmpty())
        QCOMPARE(QFontInfo(QApplication::font()).family(), expected);
    m_font = QApplication::font();
    m_style = QApplication::style()->name();
}

void WindowLayoutTest::cleanup()
{
    QApplication::setFont(m_font);
    QApplication::setPalette(QApplication::style()->standardPalette());
    if (QApplication::style()->name() != m_style)
        QApplication::setStyle(m_style);
    QCoreApplication::processEvents();
}

void WindowLayoutTest::textsAreWholeAndBoxesTallEnough_data()
{
    QTest::addColumn<qreal>("pointSize"); // 0: the platform's font as it is
    QTest::addColumn<qreal>("times"); // of the platform font's point size

    QTest::newRow("default font") << 0.0 << 1.0;
    QTest::newRow("10-point font") << 10.0 << 1.0;
    QTest::newRow("1.5 times the default font") << 0.0 << 1.5;
    QTest::newRow("twice the default font") << 0.0 << 2.0;
}

void WindowLayoutTest::textsAreWholeAndBoxesTallEnough()
{
    QFETCH(qreal, pointSize);
    QFETCH(qreal, times);

    QFont font = m_font;
    font.setPointSizeF((pointSize > 0 ? pointSize : m_font.pointSizeF()) * times);
    QApplication::setFont(font);
    BothWindows windows;
    QVERIFY(windows.box);

    CHECK_BOTH_WHOLE(windows);

    // One factor, at least 1, for the whole of each window: the client areas keep 7215:1800 and
    // 4680:3240 and every control its twips rectangle, to the pixel that rounding moves.
    const QSize client = windows.form.centralWidget()->size();
    QVERIFY2(std::abs(client.width() * 1800 - client.height() * 7215) <= (1800 + 7215) / 2,
        qPrintable(QStringLiteral("%1x%2").arg(client.width()).arg(client.height())));
    const qreal mainFactor = client.width() / 481.0;
    QVERIFY(mainFactor >= 1.0);
    const QString mainOff = offTheLayout(*windows.form.centralWidget(), MainForm::Controls, mainFactor);
    QVERIFY2(mainOff.isEmpty(), qPrintable(mainOff));

    const QSize about = windows.box->size();
    QVERIFY2(std::abs(about.width() * 3240 - about.height() * 4680) <= (3240 + 4680) / 2,
        qPrintable(QStringLiteral("%1x%2").arg(about.width()).arg(about.height())));
    const qreal aboutFactor = about.width() / 312.0;
    QVERIFY(aboutFactor >= 1.0);
    const QString aboutOff = offTheLayout(*windows.box, AboutBox::Controls, aboutFactor);
    QVERIFY2(aboutOff.isEmpty(), qPrintable(aboutOff));

    // The windows stay fixed-size, the box centred; the menu bar keeps Qt's own height.
    QCOMPARE(windows.form.minimumSize(), windows.form.maximumSize());
    QCOMPARE(windows.box->minimumSize(), windows.box->maximumSize());
    CHECK_CENTRED_ON_SCREEN(*windows.box);
    QCOMPARE(windows.form.centralWidget()->y(), windows.form.menuBar()->height());
    // Qt's Windows platform gives the bar a pixel more than its size hint.
    const QMenuBar* bar = windows.form.menuBar();
    const int extra = QGuiApplication::platformName() == QLatin1String("windows") ? 1 : 0;
    QCOMPARE(bar->height(), bar->sizeHint().height() + extra);
    delete windows.box;
}

void WindowLayoutTest::mainWindowKeepsItsArrangement_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("style"); // empty: the platform's

    const QFont base = m_font;
    QFont twice = base;
    twice.setPointSizeF(base.pointSizeF() * 2);
    QTest::newRow("default font") << base << QString();
    QTest::newRow("twice the default font") << twice << QString();
    QTest::newRow("tall narrow font") << shapedFont(base, 24, 40) << QString();
    QTest::newRow("wide font, Windows style") << shapedFont(base, 13, 180) << QStringLiteral("Windows");
}

// At any font and style the window keeps the arrangement it was drawn with, and its client area the
// drawn 7215 by 1800 twips at 15 twips to the pixel, times the window's one factor.
void WindowLayoutTest::mainWindowKeepsItsArrangement()
{
    QFETCH(QFont, font);
    QFETCH(QString, style);

    if (!style.isEmpty())
        QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setFont(font);
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();

    QCOMPARE(outOfArrangement(form), QStringList());
    const qreal factor = form.scaleFactor();
    QVERIFY(factor >= 1.0);
    const QSize client = form.centralWidget()->size();
    QVERIFY2(std::abs(client.width() - 7215 / 15.0 * factor) <= 1.0
            && std::abs(client.height() - 1800 / 15.0 * factor) <= 1.0,
        qPrintable(QStringLiteral("%1x%2 at %3").arg(client.width()).arg(client.height()).arg(factor)));
}

void WindowLayoutTest::windowsFollowAFontChange()
{
    BothWindows windows;
    const QSize mainBefore = windows.form.size();
    const QSize aboutBefore = windows.box->size();

    QFont larger = m_font;
    larger.setPointSizeF(m_font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // Qt tells the windows of a new application font from the event loop.
    QVERIFY(eventually([&] { return windows.form.centralWidget()->width() > mainBefore.width(); }));
    QVERIFY(eventually([&] { return windows.box->width() > aboutBefore.width(); }));
    CHECK_BOTH_WHOLE(windows);
    CHECK_CENTRED_ON_SCREEN(*windows.box);

    QApplication::setFont(m_font);
    COMPARE_EVENTUALLY(windows.form.size(), mainBefore);
    COMPARE_EVENTUALLY(windows.box->size(), aboutBefore);
    delete windows.box;
}

void WindowLayoutTest::eachFitRuleKeepsTextsWholeWhereItDecides_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<RoomyStyle::Room>("room");

    const QFont base = m_font;
    const RoomyStyle::Room none;
    QTest::newRow("tall narrow font: the labels' height") << shapedFont(base, 60, 40) << none;
    QTest::newRow("tall narrow font of 24 pixels: labels and boxes") << shapedFont(base, 24, 40) << none;
    QTest::newRow("wide font: the labels' width") << shapedFont(base, 13, 180) << none;
    QTest::newRow("italic font: the last glyph's overhang") << shapedFont(base, 15, 100, true) << none;
    QTest::newRow("wide button margins") << base << RoomyStyle::Room { 30, 0, 0, 0 };
    QTest::newRow("tall button margins") << base << RoomyStyle::Room { 0, 16, 0, 0 };
    QTest::newRow("margins round the default button") << base << RoomyStyle::Room { 0, 0, 16, 0 };
    QTest::newRow("thick text box frames") << base << RoomyStyle::Room { 0, 0, 0, 8 };
}

// Each row gives a font or a style under which one rule of the fit needs more room than any other, so a
// rule left out, or one that gives a pixel too few, shows as a text cut or a box too low.
void WindowLayoutTest::eachFitRuleKeepsTextsWholeWhereItDecides()
{
    QFETCH(QFont, font);
    QFETCH(RoomyStyle::Room, room);

    QApplication::setStyle(new RoomyStyle(room));
    QApplication::setFont(font);
    BothWindows windows;
    QVERIFY(windows.box);

    CHECK_BOTH_WHOLE(windows);
    delete windows.box;
}

void WindowLayoutTest::frameCaptionsGetTheirRoom_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<int>("firstTop"); // of the control in the frame, below the caption

    QTest::newRow("a caption wider than its frame") << "Power Stuff and Main Stuff" << 600 << 360;
    QTest::newRow("a control close below the caption") << "Main" << 3000 << 60;
}

// Neither window has a caption that needs more room than the labels below it at any font, so a window
// of the test's own has one: a frame whose caption needs more than the label it holds.
void WindowLayoutTest::frameCaptionsGetTheirRoom()
{
    QFETCH(QString, caption);
    QFETCH(int, frameWidth);
    QFETCH(int, firstTop);

    struct CaptionWindow : QWidget {
        QGroupBox* frame = nullptr;
        QLabel* label = nullptr;
    } window;
    const std::string captionText = caption.toStdString();
    const std::array<Control, 2> table { {
        { "frame", ControlKind::Frame, "", captionText, { 0, 0, frameWidth, 1200 },
            keep<&CaptionWindow::frame> },
        { "label", ControlKind::Label, "frame", "x", { 120, firstTop, 300, 255 },
            keep<&CaptionWindow::label> },
    } };
    const std::vector<QWidget*> controls = buildControls(table, &window, &window);
    placeControls(table, controls, controlsFactor(table, controls));
    window.show();

    QCOMPARE(cutTexts(window), QStringList());
}

// A style chosen while the windows are open: each lays itself out again for it.
void WindowLayoutTest::windowsFollowAStyleChange()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    BothWindows windows;
    const QSize mainBefore = windows.form.centralWidget()->size();
    const QSize aboutBefore = windows.box->size();

    QApplication::setStyle(new RoomyStyle({ 30, 16, 0, 8 }));
    QVERIFY(eventually([&] { return windows.form.centralWidget()->width() > mainBefore.width(); }));
    QVERIFY(eventually([&] { return windows.box->width() > aboutBefore.width(); }));
    CHECK_BOTH_WHOLE(windows);
    CHECK_CENTRED_ON_SCREEN(*windows.box);
    delete windows.box;
}

void WindowLayoutTest::everyCaptionIsInOneFamily_data()
{
    QTest::addColumn<QString>("ordinaryFamily"); // empty: the platform's font as it is

    QTest::newRow("the platform's font") << QString();
    QTest::newRow("an ordinary family that is not installed") << QStringLiteral("Tarkanis Nowhere Sans");
}

// The about box's bold captions ask for a family that Linux, wine and new Windows lack, and the
// ordinary font may be missing too (wine without its fonts has no Tahoma): each must then be drawn in
// the ordinary family, or in the first installed stand-in for it, never in one the matching happens on.
void WindowLayoutTest::everyCaptionIsInOneFamily()
{
    QFETCH(QString, ordinaryFamily);
    QFont ordinary = m_font;
    if (!ordinaryFamily.isEmpty())
        ordinary.setFamilies({ ordinaryFamily });
    QApplication::setFont(ordinary);
    QString expected = ordinary.family();
    if (!QFontDatabase::hasFamily(expected)) {
        const QStringList& standIns = standInFamilies();
        const auto installed = std::find_if(standIns.begin(), standIns.end(),
            [](const QString& family) { return QFontDatabase::hasFamily(family); });
        if (installed == standIns.end())
            QSKIP("Neither the ordinary family nor any stand-in for it is installed");
        expected = *installed;
    }

    BothWindows windows;
    QVERIFY(windows.box);
    QStringList seen;
    for (const QWidget* window :
        { static_cast<const QWidget*>(&windows.form), static_cast<const QWidget*>(windows.box) }) {
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QGroupBox*>(widget)
                || qobject_cast<const QPushButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
                || qobject_cast<const QMenuBar*>(widget)) {
                const QString family = QFontInfo(widget->font()).family();
                if (family != expected)
                    seen << widget->objectName() + QStringLiteral(": ") + family;
            }
        }
    }
    QVERIFY2(seen.isEmpty(), qPrintable(QStringLiteral("not in %1: %2").arg(expected, seen.join(u", "))));
    delete windows.box;
}

void WindowLayoutTest::narrowFontAndThinFramesGiveTheTwipsLayoutExactly_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");

    // On Linux, a font as narrow as the one the layouts were drawn for; on Windows, that font itself,
    // at its 8.25 points.
    QTest::newRow("DejaVu Sans Condensed") << "DejaVu Sans Condensed" << 10;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 11;
}

// A font as narrow as the one the layouts were drawn for, in a style whose frames are as thin as
// theirs, leaves both windows exactly as drawn: 15 twips to the pixel.
void WindowLayoutTest::narrowFontAndThinFramesGiveTheTwipsLayoutExactly()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);

    if (QApplication::primaryScreen()->logicalDotsPerInch() != 96 || qApp->devicePixelRatio() != 1.0)
        QSKIP("Fonts have the size the layouts were drawn for only at 96 dpi and a scale of 1");
    if (family == QLatin1String("MS Sans Serif")) {
        if (!QFontDatabase::hasFamily(family))
            QSKIP("MS Sans Serif is not installed: it comes with Windows (neither Linux nor wine has it)");
    } else {
#ifdef Q_OS_WIN
        QSKIP("On Windows the layouts' own font is checked instead of a stand-in");
#endif
        QVERIFY2(QFontDatabase::hasFamily(family),
            qPrintable(family + " is missing: scripts/install-deps.sh test installs it"));
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QFont narrow(family);
    narrow.setPixelSize(pixelSize);
    QApplication::setFont(narrow);
    BothWindows windows;

    QCOMPARE(windows.form.scaleFactor(), 1.0);
    QCOMPARE(windows.box->scaleFactor(), 1.0);
    QCOMPARE(windows.form.centralWidget()->size(), QSize(481, 120));
    QCOMPARE(windows.box->size(), QSize(312, 216));
    // Every twips value of the layouts is a whole number of pixels.
    const auto notAsDrawn = [](const QWidget& window, std::span<const Control> table) {
        QStringList off;
        for (const Control& control : table) {
            const TwipsRect& r = control.rect;
            const auto* widget = window.findChild<QWidget*>(fromTable(control.name));
            if (!widget || widget->geometry() != QRect(r.left / 15, r.top / 15, r.width / 15, r.height / 15))
                off << fromTable(control.name);
        }
        return off;
    };
    QCOMPARE(notAsDrawn(windows.form, MainForm::Controls), QStringList());
    QCOMPARE(notAsDrawn(*windows.box, AboutBox::Controls), QStringList());
    CHECK_WHOLE(windows.form);
    CHECK_WHOLE(*windows.box);
    delete windows.box;
}

// The factor that one need asks for gives it exactly its pixels, for any side a layout may draw (whole
// pixels of twips) and any text up to a large font's: never one pixel short, as a factor that meets a
// need only in exact arithmetic would.
void WindowLayoutTest::everyNeedGetsItsPixelsAtTheFactor()
{
    QStringList shortOnes;
    for (int twips = 15; twips <= 7215; twips += 15) {
        for (int pixels = twips / 15; pixels <= 600; ++pixels) {
            const std::array<LayoutNeed, 1> need { { { pixels, twips } } };
            const int given = twipsToPixels(twips, layoutFactor(need));
            if (given != pixels && shortOnes.size() < 5)
                shortOnes << QStringLiteral("%1 px in %2 twips: %3").arg(pixels).arg(twips).arg(given);
        }
    }
    QCOMPARE(shortOnes, QStringList());
}

void WindowLayoutTest::lineBoxHeightIsTheSizeHintWithoutItsFloor_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("pixelSize");

    for (const char* style : { "Fusion", "Windows" }) {
        for (const int pixelSize : { 9, 12, 16, 24 })
            QTest::addRow("%s, %d-pixel font", style, pixelSize) << QString::fromLatin1(style) << pixelSize;
    }
}

// A text box needs the style's frame around one line of its font; QLineEdit's sizeHint asks for that
// too, but for no less than a 14-pixel line.
void WindowLayoutTest::lineBoxHeightIsTheSizeHintWithoutItsFloor()
{
    QFETCH(QString, style);
    QFETCH(int, pixelSize);

    QApplication::setStyle(QStyleFactory::create(style));
    QFont font = m_font;
    font.setPixelSize(pixelSize);
    TextBox box;
    box.setFont(font);
    const int line = box.fontMetrics().height();
    if (line >= 14)
        QCOMPARE(lineBoxHeight(&box), box.sizeHint().height());
    else
        QCOMPARE(lineBoxHeight(&box), box.sizeHint().height() - (14 - line));
}

void WindowLayoutTest::textBoxesAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("box");

    for (const char* name : { "txtScore", "txtMaxScore", "txtLives", "txtCurrentPPower", "txtMaxPPower",
             "txtCurrentAPower", "txtMaxAPower", "txtBossPower", "txtMaxBossPower" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Assistive technology reads out for each box the text of the label that shows above it (which texts
// those are, the main window's test says).
void WindowLayoutTest::textBoxesAreNamedByTheirLabels()
{
    QFETCH(QString, box);

    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    auto* target = form.findChild<TextBox*>(box);
    QVERIFY(target);
    QString shown;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->buddy() == target)
            shown = label->text();
    }
    QVERIFY(!shown.isEmpty());
    QCOMPARE(accessibleName(target), shown);
}

// Whatever takes the keyboard focus is announced by a name, Picture1 included.
void WindowLayoutTest::everyFocusStopIsNamed()
{
    ScriptedInteraction interaction;
    MainForm form(interaction);
    form.show();
    QStringList unnamed;
    int stops = 0;
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        ++stops;
        if (accessibleName(widget).isEmpty())
            unnamed << widget->objectName();
    }
    QCOMPARE(stops, 10);
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(accessibleName(form.Picture1), QStringLiteral("Save state values"));
}

void WindowLayoutTest::aboutBoxPictureAndButtonAreNamed()
{
    AboutBox box;
    box.show();
    QCOMPARE(accessibleName(&box), QStringLiteral("About Tarkanis Save State Editor"));
    QVERIFY(!accessibleName(box.Image1).isEmpty());
    QCOMPARE(accessibleName(box.cmdExit), QStringLiteral("Exit"));
}

void WindowLayoutTest::pictureIsDrawnForItsSizeAndPixelRatio()
{
    QFont larger = m_font;
    larger.setPointSizeF(m_font.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    AboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // ctest runs this once more at QT_SCALE_FACTOR=2 and once at QT_FONT_DPI=144 on X11, where the
    // picture must have twice and 1.5 times the pixels.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(box.devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    if (qEnvironmentVariableIsSet("QT_FONT_DPI") && QGuiApplication::platformName() == QStringLiteral("xcb"))
        QCOMPARE(box.logicalDpiY() * box.devicePixelRatioF(), qEnvironmentVariable("QT_FONT_DPI").toDouble());
    const QPixmap picture = box.Image1->pixmap();
    QCOMPARE(box.Image1->width(), box.Image1->height());
    // As many pixels as the screen shows there, at the screen's own ratio; at a fractional ratio the
    // last pixel may reach a little past the label or short of it.
    QCOMPARE(picture.devicePixelRatio(), box.devicePixelRatioF());
    QCOMPARE(picture.width(), qRound(box.Image1->width() * box.devicePixelRatioF()));
    QCOMPARE(picture.height(), picture.width());
    QVERIFY(std::abs(picture.deviceIndependentSize().width() - box.Image1->width()) < 1.0);
    QVERIFY(!picture.toImage().allGray());
}

void WindowLayoutTest::aboutBoxColoursAreReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<QColor>("link"); // invalid: the palette's own

    QTest::newRow("default palette") << false << false << QColor();
    QTest::newRow("dark palette") << true << false << QColor();
    QTest::newRow("dark palette set while the box is open") << true << true << QColor();
    // Blue is readable there, so the credits keep it though the links are green.
    QTest::newRow("light palette with green links") << false << false << QColor(0, 110, 0);
}

void WindowLayoutTest::aboutBoxColoursAreReadable()
{
    QFETCH(bool, dark);
    QFETCH(bool, whileOpen);
    QFETCH(QColor, link);

    QPalette palette = dark ? darkPalette() : QApplication::style()->standardPalette();
    if (link.isValid())
        palette.setColor(QPalette::Link, link);
    if (!whileOpen)
        QApplication::setPalette(palette);
    BothWindows windows;
    AboutBox& box = *windows.box;
    // Qt tells the windows of a new application palette from the event loop.
    if (whileOpen) {
        QApplication::setPalette(palette);
        COMPARE_EVENTUALLY(backgroundOf(box.Label4), palette.color(QPalette::Button));
    }

    // The box follows the palette: the frame in its button face, the margin around it in the colour of
    // dimmed text.
    QCOMPARE(backgroundOf(box.Label4), palette.color(QPalette::Button));
    QCOMPARE(box.grab().toImage().pixelColor(2, box.height() - 2),
        palette.color(QPalette::Disabled, QPalette::WindowText));
    // The first e-mail address lies on the box's own colour, not the frame's.
    QCOMPARE(backgroundOf(box.lblEmailAdress1[0]), palette.color(QPalette::Disabled, QPalette::WindowText));
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        const qreal contrast = tarkanis::contrastRatio(inkOf(label), backgroundOf(label));
        QVERIFY2(
            contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(label->objectName()).arg(contrast)));
    }
    for (const QLabel* credit : box.Label6) {
        if (dark)
            QCOMPARE(inkOf(credit), palette.color(QPalette::Link));
        else
            QCOMPARE(inkOf(credit), QColor(0, 0, 255));
    }
    QCOMPARE(inkOf(box.Label5), palette.color(QPalette::Link));
    delete windows.box;
}

void WindowLayoutTest::messageBoxStaysWithinTheScreen_data()
{
    // The text of a message box may be in another font than the box: one the application gives its
    // labels, or one a style sheet gives the label, which reaches it only when the box is shown.
    QTest::addColumn<QString>("classFont"); // the class that a larger font is given to, if any
    QTest::addColumn<QString>("styleSheet");

    QTest::newRow("the box's own font") << QString() << QString();
    QTest::newRow("a larger font for labels") << QStringLiteral("QLabel") << QString();
    QTest::newRow("a larger font from a style sheet")
        << QString() << QStringLiteral("#qt_msgbox_label { font-size: 13pt; }");
}

void WindowLayoutTest::messageBoxStaysWithinTheScreen()
{
    QFETCH(QString, classFont);
    QFETCH(QString, styleSheet);

    const QString path = longPath();
    QCOMPARE(path.size(), 661);
    const QString text = "The file \"" + path + "\" does not exist.";

    // A message whose words all fit stays as it is, shown and laid out too.
    QMessageBox plain(QMessageBox::Warning, QStringLiteral("Tarkanis"), QString(), QMessageBox::Ok);
    setMessageText(plain, QStringLiteral("The file \"/tmp/game.zs1\" does not exist."));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QCoreApplication::processEvents();
    QCOMPARE(plain.text(), QStringLiteral("The file \"/tmp/game.zs1\" does not exist."));
    QVERIFY(plain.detailedText().isEmpty());
    plain.hide();

    const QFont appFont = QApplication::font();
    const auto restoreFont = qScopeGuard([&] {
        if (!classFont.isEmpty())
            QApplication::setFont(appFont, classFont.toLatin1().constData());
    });
    if (!classFont.isEmpty()) {
        QFont larger = appFont;
        larger.setPointSizeF(appFont.pointSizeF() * 1.5);
        QApplication::setFont(larger, classFont.toLatin1().constData());
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarkanis"), QString(), QMessageBox::Ok);
    box.setStyleSheet(styleSheet);
    setMessageText(box, text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY2(box.frameGeometry().width() <= box.screen()->availableGeometry().width(),
        qPrintable(QString::number(box.frameGeometry().width())));
    // The box keeps itself narrower than the screen and wraps its text at blanks; a word wider than its
    // text would be cut at the edge.
    const auto* shown = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(shown);
    const auto wordsFit = [&] {
        const QStringList words = shown->text().split(QRegularExpression(QStringLiteral("\\s+")));
        return std::all_of(words.begin(), words.end(), [&](const QString& word) {
            return shown->fontMetrics().horizontalAdvance(word) <= shown->contentsRect().width();
        });
    };
    // The box fits its words once it has been laid out, after the events of its showing.
    QVERIFY2(QTest::qWaitFor(wordsFit), qPrintable(shown->text()));
    if (!classFont.isEmpty() || !styleSheet.isEmpty())
        QVERIFY(shown->font().pointSizeF() > box.font().pointSizeF());
    QCOMPARE(box.detailedText(), text);
    QVERIFY(box.text().startsWith(QStringLiteral("The file \"/ho")));
    QVERIFY2(box.text().endsWith(QStringLiteral(".zs1\" does not exist.")), qPrintable(box.text()));
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
