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

void OpenFileDialog::showOpen(QWidget* parent)
{
    const QString chosen
        = m_interaction.chooseFileToOpen(parent, m_dialogTitle, toQtFilter(m_filter), startFile());
    if (!chosen.isEmpty())
        m_fileName = chosen;
}

QString OpenFileDialog::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& patterns = parts[i + 1];
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt takes the patterns from the parentheses; add them unless the description shows them already.
        const QString shown = u'(' + patterns + u')';
        entries << (description.endsWith(shown) ? description : description + u' ' + shown);
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace tarkanis
