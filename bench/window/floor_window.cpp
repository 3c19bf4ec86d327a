// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

// The floor for bench/window_bench.sh: the least a Qt Widgets program does to show a window like the
// editor's, with the same File and Help menus and one label. The label matters: a window without
// text never loads a font, and every window that shows text pays for that.
// Usage: floor_window [WIDTHxHEIGHT]: the window's size, so that it can be as large as the editor's
// (the X server's image of a window grows with its area).
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    if (argc > 1) {
        const QStringList size = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        if (size.size() == 2)
            window.setFixedSize(size[0].toInt(), size[1].toInt());
    }
    window.setWindowTitle(QStringLiteral("Floor window"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Load"));
    file->addAction(QStringLiteral("&Save"));
    file->addAction(QStringLiteral("E&xit"));
    window.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
    window.setCentralWidget(new QLabel(QStringLiteral("Score")));
    window.show();
    return QApplication::exec();
}
