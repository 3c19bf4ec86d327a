// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Both windows are built from a table of their controls, drawn in twips. The table is walked to
// create the controls, to work out the window's scale factor from what their texts need, and to
// place them at that factor; no control has code of its own for any of it.

#include "twips.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <span>
#include <string_view>
#include <vector>

class QLineEdit;
class QPushButton;

namespace tarkanis {

enum class ControlKind { Container, Frame, Label, TextBox, Picture, Button };

// A font the layout gives a control; no family: the window's own font.
struct ControlFont {
    std::string_view family;
    qreal pointSize = 0;
    bool bold = false;
};

// The colour a control's text is drawn in, where the layout gives one; the window resolves it.
enum class Ink { Ordinary, Credit, Desktop };
// What shows behind a control's text: its container, or the window's own background.
enum class Backdrop { Container, Window };

struct Control {
    std::string_view name; // the window's member and the widget's objectName
    ControlKind kind;
    std::string_view container; // objectName of the control that holds it; empty: the client area
    std::string_view caption;
    TwipsRect rect;
    void (*keep)(QObject* window, QWidget* control); // stores the control in the window's member
    ControlFont font {};
    Ink ink = Ink::Ordinary;
    Backdrop backdrop = Backdrop::Container;
    bool hidden = false;
};

namespace detail {

template <typename Widget> Widget* ofKind(QWidget* control)
{
    auto* typed = qobject_cast<Widget*>(control);
    if (!typed)
        qFatal("The control %s is not of the kind its member holds", qPrintable(control->objectName()));
    return typed;
}

template <typename Window, typename Widget>
void keepIn(QObject* window, Widget* Window::*member, QWidget* control)
{
    static_cast<Window*>(window)->*member = ofKind<Widget>(control);
}

template <std::size_t Index, typename Window, typename Widget, std::size_t Size>
void keepAtIn(QObject* window, std::array<Widget*, Size> Window::*member, QWidget* control)
{
    static_assert(Index < Size);
    (static_cast<Window*>(window)->*member)[Index] = ofKind<Widget>(control);
}

} // namespace detail

// The `keep` of a control held in a member of its own (keep<&MainForm::txtScore>) or in one element
// of an indexed array (keepAt<&MainForm::Label1, 3>).
template <auto Member> void keep(QObject* window, QWidget* control)
{
    detail::keepIn(window, Member, control);
}

template <auto Member, std::size_t Index> void keepAt(QObject* window, QWidget* control)
{
    detail::keepAtIn<Index>(window, Member, control);
}

// A text of a table, written in UTF-8, as Qt holds it.
QString qtText(std::string_view utf8);

// Before the application is made: a screen's fractional scale is rounded down to a whole device-pixel
// ratio, and the rest of its resolution enlarges the font, from which the layouts take their factor.
void useWholeDevicePixels();

// Sans-serif interface families, widely installed, in the order they stand in for the system's own
// interface font where its family is missing.
const QStringList& standInFamilies();

// Creates the table's controls in `client`, each in the container named before it, gives each its
// caption, font and visibility, and keeps each in its member of `window`. Returns them in table order.
// A control whose own font family is missing is drawn in the window's ordinary family, and that, where
// it is missing, in the first installed stand-in.
std::vector<QWidget*> buildControls(std::span<const Control> table, QObject* window, QWidget* client);

// The window's one scale factor: the smallest, never below 1, at which every label's and button's
// text fits the part of it that nothing covers, every frame's caption fits, and every text box shows
// a whole line of its font.
qreal controlsFactor(std::span<const Control> table, std::span<QWidget* const> controls);

void placeControls(std::span<const Control> table, std::span<QWidget* const> controls, qreal factor);

// What a push button's style draws around its text: the button's size less the room its text has.
QSize pushButtonMargins(const QPushButton* button);

// The height at which a text box shows one whole line of its font inside the style's frame.
int lineBoxHeight(const QLineEdit* box);

} // namespace tarkanis
