// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_box.h"

#include <algorithm>

namespace tarkanis {

class TextBox::TypedLength final : public QValidator {
public:
    explicit TypedLength(TextBox* box)
        : QValidator(box)
        , m_box(box)
    { }

    State validate(QString& input, int& cursor) const override { return m_box->limitTyping(input, cursor); }

private:
    TextBox* m_box;
};

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new TypedLength(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_textBeforeEdit = text; });
}

void TextBox::setProgramText(const QString& text)
{
    m_settingProgramText = true;
    setText(text);
    m_settingProgramText = false;
}

// Like a native edit control's text limit: an edit that would make the text longer than the limit
// keeps only as much of what it inserts as fits, and may still remove a selection. Texts that are
// already too long shrink freely but do not grow.
QValidator::State TextBox::limitTyping(QString& input, int& cursor) const
{
    if (m_settingProgramText || m_typedMaxLength <= 0 || input.size() <= m_typedMaxLength)
        return QValidator::Acceptable;

    const QString& before = m_textBeforeEdit;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < input.size() && before[prefix] == input[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < input.size() - prefix
        && before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
        ++suffix;

    const qsizetype inserted = input.size() - prefix - suffix;
    const qsizetype room = std::max<qsizetype>(0, m_typedMaxLength - (prefix + suffix));
    if (inserted <= room)
        return QValidator::Acceptable;
    input = input.left(prefix + room) + input.right(suffix);
    cursor = static_cast<int>(prefix + room);
    return QValidator::Acceptable;
}

} // namespace tarkanis
