// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "save_state_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace tarkanis::test {

// Keeps the test files in a temporary directory that is removed with the fixture, and ends the
// test program when the directory or a file cannot be written, so no test runs on incomplete data.
SaveStateFixture::SaveStateFixture()
{
    if (!m_dir.isValid())
        qFatal("Cannot create a temporary directory for the test files");
}

QByteArray SaveStateFixture::patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    // Gives 3, 10, 17 and so on, wrapping from 248 at index 35 to 4 at index 36; the sequence
    // repeats after 251 bytes, so neighbouring 256-byte blocks differ.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

void SaveStateFixture::putWord(QByteArray& bytes, qsizetype offset, std::uint16_t word)
{
    // Low byte first: 0x1234 is stored as 34 12. Both offsets must already lie inside the array.
    bytes[offset] = static_cast<char>(word & 0xFF);
    bytes[offset + 1] = static_cast<char>(word >> 8);
}

QString SaveStateFixture::write(const QString& name, const QByteArray& bytes)
{
    const QString filePath = path(name);
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("Cannot write the test file %s", qPrintable(filePath));
    return filePath;
}

// In the system's own form, as a file dialog gives it and messages show it: "C:\Users\..." on Windows.
QString SaveStateFixture::path(const QString& name) const
{
    return QDir::toNativeSeparators(m_dir.filePath(name));
}

QByteArray SaveStateFixture::read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tarkanis::test
