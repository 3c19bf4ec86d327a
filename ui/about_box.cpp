// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "about_box.h"

#include "artwork.h"
#include "colour_contrast.h"
#include "twips.h"
#include "version.h"

#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>

namespace tarkanis {

namespace {

constexpr TwipsRect ClientArea { 0, 0, 4680, 3240 };
constexpr ControlFont BoldName { "MS Sans Serif", 9.75, true };
constexpr ControlFont BoldSmall { "MS Sans Serif", 8.25, true };

// The project's homepage as the box shows an address, without the scheme and the closing slash: the
// whole address would not fit the label that the layout gives it.
constexpr std::string_view shownAddress(std::string_view url)
{
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    if (url.ends_with('/'))
        url.remove_suffix(1);
    return url;
}
const std::string_view Homepage = shownAddress(HomepageUrl);

// Two texts joined when the program is compiled, for a caption that holds a configured name.
template <std::size_t N, std::size_t M>
constexpr std::array<char, N + M - 1> joined(const char (&first)[N], const char (&second)[M])
{
    std::array<char, N + M - 1> text {};
    std::copy_n(first, N - 1, text.begin());
    std::copy_n(second, M, text.begin() + N - 1);
    return text;
}
constexpr auto VendorCredit = joined("By ", Vendor);

// The box was drawn with system colours that Qt's palette has no role for; each maps to the nearest
// role, resolved from the palette whenever it is drawn. The box's own background is the colour of
// dimmed text, as on an inactive title bar.
QColor boxBackground(const QPalette& palette)
{
    return palette.color(QPalette::Disabled, QPalette::WindowText);
}

} // namespace

// clang-format off
const std::array<Control, 15> AboutBox::Controls { {
    { "Frame1", ControlKind::Frame, "", "", { 120, 0, 4455, 3135 }, keep<&AboutBox::Frame1> },
    { "Image1", ControlKind::Picture, "Frame1", "", { 120, 240, 1200, 1200 }, keep<&AboutBox::Image1> },
    { "lblProgramName", ControlKind::Label, "Frame1", "Template", { 1440, 240, 2895, 255 }, keep<&AboutBox::lblProgramName>, BoldName },
    { "lblProgramType", ControlKind::Label, "Frame1", "Template", { 1440, 480, 2655, 255 }, keep<&AboutBox::lblProgramType>, BoldSmall },
    { "lblProgramVersion", ControlKind::Label, "Frame1", "Template", { 1440, 720, 735, 255 }, keep<&AboutBox::lblProgramVersion> },
    { "Label6[0]", ControlKind::Label, "Frame1", std::string_view(VendorCredit.data()), { 1440, 960, 1695, 255 }, keepAt<&AboutBox::Label6, 0>, {}, Ink::Credit },
    { "Label6[1]", ControlKind::Label, "Frame1", "Map: Hex Crew", { 1440, 1200, 1335, 255 }, keepAt<&AboutBox::Label6, 1>, {}, Ink::Credit, Backdrop::Container, true },
    { "Label7", ControlKind::Label, "Frame1", "Template", { 120, 1440, 4215, 975 }, keep<&AboutBox::Label7> },
    { "Label4", ControlKind::Label, "Frame1", "URL:", { 120, 2400, 495, 255 }, keep<&AboutBox::Label4> },
    { "Label5", ControlKind::Label, "Frame1", Homepage, { 600, 2400, 3135, 255 }, keep<&AboutBox::Label5>, BoldSmall, Ink::Desktop },
    { "lblEmail1[0]", ControlKind::Label, "Frame1", "Email: ", { 120, 2640, 495, 255 }, keepAt<&AboutBox::lblEmail1, 0> },
    { "lblEmailAdress1[0]", ControlKind::Label, "Frame1", ContactAddress, { 600, 2640, 1935, 255 }, keepAt<&AboutBox::lblEmailAdress1, 0>, {}, Ink::Desktop, Backdrop::Window },
    { "lblEmail1[1]", ControlKind::Label, "Frame1", "Email: ", { 120, 2880, 495, 255 }, keepAt<&AboutBox::lblEmail1, 1>, {}, Ink::Ordinary, Backdrop::Container, true },
    { "lblEmailAdress1[1]", ControlKind::Label, "Frame1", "hex@example.org", { 600, 2880, 1935, 255 }, keepAt<&AboutBox::lblEmailAdress1, 1>, {}, Ink::Desktop, Backdrop::Container, true },
    { "cmdExit", ControlKind::Button, "Frame1", "Exit", { 3900, 120, 495, 315 }, keep<&AboutBox::cmdExit> },
} };
// clang-format on

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    // Shown nowhere, since the box has no title bar, but it names the window for assistive technology
    // and the window manager.
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(DisplayName));
    // A dialog, so that Enter presses the default button (and Escape, as in any dialog, closes the box).
    // A tool window stays out of the taskbar; without a frame it has no title bar and cannot be moved.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Qt does not count tool windows when it decides that the last window has closed; this one must
    // keep the program running after the main window was closed.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    // The box's text colour; none of its controls uses it.
    setForegroundRole(QPalette::ToolTipText);

    m_controls = buildControls(Controls, this, this);
    // Frame1 and the labels in it draw in the button face's colours, not the box's.
    Frame1->setBackgroundRole(QPalette::Button);
    Frame1->setForegroundRole(QPalette::ButtonText);
    Frame1->setAutoFillBackground(true);
    Image1->setAccessibleName(QStringLiteral("The player's ship climbing past a ringed planet"));
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setWordWrap(true);

    cmdExit->setDefault(true);
    cmdExit->setCursor(Qt::CrossCursor);
    cmdExit->raise(); // over the right end of lblProgramName
    cmdExit->setFocus();
    connect(cmdExit, &QPushButton::clicked, this, &AboutBox::cmdExit_Click);

    applyColours();
    layOutControls();
}

