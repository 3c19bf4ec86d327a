// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_text.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

namespace tarkanis {

QString shortenLongWords(const QString& text, const QFontMetrics& metrics, int width)
{
    // Split at spaces and line breaks, keeping them, so that the text is put back together as it was.
    static const QRegularExpression gaps(QStringLiteral("\\s+"));
    QString shortened;
    qsizetype from = 0;
    const auto addWord = [&](qsizetype end) {
        const QString word = text.mid(from, end - from);
        shortened += metrics.horizontalAdvance(word) > width
            ? metrics.elidedText(word, Qt::ElideMiddle, width)
            : word;
    };
    for (QRegularExpressionMatchIterator it = gaps.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch gap = it.next();
        addWord(gap.capturedStart());
        shortened += gap.captured();
        from = gap.capturedEnd();
    }
    addWord(text.size());
    return shortened;
}

void setMessageText(QMessageBox& box, const QString& text)
{
    // A third of the screen: the box stays well inside it, and a shortened path keeps to about a line.
    const QScreen* screen = box.screen();
    const int width = screen ? screen->availableGeometry().width() / 3 : 400;
    const QString shown = shortenLongWords(text, box.fontMetrics(), width);
    box.setText(shown);
    if (shown != text)
        box.setDetailedText(text);
}

} // namespace tarkanis
