// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "message_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <utility>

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

namespace {

// Gives the box the text with its long words shortened to `width`, and the whole text in its details
// whenever something had to be shortened.
void showShortened(QMessageBox& box, const QString& text, const QFontMetrics& metrics, int width)
{
    const QString shown = shortenLongWords(text, metrics, width);
    if (shown != box.text())
        box.setText(shown);
    if (shown != text && box.detailedText() != text)
        box.setDetailedText(text);
}

// The width the box gives its text is known only once it is shown and laid out, and it may be less than
// a third of a small screen: the icon and the margins take their share of the box's own width limit,
// more of it in newer Qt. The label's font, too, may be another than the box's, or change. So whenever
// a word of the label runs past its width, the whole text is shortened again to that width, in the
// label's own font.
class WordFitter : public QObject {
public:
    WordFitter(QMessageBox& box, QLabel& label, QString text, int width)
        : QObject(&box)
        , m_box(box)
        , m_label(label)
        , m_text(std::move(text))
        , m_width(width)
    {
        setObjectName(name());
        label.installEventFilter(this);
        showShortened(m_box, m_text, m_label.fontMetrics(), m_width);
    }

    // The name that finds the one that a box has, so that new text for the box replaces it rather than
    // adding a filter.
    static QString name() { return QStringLiteral("tarkanis_word_fitter"); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Resize || type == QEvent::FontChange) && !m_fitPending) {
            // Once the event is over, never inside it: the layout that resizes the label is still at work
            // then, and new text midway would have it lay out the box anew inside itself; the label may
            // also pass through a narrower width on its way to the one it keeps.
            m_fitPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_fitPending = false;
                    fit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        if (!m_label.isVisible())
            return;
        const QFontMetrics metrics = m_label.fontMetrics();
        const int shownWidth = m_label.contentsRect().width();
        if (shownWidth <= 0 || shortenLongWords(m_box.text(), metrics, shownWidth) == m_box.text())
            return;
        // Only ever narrower: the words never grow back, so a box that lays itself out anew for the
        // shorter text cannot make this go back and forth.
        m_width = std::min(m_width, shownWidth);
        showShortened(m_box, m_text, metrics, m_width);
    }

    QMessageBox& m_box;
    QLabel& m_label;
    const QString m_text;
    int m_width;
    bool m_fitPending = false;
};

} // namespace

void setMessageText(QMessageBox& box, const QString& text)
{
    // At most a third of the screen: the box stays well inside it, and a shortened path keeps to about a
    // line.
    const QScreen* screen = box.screen();
    const int width = screen ? screen->availableGeometry().width() / 3 : 400;
    // The words are measured in the font the label shows them in, which a style may make other than
    // the box's.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    delete box.findChild<QObject*>(WordFitter::name(), Qt::FindDirectChildrenOnly);
    if (label) {
        new WordFitter(box, *label, text, width);
        return;
    }
    showShortened(box, text, box.fontMetrics(), width);
}

} // namespace tarkanis
