// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// MainForm is the editor's window. It shows the nine values of a save state in text boxes and runs
// Load and Save on the model (save_state_fields, field_text), which does all file access and text
// rules. Every modal exchange (the open-file dialog, message boxes) goes through the UserInteraction
// it is given, so tests drive the window without blocking on a dialog.

#include "control_table.h"
#include "field_text.h"
#include "open_file_dialog.h"

#include <QMainWindow>
#include <QPointer>
#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;

namespace tarkanis {

class AboutBox;
class TextBox;
class UserInteraction;

class MainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit MainForm(UserInteraction& interaction, QWidget* parent = nullptr);
    ~MainForm() override;

    QWidget* Picture1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    std::array<QLabel*, 9> Label1 {};
    TextBox* txtScore = nullptr;
    TextBox* txtMaxScore = nullptr;
    TextBox* txtLives = nullptr;
    TextBox* txtCurrentPPower = nullptr;
    TextBox* txtMaxPPower = nullptr;
    TextBox* txtCurrentAPower = nullptr;
    TextBox* txtMaxAPower = nullptr;
    TextBox* txtBossPower = nullptr;
    TextBox* txtMaxBossPower = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuLoad = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuAbout = nullptr;
    OpenFileDialog ComDlg;

    // The about box while it is open; null before the first About and after its Exit.
    AboutBox* aboutBox() const;

    // The controls of the window's client area, in the order they are built.
    static const std::array<Control, 21> Controls;
    // The factor at which the twips layout is drawn for the window's font.
    qreal scaleFactor() const { return m_scaleFactor; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct FieldBox;
    static const std::array<FieldBox, SaveStateFieldMap.size()> FieldBoxes;

    void buildControls();
    void buildMenus();
    void layOutControls();

    void MainForm_Load();
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuAbout_Click();
    void txtCurrentPPower_Change();
    void txtMaxPPower_Change();
    void txtCurrentAPower_Change();
    void txtMaxAPower_Change();
    void txtBossPower_Change();
    void txtMaxBossPower_Change();

    void ControlInput(TextBox* box, int max);
    void showFailure(const QString& text);

    UserInteraction& m_interaction;
    QPointer<AboutBox> m_aboutBox;
    // The file the boxes came from, as it was when it was loaded or last saved by this window, and what
    // its nine fields held then: Save asks before writing over any change another program made since.
    ExpectedFile m_file;
    QWidget* m_client = nullptr;
    std::vector<QWidget*> m_controls; // in the order of Controls
    qreal m_scaleFactor = 1.0;
};

} // namespace tarkanis
