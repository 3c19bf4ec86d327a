// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <cwchar>
#include <windows.h>

// The floor for bench/windows_start_bench.sh: the least a Windows program does to show a window like
// the editor's, with the system's own calls and no toolkit: the same File and Help menus and one
// label in the system's interface font, so that it loads a font as every window with text does.
// Usage: floor_window_win32 [WIDTHxHEIGHT]: the window's size, so that it can be as large as the
// editor's.
namespace {

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int show)
{
    int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    int givenWidth = 0, givenHeight = 0;
    if (std::swscanf(arguments, L"%dx%d", &givenWidth, &givenHeight) == 2 && givenWidth > 0
        && givenHeight > 0) {
        width = givenWidth;
        height = givenHeight;
    }

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"FloorWindow";
    if (!RegisterClassW(&windowClass))
        return 1;

    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 1, L"&Load");
    AppendMenuW(file, MF_STRING, 2, L"&Save");
    AppendMenuW(file, MF_STRING, 3, L"E&xit");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, 4, L"About");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"Help");

    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Floor window",
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, bar,
        instance, nullptr);
    if (!window)
        return 1;
    HWND label = CreateWindowExW(
        0, L"STATIC", L"Score", WS_CHILD | WS_VISIBLE, 16, 24, 81, 17, window, nullptr, instance, nullptr);
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return 0;
}
