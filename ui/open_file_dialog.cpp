// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "open_file_dialog.h"

#include "user_interaction.h"

#include <QStandardPaths>
#include <QStringList>

namespace tarkanis {

OpenFileDialog::OpenFileDialog(UserInteraction& interaction)
    : m_interaction(interaction)
{ }

QString OpenFileDialog::startFile() const
{
#ifdef Q_OS_WIN
    // Started from the Start menu or Explorer, the working folder is the program's own, among its
    // libraries and plugins: until a file has been loaded, the dialog starts where users keep files.
    if (m_fileName.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
    return m_fileName;
}

QString OpenFileDialog::showOpen(QWidget* parent)
{
    const FileChoice chosen
        = m_interaction.chooseFileToOpen(parent, m_dialogTitle, fileTypes(m_filter), startFile());
    if (!chosen.fileName.isEmpty())
        m_fileName = chosen.fileName;
    return chosen.failure;
}

std::vector<FileTypeFilter> OpenFileDialog::fileTypes(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    std::vector<FileTypeFilter> types;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty() || !parts[i + 1].isEmpty())
            types.push_back({ parts[i], parts[i + 1] });
    }
    return types;
}

} // namespace tarkanis
