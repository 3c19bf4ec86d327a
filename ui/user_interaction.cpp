// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "user_interaction.h"

#include "message_text.h"
#ifdef Q_OS_WIN
#include "registry_set_aside.h"
#endif

#include <QFileDialog>
#include <QSettings>

namespace tarkanis {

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

#ifdef Q_OS_WIN
// On Windows the native format is the registry (HKEY_CURRENT_USER\Software\QtProject), which setPath()
// cannot move. There, what the dialog would read is set aside while it is open, and what it writes when
// it is destroyed is replaced by what was there before, so that a run reads nothing and leaves the
// registry as it found it, down to the keys Qt's settings make on the way. The group belongs to every
// Qt program's file dialog; only its contents are touched.
const wchar_t* const DialogSettingsKey = L"Software\\QtProject\\OrganizationDefaults\\FileDialog";
#endif

} // namespace

QtUserInteraction::QtUserInteraction()
{
    keepNoSettingsOnDisk();
}

QString QtUserInteraction::chooseFileToOpen(
    QWidget* parent, const QString& title, const QString& filter, const QString& startFile)
{
#ifdef Q_OS_WIN
    const RegistrySetAside setAside(DialogSettingsKey);
#endif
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
