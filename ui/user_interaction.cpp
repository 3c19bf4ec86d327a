// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "user_interaction.h"

#include "message_text.h"

#include <QFileDialog>

namespace tarkanis {

QString QtUserInteraction::chooseFileToOpen(
    QWidget* parent, const QString& title, const QString& filter, const QString& startFile)
{
    return QFileDialog::getOpenFileName(parent, title, startFile, filter);
}

void QtUserInteraction::showMessage(
    QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    setMessageText(box, text);
    box.exec();
}

} // namespace tarkanis
