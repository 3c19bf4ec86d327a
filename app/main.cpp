// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_form.h"
#include "user_interaction.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarkanis-editor"));
    QApplication::setDesktopFileName(QStringLiteral("tarkanis-editor"));

    tarkanis::QtUserInteraction interaction;
    tarkanis::MainForm window(interaction);
    window.show();
    return QApplication::exec();
}
