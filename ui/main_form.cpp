// SPDX-FileCopyrightText: 2026 Nebula Works <editor@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_form.h"

#include "about_box.h"
#include "text_box.h"
#include "twips.h"
#include "user_interaction.h"
#include "version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QWindow>

namespace tarkanis {

namespace {

constexpr TwipsRect ClientArea { 0, 0, 7215, 1800 };

// The title of every message box the window shows.
constexpr QLatin1String MessageTitle("Tarkanis");

std::filesystem::path toPath(const QString& fileName)
{
#ifdef Q_OS_WIN
    // UTF-16, as the system's wide functions take it: a narrow string would go through the ANSI code
    // page, which cannot name every file. With the system's own separators, as messages show the name.
    return std::filesystem::path(QDir::toNativeSeparators(fileName).toStdWString());
#else
    // The bytes the system's own file functions expect, whatever the name's encoding.
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

QString fromModel(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// Walked in field-map order to fill the boxes after a load and to collect them for a save.
struct MainForm::FieldBox {
    FieldId field;
    TextBox* MainForm::*box;
    std::size_t label; // index into Label1 of the label that names the box
    int typedMaxLength; // 0: none
    void (MainForm::*change)(); // null: no check while typing
};

const std::array<MainForm::FieldBox, SaveStateFieldMap.size()> MainForm::FieldBoxes { {
    { FieldId::Score, &MainForm::txtScore, 0, 6, nullptr },
    { FieldId::MaxScore, &MainForm::txtMaxScore, 1, 6, nullptr },
    { FieldId::CurrentPPower, &MainForm::txtCurrentPPower, 3, 0, &MainForm::txtCurrentPPower_Change },
    { FieldId::MaxPPower, &MainForm::txtMaxPPower, 2, 0, &MainForm::txtMaxPPower_Change },
    { FieldId::Lives, &MainForm::txtLives, 6, 2, nullptr },
    { FieldId::CurrentAPower, &MainForm::txtCurrentAPower, 4, 0, &MainForm::txtCurrentAPower_Change },
    { FieldId::MaxAPower, &MainForm::txtMaxAPower, 5, 0, &MainForm::txtMaxAPower_Change },
    { FieldId::BossPower, &MainForm::txtBossPower, 8, 0, &MainForm::txtBossPower_Change },
    { FieldId::MaxBossPower, &MainForm::txtMaxBossPower, 7, 0, &MainForm::txtMaxBossPower_Change },
} };

MainForm::MainForm(UserInteraction& interaction, QWidget* parent)
    : QMainWindow(parent)
    , ComDlg(interaction)
    , m_interaction(interaction)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromUtf8(DisplayName));
    // A fixed single border: no resizing, no minimize or maximize button.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    buildMenus();
    buildControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layOutControls();

    for (const FieldBox& entry : FieldBoxes) {
        TextBox* box = this->*entry.box;
        box->setTypedMaxLength(entry.typedMaxLength);
        if (entry.change)
            connect(box, &QLineEdit::textChanged, this, entry.change);
    }
    connect(mnuLoad, &QAction::triggered, this, &MainForm::mnuLoad_Click);
    connect(mnuSave, &QAction::triggered, this, &MainForm::mnuSave_Click);
    connect(mnuExit, &QAction::triggered, this, &MainForm::mnuExit_Click);
    connect(mnuAbout, &QAction::triggered, this, &MainForm::mnuAbout_Click);

    MainForm_Load();
}

// The about box is a window of its own, not a child, so that it can outlive this one.
MainForm::~MainForm()
{
    delete m_aboutBox;
}

AboutBox* MainForm::aboutBox() const
{
    return m_aboutBox;
}

void MainForm::buildMenus()
{
    const auto action = [](QMenu* menu, const char* name, const char* caption) {
        QAction* item = menu->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuLoad = action(mnuFile, "mnuLoad", "&Load");
    mnuSave = action(mnuFile, "mnuSave", "&Save");
    mnuExit = action(mnuFile, "mnuExit", "E&xit");
    mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = action(mnuHelp, "mnuAbout", "About");
}

// clang-format off
const std::array<Control, 21> MainForm::Controls { {
    // Picture1 is taller than the client area; its lower part is cut off.
    { "Picture1", ControlKind::Container, "", "", { 0, 0, 7215, 1935 }, keep<&MainForm::Picture1> },
    { "Frame2", ControlKind::Frame, "Picture1", "Main Stuff", { 120, 0, 2295, 1695 }, keep<&MainForm::Frame2> },
    { "Label1[0]", ControlKind::Label, "Frame2", "", { 240, 360, 1215, 255 }, keepAt<&MainForm::Label1, 0> },
    { "txtScore", ControlKind::TextBox, "Frame2", "", { 240, 600, 1215, 285 }, keep<&MainForm::txtScore> },
    { "Label1[1]", ControlKind::Label, "Frame2", "", { 240, 960, 1215, 255 }, keepAt<&MainForm::Label1, 1> },
    { "txtMaxScore", ControlKind::TextBox, "Frame2", "", { 240, 1200, 1215, 285 }, keep<&MainForm::txtMaxScore> },
    { "Label1[6]", ControlKind::Label, "Frame2", "", { 1560, 360, 615, 255 }, keepAt<&MainForm::Label1, 6> },
    { "txtLives", ControlKind::TextBox, "Frame2", "", { 1560, 600, 495, 285 }, keep<&MainForm::txtLives> },
    { "Frame3", ControlKind::Frame, "Picture1", "Power Stuff", { 2520, 0, 4575, 1695 }, keep<&MainForm::Frame3> },
    { "Label1[3]", ControlKind::Label, "Frame3", "", { 240, 360, 1215, 255 }, keepAt<&MainForm::Label1, 3> },
    { "txtCurrentPPower", ControlKind::TextBox, "Frame3", "", { 240, 600, 1215, 285 }, keep<&MainForm::txtCurrentPPower> },
    { "Label1[2]", ControlKind::Label, "Frame3", "", { 240, 960, 1215, 255 }, keepAt<&MainForm::Label1, 2> },
    { "txtMaxPPower", ControlKind::TextBox, "Frame3", "", { 240, 1200, 1215, 285 }, keep<&MainForm::txtMaxPPower> },
    { "Label1[4]", ControlKind::Label, "Frame3", "", { 1680, 360, 1215, 255 }, keepAt<&MainForm::Label1, 4> },
    { "txtCurrentAPower", ControlKind::TextBox, "Frame3", "", { 1680, 600, 1215, 285 }, keep<&MainForm::txtCurrentAPower> },
    { "Label1[5]", ControlKind::Label, "Frame3", "", { 1680, 960, 1215, 255 }, keepAt<&MainForm::Label1, 5> },
    { "txtMaxAPower", ControlKind::TextBox, "Frame3", "", { 1680, 1200, 1215, 285 }, keep<&MainForm::txtMaxAPower> },
    { "Label1[8]", ControlKind::Label, "Frame3", "", { 3120, 360, 1215, 255 }, keepAt<&MainForm::Label1, 8> },
    { "txtBossPower", ControlKind::TextBox, "Frame3", "", { 3120, 600, 1215, 285 }, keep<&MainForm::txtBossPower> },
    { "Label1[7]", ControlKind::Label, "Frame3", "", { 3120, 960, 1215, 255 }, keepAt<&MainForm::Label1, 7> },
    { "txtMaxBossPower", ControlKind::TextBox, "Frame3", "", { 3120, 1200, 1215, 285 }, keep<&MainForm::txtMaxBossPower> },
} };
// clang-format on

void MainForm::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    m_controls = tarkanis::buildControls(Controls, this, m_client);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    // A focus stop of its own, so a screen reader announces it: by this name, not as an unnamed filler.
    Picture1->setAccessibleName(QStringLiteral("Save state values"));

    // The labels show the names that the model's messages use for the fields, from its table. Each box
    // is named after its label, which is what assistive technology reads out for it.
    for (const FieldBox& entry : FieldBoxes) {
        Label1[entry.label]->setText(qtText(fieldInfo(entry.field).caption));
        Label1[entry.label]->setBuddy(this->*entry.box);
    }

    const std::array<QWidget*, 10> focusOrder { Picture1, txtLives, txtMaxScore, txtScore, txtCurrentPPower,
        txtMaxPPower, txtMaxAPower, txtCurrentAPower, txtBossPower, txtMaxBossPower };
    for (std::size_t i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
}

// The menu bar keeps Qt's own size; only the client area follows the layout.
void MainForm::layOutControls()
{
    m_scaleFactor = controlsFactor(Controls, m_controls);
    placeControls(Controls, m_controls, m_scaleFactor);
    m_client->setFixedSize(toPixels(ClientArea, m_scaleFactor).size());
}

void MainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (!m_controls.empty() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        layOutControls();
}

void MainForm::MainForm_Load()
{
    // The boxes stay enabled; disabling their container is what keeps them from focus and typing.
    Picture1->setEnabled(false);
    mnuSave->setEnabled(false);
}

void MainForm::mnuLoad_Click()
{
    const QString loadedBefore = ComDlg.fileName();
    ComDlg.setDialogTitle(QStringLiteral("Open a Tarkanis .zs* file"));
    ComDlg.setFilter(QStringLiteral("Zsnes Save State (*.zs*)|*.zs*|"));
    if (const QString failure = ComDlg.showOpen(this); !failure.isEmpty()) {
        showFailure(failure);
        return;
    }
    if (ComDlg.fileName().isEmpty()) {
        m_interaction.showMessage(this, QMessageBox::Information, MessageTitle,
            QStringLiteral("Please load a file to edit...\r\nor I will summon a gorvex on your ass!"));
        return;
    }

    const Result<ExpectedFile, SaveStateError> loaded = tryReadSaveState(toPath(ComDlg.fileName()));
    if (!loaded) {
        // Keep the name of the file the boxes came from, so that Save can never write them elsewhere.
        ComDlg.setFileName(loadedBefore);
        showFailure(fromModel(loaded.error().what()));
        return;
    }

    m_file = loaded.value();
    Picture1->setEnabled(true);
    mnuSave->setEnabled(true);
    for (const FieldBox& entry : FieldBoxes)
        (this->*entry.box)->setProgramText(fromModel(shownText(entry.field, m_file.values)));
}

void MainForm::mnuSave_Click()
{
    std::array<std::string, FieldBoxes.size()> texts;
    for (std::size_t i = 0; i < FieldBoxes.size(); ++i)
        texts[i] = (this->*FieldBoxes[i].box)->text().toStdString();

    // All nine values are checked before a byte is written, so a bad one cannot leave some written.
    const Result<SaveStateValues, FieldRangeError> values = storedValues(texts);
    if (!values) {
        showFailure(fromModel(values.error().what()) + QStringLiteral(" Nothing was saved."));
        return;
    }

    // The version of the file that an error found or left, when it gives both its stamp and its values.
    const auto versionOf = [](const SaveStateError& error) -> std::optional<ExpectedFile> {
        if (error.stamp() && error.values())
            return ExpectedFile { *error.stamp(), *error.values() };
        return std::nullopt;
    };
    const std::filesystem::path path = toPath(ComDlg.fileName());
    ExpectedFile expected = m_file;
    Result<ExpectedFile, SaveStateError> saved = trySaveState(path, values.value(), expected);
    // Without the fields (a file cut short of them) there is nothing to write over: that change is told,
    // not asked about.
    while (
        !saved && saved.error().kind() == SaveStateError::Kind::ChangedOnDisk && versionOf(saved.error())) {
        const SaveStateError& changed = saved.error();
        // A name that leads to another file now is asked about as such: the file it names is not the
        // one whose values the boxes show.
        const QString consequence = changed.stamp()->sameFileAs(expected.stamp)
            ? QStringLiteral("\r\nSaving writes the nine values shown over that change.")
            : QStringLiteral("\r\nSaving writes the nine values shown into that file.");
        if (!m_interaction.confirmSave(this, MessageTitle, fromModel(changed.what()) + consequence))
            return;
        // Expect exactly what the question was about, so that a further change asks again.
        expected = *versionOf(changed);
        saved = trySaveState(path, values.value(), expected);
    }
    if (!saved) {
        // A failed write's own bytes changed the file's times; that is no change of another program's,
        // so the next Save expects the file as the failed one left it. Only a failed write leaves a
        // version of this save's own. A save whose values went into a file that the name no longer
        // leads to gives none: the next Save then finds the name's new file unlike the one expected
        // and asks, as after any change on disk.
        if (saved.error().kind() == SaveStateError::Kind::WriteFailed && versionOf(saved.error()))
            m_file = *versionOf(saved.error());
        // The boxes keep what the user typed, so nothing is lost and Save can be tried again.
        showFailure(fromModel(saved.error().what()));
        return;
    }
    m_file = saved.value();

    for (std::size_t i = 0; i < FieldBoxes.size(); ++i) {
        if (displayKind(FieldBoxes[i].field) == DisplayKind::ScaledScore)
            (this->*FieldBoxes[i].box)->setProgramText(fromModel(reformattedScoreText(texts[i])));
    }
}

void MainForm::mnuExit_Click()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainForm::mnuAbout_Click()
{
    if (!m_aboutBox)
        m_aboutBox = new AboutBox();
    // A Wayland client cannot place a window of its own, so while this window is shown the box is made
    // transient for it, and the compositor puts it over this window; under X11 the box still asks for
    // the centre of the screen and gets it. The box stays a window of its own rather than a child, so
    // that it can outlive this one. Qt lets no transient window keep the program running, so the link
    // is cut as soon as this window hides: an open box must then keep the program alive by itself.
    if (QWindow* own = windowHandle(); own && isVisible()) {
        m_aboutBox->winId(); // gives the box the native window that carries the link
        m_aboutBox->windowHandle()->setTransientParent(own);
        disconnect(own, &QWindow::visibleChanged, m_aboutBox, nullptr);
        connect(own, &QWindow::visibleChanged, m_aboutBox, [this](bool visible) {
            if (!visible && m_aboutBox->windowHandle())
                m_aboutBox->windowHandle()->setTransientParent(nullptr);
        });
    }
    m_aboutBox->lblProgramName->setText(QStringLiteral("Tarkanis (SNES)"));
    m_aboutBox->lblProgramVersion->setText(AboutBox::versionText());
    m_aboutBox->lblProgramType->setText(QStringLiteral("Save State Editor"));
    m_aboutBox->Label6[1]->setVisible(true);
    m_aboutBox->lblEmail1[1]->setVisible(true);
    m_aboutBox->lblEmailAdress1[1]->setVisible(true);
    m_aboutBox->Label7->setText(QStringLiteral("Release #1\r\n\r\n") + AboutBox::firstThanks()
        + QStringLiteral("\r\n") + AboutBox::secondThanks());
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void MainForm::txtCurrentPPower_Change()
{
    ControlInput(txtCurrentPPower, PowerLimit);
}
void MainForm::txtMaxPPower_Change()
{
    ControlInput(txtMaxPPower, PowerLimit);
}
void MainForm::txtCurrentAPower_Change()
{
    ControlInput(txtCurrentAPower, PowerLimit);
}
void MainForm::txtMaxAPower_Change()
{
    ControlInput(txtMaxAPower, PowerLimit);
}
void MainForm::txtBossPower_Change()
{
    ControlInput(txtBossPower, PowerLimit);
}
void MainForm::txtMaxBossPower_Change()
{
    ControlInput(txtMaxBossPower, PowerLimit);
}

// Setting the clamped text raises Change again; that run finds the text in range and stops.
void MainForm::ControlInput(TextBox* box, int max)
{
    const std::string text = box->text().toStdString();
    const std::string clamped = clampPowerText(text, max);
    if (clamped != text)
        box->setProgramText(fromModel(clamped));
}

void MainForm::showFailure(const QString& text)
{
    m_interaction.showMessage(this, QMessageBox::Warning, MessageTitle, text);
}

} // namespace tarkanis
