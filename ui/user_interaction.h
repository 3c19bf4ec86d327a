// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tarkanis {

// Every modal exchange with the user goes through this interface, so tests can answer it without a
// window ever blocking them.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Returns the chosen file, or an empty string when the user cancels.
    virtual QString chooseFileToOpen(
        QWidget* parent, const QString& title, const QString& filter, const QString& startFile)
        = 0;
    virtual void showMessage(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
        = 0;
    // A question with the buttons Save and Cancel, Cancel the default and what Escape chooses. Returns
    // true only when the user chooses Save.
    virtual bool confirmSave(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The real dialogs. They keep nothing from one run of the program for the next.
class QtUserInteraction final : public UserInteraction {
public:
    QtUserInteraction();

    QString chooseFileToOpen(
        QWidget* parent, const QString& title, const QString& filter, const QString& startFile) override;
    void showMessage(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) override;
    bool confirmSave(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace tarkanis
