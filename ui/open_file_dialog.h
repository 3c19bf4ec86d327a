// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "user_interaction.h"

#include <QString>
#include <vector>

class QWidget;

namespace tarkanis {

// The open-file dialog as the window uses it: it keeps the chosen file name from one showing to the
// next, and a cancelled showing leaves it unchanged.
class OpenFileDialog {
public:
    explicit OpenFileDialog(UserInteraction& interaction);

    void setDialogTitle(const QString& title) { m_dialogTitle = title; }
    // Filters are written as "Description|pattern|Description|pattern|".
    void setFilter(const QString& filter) { m_filter = filter; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }

    // Empty, or why the dialog could not be shown (the file name is then unchanged).
    [[nodiscard]] QString showOpen(QWidget* parent);

    // The entries of a filter written as setFilter() takes it.
    static std::vector<FileTypeFilter> fileTypes(const QString& filter);
    // Where the dialog starts: the current file; before there is one, on Windows, the user's
    // Documents folder, elsewhere wherever Qt's dialog starts.
    QString startFile() const;

private:
    UserInteraction& m_interaction;
    QString m_dialogTitle;
    QString m_filter;
    QString m_fileName;
};

} // namespace tarkanis
