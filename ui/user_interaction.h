// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMessageBox>
#include <QString>
#include <vector>

class QWidget;

namespace tarkanis {

// One entry of an open dialog's list of file types: what it shows, and the patterns it lists.
struct FileTypeFilter {
    QString description;
    QString patterns; // separated by ';'
    bool operator==(const FileTypeFilter&) const = default;
};

// The entries in Qt's "Description (patterns);;..." form, each description followed by its patterns
// unless it shows them already.
QString qtFileFilter(const std::vector<FileTypeFilter>& fileTypes);

// What an open dialog gave: the chosen file; nothing when the user cancelled; or why it could not be
// shown at all.
struct FileChoice {
    QString fileName;
    QString failure;
};

// Every modal exchange with the user goes through this interface, so tests can answer it without a
// window ever blocking them.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // startFile is a file to offer, or a folder to start in.
    virtual FileChoice chooseFileToOpen(QWidget* parent, const QString& title,
        const std::vector<FileTypeFilter>& fileTypes, const QString& startFile)
        = 0;
    virtual void showMessage(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
        = 0;
    // A question with the buttons Save and Cancel, Cancel the default and what Escape chooses. Returns
    // true only when the user chooses Save.
    virtual bool confirmSave(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real dialogs: on Windows the system's own open dialog, elsewhere Qt's. They keep nothing from one
// run of the program for the next.
class QtUserInteraction final : public UserInteraction {
public:
    QtUserInteraction();

    FileChoice chooseFileToOpen(QWidget* parent, const QString& title,
        const std::vector<FileTypeFilter>& fileTypes, const QString& startFile) override;
    void showMessage(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) override;
    bool confirmSave(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace tarkanis
