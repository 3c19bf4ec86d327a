// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fixture.h"
#include "system_open_dialog.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace tarkanis;
using namespace tarkanis::test;

namespace {

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};

// The path of a shell item as the system gives it, or what went wrong.
QString pathOf(IShellItem* item)
{
    wchar_t* path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return QStringLiteral("(no file-system folder)");
    const QString text = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return text;
}

} // namespace

// The dialog as it is prepared, read back before it is shown, which is where a dialog tells what it
// will show. Showing it needs a desktop: the Windows stage does that, end to end.
class SystemOpenDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsWhereItIsTold_data();
    void startsWhereItIsTold();

private:
    SaveStateFixture m_files;
};

void SystemOpenDialogTest::initTestCase()
{
    QVERIFY(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void SystemOpenDialogTest::cleanupTestCase()
{
    CoUninitialize();
}

void SystemOpenDialogTest::startsWhereItIsTold_data()
{
    QTest::addColumn<QString>("start");
    // Empty: wherever the system starts, but not in a folder that is gone.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("offered");

    const QString saves = m_files.path("saves");
    QDir().mkpath(saves);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString gone = m_files.path("gone");
    // clang-format off
    QTest::newRow("the Documents folder, before any file") << documents << documents << "";
    QTest::newRow("the last file: its folder, its name offered") << saves + "/game.zs1" << saves << "game.zs1";
    QTest::newRow("a name beyond any code page") << saves + "/セーブ ✓ ğ.zs9" << saves << "セーブ ✓ ğ.zs9";
    QTest::newRow("a file whose folder is gone: only its name") << gone + "/game.zs2" << "" << "game.zs2";
    QTest::newRow("nothing at all") << "" << "" << "";
    // clang-format on
}

void SystemOpenDialogTest::startsWhereItIsTold()
{
    QFETCH(QString, start);
    QFETCH(QString, folder);
    QFETCH(QString, offered);

    IFileOpenDialog* created = nullptr;
    const HRESULT made
        = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&created));
    QVERIFY2(SUCCEEDED(made), qPrintable(QString::number(static_cast<unsigned long>(made), 16)));
    const std::unique_ptr<IFileOpenDialog, Releaser> dialog(created);
    const std::vector<FileTypeFilter> types { { QStringLiteral("Zsnes Save State (*.zs*)"),
                                                  QStringLiteral("*.zs*") },
        { QStringLiteral("All files"), QStringLiteral("*.*") } };
    QCOMPARE(prepareSystemDialog(*dialog, QStringLiteral("Open a Tarkanis .zs* file"), types, start), S_OK);

    UINT typeIndex = 0;
    QVERIFY(SUCCEEDED(dialog->GetFileTypeIndex(&typeIndex)));
    QCOMPARE(typeIndex, 1u); // the save states, not all files

    // A dialog with no name to offer may say so by failing.
    wchar_t* name = nullptr;
    const QString nameText
        = SUCCEEDED(dialog->GetFileName(&name)) && name ? QString::fromWCharArray(name) : QString();
    CoTaskMemFree(name);
    QCOMPARE(nameText, offered);

    IShellItem* item = nullptr;
    const HRESULT folderResult = dialog->GetFolder(&item);
    const std::unique_ptr<IShellItem, Releaser> startFolder(item);
    if (folder.isEmpty()) {
        if (SUCCEEDED(folderResult))
            QVERIFY(!pathOf(item).contains(QStringLiteral("gone"), Qt::CaseInsensitive));
        return;
    }
    QVERIFY(SUCCEEDED(folderResult));
    QCOMPARE(pathOf(item).toLower(), QDir::toNativeSeparators(folder).toLower());
}

QTEST_MAIN(SystemOpenDialogTest)
#include "system_open_dialog_test.moc"
