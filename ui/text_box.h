// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>
#include <QValidator>

namespace tarkanis {

// A single-line text box whose maximum length limits only what the user types or pastes: a text the
// program sets may be longer (a loaded score of 3276700 in a box that takes six typed characters).
// QLineEdit's own maxLength would cut such a text, so the limit is kept by a validator instead.
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    // 0 means no limit.
    void setTypedMaxLength(int length) { m_typedMaxLength = length; }

    // Use this, not setText, for texts the program sets: they are never cut.
    void setProgramText(const QString& text);

private:
    class TypedLength;

    QValidator::State limitTyping(QString& input, int& cursor) const;

    int m_typedMaxLength = 0;
    bool m_settingProgramText = false;
    QString m_textBeforeEdit;
};

} // namespace tarkanis