QString AboutBox::versionText()
{
    // The minor version and the revision stand side by side: 1.0.0 reads v1.00.
    return QStringLiteral("v%1.%2%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

QString AboutBox::firstThanks()
{
    return QStringLiteral("Thanks to the Hex Crew for the field map.");
}

QString AboutBox::secondThanks()
{
    return QStringLiteral("Thanks to everyone who tested it.");
}

void AboutBox::cmdExit_Click()
{
    close();
}

// The factor comes from the texts the box shows, so it is worked out again when the About command has
// filled them in and shows the box.
void AboutBox::layOutControls()
{
    m_scaleFactor = controlsFactor(Controls, m_controls);
    placeControls(Controls, m_controls, m_scaleFactor);
    setFixedSize(toPixels(ClientArea, m_scaleFactor).size());
    // Drawn for the size and the device pixel ratio it is shown at, never scaled from a bitmap, and
    // drawn again only when one of them has changed.
    const qreal ratio = devicePixelRatioF();
    const QPixmap shown = Image1->pixmap();
    if (shown.isNull() || shown.deviceIndependentSize().toSize() != Image1->size()
        || !qFuzzyCompare(shown.devicePixelRatio(), ratio))
        Image1->setPixmap(aboutPicture(Image1->width(), ratio));
    if (const QScreen* onScreen = screen())
        move(onScreen->geometry().center() - rect().center());
}

// Each text the layout colours keeps its colour where it is readable on what it is drawn on; on a
// palette where it is not (a fixed blue on a dark frame), the palette's own link colour, then its text
// colour for that background, take its place.
void AboutBox::applyColours()
{
    const QPalette colours = palette();
    const QColor frameFace = colours.color(QPalette::Button);
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        const Control& control = Controls[i];
        QWidget* widget = m_controls[i];
        const bool onBox = control.backdrop == Backdrop::Window;
        if (control.ink == Ink::Ordinary && !onBox)
            continue;
        const QColor background = onBox ? boxBackground(colours) : frameFace;
        const QColor text = colours.color(onBox ? QPalette::WindowText : QPalette::ButtonText);
        const QColor link = colours.color(QPalette::Link);
        QPalette own;
        if (onBox)
            own.setColor(widget->backgroundRole(), background);
        if (control.ink == Ink::Credit)
            own.setColor(
                widget->foregroundRole(), readableInk({ QColor(0, 0, 255), link, text }, background));
        else if (control.ink == Ink::Desktop)
            own.setColor(widget->foregroundRole(), readableInk({ link, text }, background));
        widget->setPalette(own);
        widget->setAutoFillBackground(onBox);
    }
}

void AboutBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (m_controls.empty()) // still being built
        return;
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        layOutControls();
}

void AboutBox::showEvent(QShowEvent* event)
{
    layOutControls();
    QDialog::showEvent(event);
}

void AboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), boxBackground(palette()));
    QDialog::paintEvent(event);
}

} // namespace tarkanis
