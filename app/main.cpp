// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "artwork.h"
#include "main_form.h"
#include "user_interaction.h"
#include "version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Whole device pixels: at a fractional ratio (125 % and 150 % on Windows) Qt 6.4 cuts the lower
    // edge off frames and boxes. The layout grows with the font, which follows the screen's resolution.
    tarkanis::useWholeDevicePixels();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarkanis-editor"));
    // The desktop entry's name: it lets a Wayland compositor or a taskbar match the window to it.
    QApplication::setDesktopFileName(QLatin1String(tarkanis::ApplicationId));

    tarkanis::QtUserInteraction interaction;
    tarkanis::MainForm window(interaction);
    window.show();
    // Only now, so that decoding the icon does not hold up the window's first appearance.
    window.setWindowIcon(tarkanis::programIcon());
    return QApplication::exec();
}
