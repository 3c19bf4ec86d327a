// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "control_table.h"

#include <QDialog>
#include <array>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tarkanis {

// A borderless box that names the program. Its program labels hold "Template" until the main
// window's About command fills them, and the second credit row stays hidden until then.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    static QString versionText();
    static QString firstThanks();
    static QString secondThanks();

    QGroupBox* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblProgramName = nullptr;
    QLabel* lblProgramType = nullptr;
    QLabel* lblProgramVersion = nullptr;
    std::array<QLabel*, 2> Label6 {};
    QLabel* Label7 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    std::array<QLabel*, 2> lblEmail1 {};
    std::array<QLabel*, 2> lblEmailAdress1 {};
    QPushButton* cmdExit = nullptr;

    // The box's controls, in the order they are built; Frame1 lies in the box, the others in Frame1.
    static const std::array<Control, 15> Controls;
    // The factor at which the twips layout is drawn for the texts the box shows now.
    qreal scaleFactor() const { return m_scaleFactor; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cmdExit_Click();

    void layOutControls();
    void applyColours();

    std::vector<QWidget*> m_controls; // in the order of Controls
    qreal m_scaleFactor = 1.0;
};

} // namespace tarkanis
