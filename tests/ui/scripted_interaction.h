// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "user_interaction.h"

#include <QStringList>
#include <functional>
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
    struct Question {
        QString title;
        QString text;
    };

    // Each Load takes the next answer; an empty one is a cancelled dialog.
    QStringList fileAnswers;
    std::vector<FileRequest> fileRequests;
    std::vector<Message> messages;
    // Each question takes the next answer, true for Save; an unscripted one is answered Cancel.
    std::vector<bool> saveAnswers;
    std::vector<Question> questions;
    // Run while a question is open, before it is answered: a test can play another program meanwhile.
    std::function<void()> whileAsked;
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

    bool confirmSave(QWidget*, const QString& title, const QString& text) override
    {
        questions.push_back({ title, text });
        if (whileAsked)
            whileAsked();
        if (saveAnswers.empty()) {
            ++unscriptedRequests;
            return false;
        }
        const bool answer = saveAnswers.front();
        saveAnswers.erase(saveAnswers.begin());
        return answer;
    }
};

} // namespace tarkanis::test
