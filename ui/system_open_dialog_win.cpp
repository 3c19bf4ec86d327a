// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "system_open_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>
#include <memory>

namespace tarkanis {

namespace {

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T> using ComPointer = std::unique_ptr<T, Releaser>;

struct TaskMemoryFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// COM for this thread while the dialog lives: Qt's Windows platform has it already, and a call that
// finds it so still counts and is undone. A thread set up for the other model keeps it; the dialog
// works there too.
class ComScope {
public:
    ComScope()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
    { }
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

ComPointer<IShellItem> shellItem(const QString& path)
{
    IShellItem* item = nullptr;
    if (FAILED(SHCreateItemFromParsingName(wide(path), nullptr, IID_PPV_ARGS(&item))))
        return nullptr;
    return ComPointer<IShellItem>(item);
}

QString failureText(HRESULT result)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, length).trimmed() : QString();
    LocalFree(text);
    if (reason.isEmpty())
        reason
            = QStringLiteral("error 0x%1").arg(static_cast<unsigned long>(result), 8, 16, QLatin1Char('0'));
    return QStringLiteral("The file dialog could not be shown: %1").arg(reason);
}

// The window the dialog is modal to. Under a platform other than Windows' own (offscreen, in tests)
// a widget has no real window, and the dialog then has no owner.
HWND ownerOf(QWidget* parent)
{
    if (!parent || QGuiApplication::platformName() != QLatin1String("windows"))
        return nullptr;
    const auto window = reinterpret_cast<HWND>(parent->window()->winId());
    return IsWindow(window) ? window : nullptr;
}

} // namespace

HRESULT prepareSystemDialog(IFileOpenDialog& dialog, const QString& title,
    const std::vector<FileTypeFilter>& fileTypes, const QString& startFile)
{
    HRESULT result = dialog.SetTitle(wide(title));
    if (FAILED(result))
        return result;
    if (!fileTypes.empty()) {
        std::vector<COMDLG_FILTERSPEC> specs;
        for (const FileTypeFilter& type : fileTypes)
            specs.push_back({ wide(type.description), wide(type.patterns) });
        if (FAILED(result = dialog.SetFileTypes(static_cast<UINT>(specs.size()), specs.data()))
            || FAILED(result = dialog.SetFileTypeIndex(1)))
            return result;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(result = dialog.GetOptions(&options))
        || FAILED(result = dialog.SetOptions(options | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST
                      | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR)))
        return result;

    if (startFile.isEmpty())
        return S_OK;
    const QFileInfo start(startFile);
    const bool isFolder = start.isDir();
    const QString folder
        = QDir::toNativeSeparators(isFolder ? start.absoluteFilePath() : start.absolutePath());
    // The folder is set, not suggested: the last file's folder, not wherever the system last looked.
    if (const ComPointer<IShellItem> item = shellItem(folder);
        item && FAILED(result = dialog.SetFolder(item.get())))
        return result;
    if (!isFolder && FAILED(result = dialog.SetFileName(wide(start.fileName()))))
        return result;
    return S_OK;
}

FileChoice chooseWithSystemDialog(QWidget* parent, const QString& title,
    const std::vector<FileTypeFilter>& fileTypes, const QString& startFile)
{
    const ComScope com;
    IFileOpenDialog* created = nullptr;
    HRESULT result
        = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created));
    if (FAILED(result))
        return { {}, failureText(result) };
    const ComPointer<IFileOpenDialog> dialog(created);
    if (FAILED(result = prepareSystemDialog(*dialog, title, fileTypes, startFile)))
        return { {}, failureText(result) };

    result = dialog->Show(ownerOf(parent));
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return {};
    IShellItem* chosen = nullptr;
    if (FAILED(result) || FAILED(result = dialog->GetResult(&chosen)))
        return { {}, failureText(result) };
    const ComPointer<IShellItem> item(chosen);
    wchar_t* path = nullptr;
    if (FAILED(result = item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return { {}, failureText(result) };
    const std::unique_ptr<wchar_t, TaskMemoryFree> owned(path);
    return { QDir::fromNativeSeparators(QString::fromWCharArray(path)), {} };
}

} // namespace tarkanis
