// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "user_interaction.h"

#include "message_text.h"
#ifdef Q_OS_WIN
#include "system_open_dialog.h"
#else
#include <QFileDialog>
#include <QSettings>
#endif

#include <QStringList>

namespace tarkanis {

QString qtFileFilter(const std::vector<FileTypeFilter>& fileTypes)
{
    QStringList entries;
    for (const FileTypeFilter& type : fileTypes) {
        // Qt takes the patterns from the parentheses, separated by spaces.
        QString patterns = type.patterns;
        const QString shown = u'(' + patterns.replace(u';', u' ') + u')';
        entries << (type.description.endsWith(shown) ? type.description : type.description + u' ' + shown);
    }
    return entries.join(QStringLiteral(";;"));
}

#ifndef Q_OS_WIN
namespace {

// Qt's file dialog writes its folder, history and sidebar to the user's "QtProject" settings when it
// is destroyed and reads them back when the next one is made, so one run would leave them for the
// next; no attribute or dialog option turns that off. What the dialog stores, and under which keys, is
// private to it and has changed across releases; that it goes through QSettings in the user scope
// (QSettings(UserScope, "QtProject"), documented to use the native format) is the same in every Qt 6
// release, 6.4 and 6.8 among them, and setPath() is the documented way to choose where that scope
// lives, in either format. Below /dev/null, which is no folder, no file can be read or made, not even
// by root: QSettings fails quietly and every dialog starts from Qt's defaults. Within a run the dialog
// still keeps its folder in memory, and OpenFileDialog the chosen name. The program has no settings of
// its own for this to hide.
void keepNoSettingsOnDisk()
{
    for (const QSettings::Format format : { QSettings::NativeFormat, QSettings::IniFormat })
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

} // namespace
#endif

QtUserInteraction::QtUserInteraction()
{
#ifndef Q_OS_WIN
    keepNoSettingsOnDisk();
#endif
}

FileChoice QtUserInteraction::chooseFileToOpen(QWidget* parent, const QString& title,
    const std::vector<FileTypeFilter>& fileTypes, const QString& startFile)
{
#ifdef Q_OS_WIN
    // The system's own dialog, called directly: Qt's file dialog would keep its folder, history and
    // sidebar in HKEY_CURRENT_USER\Software\QtProject, which every Qt program of the user shares and
    // which no setting of Qt's moves elsewhere.
    return chooseWithSystemDialog(parent, title, fileTypes, startFile);
#else
    return { QFileDialog::getOpenFileName(parent, title, startFile, qtFileFilter(fileTypes)), {} };
#endif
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
