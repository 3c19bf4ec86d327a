// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QFontMetrics;
class QMessageBox;

namespace tarkanis {

// A message box wraps its text between words, so only a word wider than the box, such as a long path,
// makes it run off its edge. Each such word is shortened in the middle, where a path says least, to
// `width` pixels; the other words, and the line breaks, stay as they are.
QString shortenLongWords(const QString& text, const QFontMetrics& metrics, int width);

// Gives the box the text, its long words shortened to a third of the screen's width, or to the width
// of the box's text once it is shown if that is less, in the font the text is shown in; with the whole
// text in its details whenever something had to be shortened.
void setMessageText(QMessageBox& box, const QString& text);

} // namespace tarkanis
