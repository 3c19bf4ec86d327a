// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes what the end-to-end driver knows: of the main window, taken from the window itself as its own
// control table builds it, its title, the centre of each text box, and a point where Picture1 shows
// beside its frames, and where each frame's lower edge is; and where the fields lie in a save state, from the
// tests' own table. Points are in ten-thousandths of the client area's width and height, since the window
// draws its layout at a scale that suits the font it is shown with; the client area's size in pixels
// here gives its proportions, from which the driver tells the menu bar's height. And the maker's name,
// which the Windows installer's registry keys carry.
// Usage: e2e_facts OUTPUT.sh

#include "field_places.h"
#include "main_form.h"
#include "text_box.h"
#include "user_interaction.h"
#include "version.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QTextStream>

namespace {

// "X Y" of a point of the client area, in ten-thousandths of its width and height.
QString fraction(QPoint point, QSize client)
{
    const auto part = [](int value, int whole) { return (20000 * value + whole) / (2 * whole); };
    return QStringLiteral("%1 %2").arg(part(point.x(), client.width())).arg(part(point.y(), client.height()));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        qCritical("usage: e2e_facts OUTPUT.sh");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    tarkanis::QtUserInteraction interaction;
    tarkanis::MainForm window(interaction);
    QWidget* client = window.centralWidget();
    const QSize size = client->size();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCritical("Cannot write %s: %s", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    QTextStream out(&file);
    out << "# shellcheck shell=bash\n"
        << "# Made by write_e2e_facts from the main window and the tests' table of field places.\n"
        << "main_window_title=\"" << window.windowTitle() << "\"\n"
        << "main_window_client_size=\"" << size.width() << ' ' << size.height() << "\"\n"
        << "vendor=\"" << tarkanis::Vendor << "\"\n"
        << "declare -gA main_window_point=(";
    for (const auto* box : client->findChildren<tarkanis::TextBox*>())
        out << '[' << box->objectName() << "]=\"" << fraction(box->mapTo(client, box->rect().center()), size)
            << "\" ";
    // Where Picture1 itself, none of its controls, takes the click: the middle of its widest stretch on
    // the client area's middle line.
    const int middle = size.height() / 2;
    int best = 0;
    int bestWidth = 0;
    for (int x = 0; x < size.width();) {
        int end = x;
        while (end < size.width() && client->childAt(end, middle) == window.Picture1)
            ++end;
        if (end - x > bestWidth) {
            best = x;
            bestWidth = end - x;
        }
        x = end + 1;
    }
    if (bestWidth == 0) {
        qCritical("Picture1 shows nowhere on the client area's middle line");
        return 1;
    }
    out << "[Picture1]=\"" << fraction(QPoint(best + (bestWidth - 1) / 2, middle), size) << '"';
    out << ")\n";
    // The middle of each frame's lowest row, where its lower edge is drawn.
    out << "declare -gA main_window_frame_edge=(";
    for (const QWidget* frame :
        { static_cast<QWidget*>(window.Frame2), static_cast<QWidget*>(window.Frame3) })
        out << '[' << frame->objectName() << "]=\""
            << fraction(frame->mapTo(client, QPoint(frame->width() / 2, frame->height() - 1)), size) << "\" ";
    out << ")\n";
    out << "declare -gA save_state_offset=(";
    for (const auto& place : tarkanis::test::ExpectedFieldPlaces)
        out << '[' << tarkanis::qtText(place.name) << "]=" << place.offset << ' ';
    out << ")\n";
    out << "declare -gA save_state_width=(";
    for (const auto& place : tarkanis::test::ExpectedFieldPlaces)
        out << '[' << tarkanis::qtText(place.name) << "]=" << place.width << ' ';
    out << ")\n";
    out.flush();
    return file.error() == QFileDevice::NoError ? 0 : 1;
}
