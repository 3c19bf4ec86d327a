// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "control_table.h"

#include "text_box.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

namespace tarkanis {

QString qtText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void useWholeDevicePixels()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

namespace {

QWidget* create(const Control& control, QWidget* container)
{
    switch (control.kind) {
    case ControlKind::Container:
        return new QWidget(container);
    case ControlKind::Frame:
        return new QGroupBox(qtText(control.caption), container);
    case ControlKind::Label:
    case ControlKind::Picture:
        return new QLabel(qtText(control.caption), container);
    case ControlKind::TextBox:
        return new TextBox(container);
    case ControlKind::Button:
        return new QPushButton(qtText(control.caption), container);
    }
    return nullptr;
}

// A control's own font. Where its family is missing, the family the window's ordinary text is drawn in
// takes its place, rather than whatever the platform's matching finds (on Windows, where none of its
// guesses is installed, the first family it lists, often a serif): a window shows one family.
QFont fontOf(const ControlFont& font, const QWidget* container)
{
    QFont result;
    result.setFamilies({ qtText(font.family), QFontInfo(container->font()).family() });
    result.setStyleHint(QFont::SansSerif);
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    return result;
}

// The same for the ordinary font, the system's own, where its family is missing (wine without its
// fonts has no Tahoma): the first of the stand-ins that is installed.
void standInForMissingOrdinaryFamilies()
{
    for (const QString& family : QApplication::font().families()) {
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitutions(family, standInFamilies());
    }
}

bool intersects(const TwipsRect& a, const TwipsRect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height
        && b.top < a.top + a.height;
}

// A button, a text box and a label with a background of its own are drawn over what they overlap of the
// controls built before them, so a label's text has only the part left of them and the part above them.
// The layouts let each label's lower edge run under the box below it: a font whose line fills the label
// would lose its descenders there.
struct Room {
    int width;
    int height;
};

Room uncoveredRoom(std::span<const Control> table, std::size_t index)
{
    const Control& label = table[index];
    Room room { label.rect.width, label.rect.height };
    for (const Control& other : table.subspan(index + 1)) {
        const bool opaque = other.kind == ControlKind::Button || other.kind == ControlKind::TextBox
            || other.backdrop == Backdrop::Window;
        if (!opaque || other.container != label.container || !intersects(other.rect, label.rect))
            continue;
        if (other.rect.left > label.rect.left)
            room.width = std::min(room.width, other.rect.left - label.rect.left);
        else if (other.rect.top > label.rect.top)
            room.height = std::min(room.height, other.rect.top - label.rect.top);
    }
    return room;
}

// The room above a frame's first control, where its caption is drawn.
int captionRoom(std::span<const Control> table, const Control& frame)
{
    int top = frame.rect.height;
    for (const Control& inside : table) {
        if (inside.container == frame.name)
            top = std::min(top, inside.rect.top);
    }
    return top;
}

} // namespace

QSize pushButtonMargins(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    if (button->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    option.rect = QRect(0, 0, 200, 200);
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return option.rect.size() - contents.size();
}

const QStringList& standInFamilies()
{
    static const QStringList families { QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"),
        QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans") };
    return families;
}

std::vector<QWidget*> buildControls(std::span<const Control> table, QObject* window, QWidget* client)
{
    standInForMissingOrdinaryFamilies();
    std::vector<QWidget*> controls;
    controls.reserve(table.size());
    for (const Control& control : table) {
        QWidget* container = client;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (table[i].name == control.container)
                container = controls[i];
        }
        QWidget* widget = create(control, container);
        widget->setObjectName(qtText(control.name));
        if (!control.font.family.empty())
            widget->setFont(fontOf(control.font, container));
        if (control.hidden)
            widget->hide();
        control.keep(window, widget);
        controls.push_back(widget);
    }
    return controls;
}

// Dialog units (the font's average letter and line height against those of the font the layouts were
// drawn for) were the other way to get a factor, but they guess: by them DejaVu Sans 9 pt, Linux's
// usual font, is 1.08 times that font, while "Current A. Power" needs 1.25 times its label. Measuring
// the texts themselves gives the least growth at which nothing is cut, and the twips layout exactly
// where the font is as narrow as the one it was drawn for.
qreal controlsFactor(std::span<const Control> table, std::span<QWidget* const> controls)
{
    std::vector<LayoutNeed> needs;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Control& control = table[i];
        const QWidget* widget = controls[i];
        const QFontMetrics metrics = widget->fontMetrics();
        switch (control.kind) {
        case ControlKind::Label: {
            // Every line whole, trailing blanks and the glyphs' overhang included.
            const QString text = static_cast<const QLabel*>(widget)->text();
            int widest = 0;
            for (const QString& line : text.split(QLatin1Char('\n'))) {
                const QString shown = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
                widest = std::max(widest, metrics.horizontalAdvance(shown));
            }
            const QRect drawn = metrics.boundingRect(
                QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft | Qt::AlignTop, text);
            const Room room = uncoveredRoom(table, i);
            needs.push_back({ std::max(widest, drawn.width()), room.width });
            // A label centres its text in its whole height, so the text ends above the box below it
            // only if it takes at most twice the room above that box less the label's height; the
            // rounding of the label's and the box's edges to pixels can take one pixel more from each.
            const bool boxBelow = room.height < control.rect.height;
            needs.push_back({ drawn.height() + (boxBelow ? 2 : 0), 2 * room.height - control.rect.height });
            break;
        }
        case ControlKind::Frame:
            if (!control.caption.empty()) {
                needs.push_back({ widget->minimumSizeHint().width(), control.rect.width });
                needs.push_back({ metrics.height(), captionRoom(table, control) });
            }
            break;
        case ControlKind::TextBox:
            needs.push_back({ lineBoxHeight(static_cast<const QLineEdit*>(widget)), control.rect.height });
            break;
        case ControlKind::Button: {
            const auto* button = static_cast<const QPushButton*>(widget);
            const QSize margins = pushButtonMargins(button);
            needs.push_back(
                { metrics.horizontalAdvance(button->text()) + margins.width(), control.rect.width });
            needs.push_back({ metrics.height() + margins.height(), control.rect.height });
            break;
        }
        case ControlKind::Container:
        case ControlKind::Picture:
            break;
        }
    }
    return layoutFactor(needs);
}

void placeControls(std::span<const Control> table, std::span<QWidget* const> controls, qreal factor)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        controls[i]->setGeometry(toPixels(table[i].rect, factor));
}

// QLineEdit's sizeHint is this height for fonts of 14 pixels and more, but never less than it gives a
// 14-pixel font, which would make the window larger than its layout even for the narrow font the
// layout was drawn for.
int lineBoxHeight(const QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth
        = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins margins = box->textMargins();
    // QLineEdit keeps one pixel free above and below the line.
    const int line = box->fontMetrics().height() + 2 + margins.top() + margins.bottom();
    return box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(0, line), box).height();
}

} // namespace tarkanis
