// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "user_interaction.h"

#include <QStringList>
#include <vector>

namespace tarkanis::test {

// Answers the window's dialogs from a script and records what it was asked, so no test ever waits on a
// modal window.
class ScriptedInteraction final : public UserInteraction {
public:
    struct FileRequest {
        QString title;
        QString filter;
        QString startFile;
    };
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    // Each Load takes the next answer; an empty one is a cancelled dialog.
    QStringList fileAnswers;
    std::vector<FileRequest> fileRequests;
    std::vector<Message> messages;
    int unscriptedRequests = 0;

    QString chooseFileToOpen(
        QWidget*, const QString& title, const QString& filter, const QString& startFile) override
    {
        fileRequests.push_back({ title, filter, startFile });
        if (fileAnswers.isEmpty()) {
            ++unscriptedRequests;
            return {};
        }
        return fileAnswers.takeFirst();
    }

    void showMessage(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text) override
    {
        messages.push_back({ icon, title, text });
    }
};

} // namespace tarkanis::test
