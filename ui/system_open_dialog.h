// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Windows only: the system's own open dialog (IFileOpenDialog), which keeps none of Qt's settings.

#include "user_interaction.h"

#include <shobjidl.h>

namespace tarkanis {

// Shows the dialog modal to parent's window and waits for the user.
FileChoice chooseWithSystemDialog(QWidget* parent, const QString& title,
    const std::vector<FileTypeFilter>& fileTypes, const QString& startFile);

// Gives a dialog its title, its file types (the first one chosen) and where it starts: in startFile's
// folder with its name offered, or in startFile itself when that is a folder. A start that no longer
// exists is left out, so that the dialog starts where the system would. Returns the first failed
// call's result, or S_OK.
HRESULT prepareSystemDialog(IFileOpenDialog& dialog, const QString& title,
    const std::vector<FileTypeFilter>& fileTypes, const QString& startFile);

} // namespace tarkanis
