// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "about_box.h"

#include "artwork.h"
#include "twips.h"
#include "version.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace tarkanis {

namespace {

constexpr TwipsRect ClientArea { 0, 0, 4680, 3240 };
constexpr int PictureSize = 80;

// The box was drawn with system colours that Qt's palette has no role for; each maps to the
// nearest role here, and nowhere else.
struct SystemColours {
    QColor inactiveTitleText; // the box's background: dimmed text, as on an inactive title bar
    QColor toolTipText;
    QColor desktop; // the web and e-mail addresses: the palette's colour for links
    QColor buttonFace;
    QColor buttonText;
};

SystemColours systemColours(const QPalette& palette)
{
    return { palette.color(QPalette::Disabled, QPalette::WindowText), palette.color(QPalette::ToolTipText),
        palette.color(QPalette::Link), palette.color(QPalette::Button), palette.color(QPalette::ButtonText) };
}

void setColours(QWidget* widget, const QColor& text, const QColor& background = QColor())
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QFont boldSansSerif(qreal pointSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif); // the platform's own sans-serif where that font is missing
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

QLabel* label(QWidget* container, const QString& name, const QString& text, TwipsRect rect)
{
    auto* widget = new QLabel(text, container);
    widget->setObjectName(name);
    widget->setGeometry(toPixels(rect));
    return widget;
}

} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    // A dialog, so that Enter presses the default button (and Escape, as in any dialog, closes the box).
    // A tool window stays out of the taskbar; without a frame it has no title bar and cannot be moved.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Qt does not count tool windows when it decides that the last window has closed; this one must
    // keep the program running after the main window was closed.
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFixedSize(toPixels(ClientArea).size());

    const SystemColours colours = systemColours(palette());
    setColours(this, colours.toolTipText, colours.inactiveTitleText);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(toPixels({ 120, 0, 4455, 3135 }));
    setColours(Frame1, colours.buttonText, colours.buttonFace);

    Image1 = label(Frame1, QStringLiteral("Image1"), QString(), { 120, 240, 1200, 1200 });
    Image1->setPixmap(aboutPicture(PictureSize, devicePixelRatioF()));

    lblProgramName = label(
        Frame1, QStringLiteral("lblProgramName"), QStringLiteral("Template"), { 1440, 240, 2895, 255 });
    lblProgramName->setFont(boldSansSerif(9.75));
    lblProgramType = label(
        Frame1, QStringLiteral("lblProgramType"), QStringLiteral("Template"), { 1440, 480, 2655, 255 });
    lblProgramType->setFont(boldSansSerif(8.25));
    lblProgramVersion = label(
        Frame1, QStringLiteral("lblProgramVersion"), QStringLiteral("Template"), { 1440, 720, 735, 255 });

    const QColor blue(0, 0, 255);
    Label6[0] = label(
        Frame1, QStringLiteral("Label6[0]"), QStringLiteral("By Nebula Works"), { 1440, 960, 1695, 255 });
    setColours(Label6[0], blue);
    Label6[1] = label(
        Frame1, QStringLiteral("Label6[1]"), QStringLiteral("Map: Hex Crew"), { 1440, 1200, 1335, 255 });
    setColours(Label6[1], blue);
    Label6[1]->hide();

    Label7 = label(Frame1, QStringLiteral("Label7"), QStringLiteral("Template"), { 120, 1440, 4215, 975 });
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label7->setWordWrap(true);

    Label4 = label(Frame1, QStringLiteral("Label4"), QStringLiteral("URL:"), { 120, 2400, 495, 255 });
    Label5 = label(Frame1, QStringLiteral("Label5"), QStringLiteral("www.example.org/tarkanis"),
        { 600, 2400, 3135, 255 });
    Label5->setFont(boldSansSerif(8.25));
    setColours(Label5, colours.desktop);

    const std::array<QString, 2> addresses { QStringLiteral("editor@example.org"),
        QStringLiteral("hex@example.org") };
    for (std::size_t row = 0; row < 2; ++row) {
        const int top = 2640 + 240 * static_cast<int>(row);
        lblEmail1[row] = label(Frame1, QStringLiteral("lblEmail1[%1]").arg(row), QStringLiteral("Email: "),
            { 120, top, 495, 255 });
        lblEmailAdress1[row] = label(
            Frame1, QStringLiteral("lblEmailAdress1[%1]").arg(row), addresses[row], { 600, top, 1935, 255 });
        // Only the first address sits on the box's own background; the second one is transparent.
        setColours(lblEmailAdress1[row], colours.desktop, row == 0 ? colours.inactiveTitleText : QColor());
    }
    lblEmail1[1]->hide();
    lblEmailAdress1[1]->hide();

    cmdExit = new QPushButton(QStringLiteral("Exit"), Frame1);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(toPixels({ 3900, 120, 495, 315 }));
    cmdExit->setDefault(true);
    cmdExit->setCursor(Qt::CrossCursor);
    cmdExit->raise(); // over the right end of lblProgramName
    cmdExit->setFocus();
    connect(cmdExit, &QPushButton::clicked, this, &AboutBox::cmdExit_Click);

    if (const QScreen* shown = screen())
        move(shown->geometry().center() - rect().center());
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

} // namespace tarkanis
