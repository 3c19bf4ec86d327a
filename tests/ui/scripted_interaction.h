// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "user_interaction.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace tarkanis::test {

// Answers the window's dialogs from a script and records what it was asked, so no test ever waits on a
// modal window.
class ScriptedInteraction final : public UserInteraction {
public:
    struct FileRequest {
        QString title;
        std::vector<FileTypeFilter> fileTypes;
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
    // When set, the next Load's dialog cannot be shown, for this reason; it takes no answer.
    QString dialogFailure;
    std::vector<FileRequest> fileRequests;
    std::vector<Message> messages;
    // Each question takes the next answer, true for Save; an unscripted one is answered Cancel.
    std::vector<bool> saveAnswers;
    std::vector<Question> questions;
    // Run while a question is open, before it is answered: a test can play another program meanwhile.
    std::function<void()> whileAsked;
    int unscriptedRequests = 0;

    FileChoice chooseFileToOpen(QWidget*, const QString& title, const std::vector<FileTypeFilter>& fileTypes,
        const QString& startFile) override
    {
        fileRequests.push_back({ title, fileTypes, startFile });
        if (!dialogFailure.isEmpty())
            return { {}, std::exchange(dialogFailure, QString()) };
        if (fileAnswers.isEmpty()) {
            ++unscriptedRequests;
            return {};
        }
        return { fileAnswers.takeFirst(), {} };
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
