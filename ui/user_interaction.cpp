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

bool QtUserInteraction::confirmSave(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Save | QMessageBox::Cancel, parent);
    setMessageText(box, text);
    // Writing over another program's change cannot be undone, so a stray Enter or Escape must not do it.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

} // namespace tarkanis
