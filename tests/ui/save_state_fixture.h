// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace tarkanis::test {

// Save-state files for the window tests, built byte by byte so that the expected contents never come
// from the code under test.
class SaveStateFixture {
public:
    static constexpr qsizetype DefaultSize = 10240;

    SaveStateFixture();

    // A file of `size` bytes of a recognisable pattern (never all zeros, so a stray write shows).
    static QByteArray patternBytes(qsizetype size = DefaultSize);
    static void putWord(QByteArray& bytes, qsizetype offset, std::uint16_t word);

    QString write(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const;
    static QByteArray read(const QString& path);

private:
    QTemporaryDir m_dir;
};

} // namespace tarkanis::test
