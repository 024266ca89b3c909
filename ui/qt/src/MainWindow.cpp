// SPDX-License-Identifier: MIT
#include "uiqt/MainWindow.h"

#include "AboutBox.h"
#include "AppIcon.h"
#include "UiQueue.h"
#include "uiqt/ObjectNames.h"

#include "res/Resource.h"
#include "update/Payload.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSessionManager>

namespace uiqt {
namespace {

const res::DialogTemplate& MainTemplate() {
    return *res::FindDialogTemplate(IDD_MAIN);
}

// The core's texts are UTF-8, as the templates' in res/ are.
QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

MainWindow::MainWindow(hid::Port& port, tarvex::Clock& clock, tarvex::Inhibitor& inhibitor,
                       QWidget* parent)
    : TemplateDialog(MainTemplate(), parent), m_ui(std::make_unique<UiQueue>()),
      m_session(port, clock, inhibitor, tarvex::BuiltInRelease(),
                {[this](const tarvex::SessionEvent& event) {
                     m_ui->Post([this, event] { Deliver(event); });
                 },
                 [this](const tarvex::WindowView& view) { Draw(view); },
                 // To standard error, and so the journal: the message box names only the step.
                 [](const std::string& line) { qWarning().noquote() << Text(line); }}) {
    setObjectName(QLatin1String(MAIN_WINDOW));
    setWindowIcon(ResourceIcon(IDI_MAIN));
    if (const char* about = res::FindString(IDS_ABOUT); about != nullptr && *about != '\0') {
        AppendSystemMenuItem(QString(), nullptr);
        AppendSystemMenuItem(QString::fromUtf8(about), [this] { RunAboutBox(this); });
    }
    // Without a monitor the window still runs; it then never sees a device.
    m_session.Start();
}

MainWindow::~MainWindow() {
    if (m_waitCursorShown) QGuiApplication::restoreOverrideCursor();
}

void MainWindow::Deliver(const tarvex::SessionEvent& event) {
    m_session.Deliver(event);
}

void MainWindow::OnButton(int id) {
    // The Shift key as it is at the click, the moment the user decides.
    if (id == IDC_UPDATE)
        m_session.ClickUpdate(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
}

void MainWindow::End(int id) {
    m_session.RequestClose(id);
}

void MainWindow::EndProgram() {
    m_session.RequestEnd(IDCANCEL);
}

void MainWindow::RefuseSessionEndWhileWriting(QSessionManager& manager) {
    if (!m_session.IsUpdateWriting()) return;
    if (manager.allowsInteraction()) {
        manager.cancel();
        manager.release();
    }
}

void MainWindow::Draw(const tarvex::WindowView& view) {
    ControlAs<QLineEdit>(IDC_DEVICE_NAME)->setText(Text(view.deviceName));
    ControlAs<QLineEdit>(IDC_DEVICE_VERSION)->setText(Text(view.deviceVersion));
    ControlAs<QLineEdit>(IDC_FILE_VERSION)->setText(Text(view.fileVersion));
    Control(IDC_UPDATE)->setEnabled(view.updateEnabled);
    auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS);
    bar->setRange(0, static_cast<int>(view.progressRange));
    bar->setValue(static_cast<int>(view.progressPosition));

    if (view.waitCursor != m_waitCursorShown) {
        if (view.waitCursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
        m_waitCursorShown = view.waitCursor;
    }

    if (view.endWith) {
        // Hidden first: the monitor may be inside a slow exchange, and the close is to feel
        // prompt.
        hide();
        TemplateDialog::End(*view.endWith);
        return;
    }
    // Last: the box runs a loop of its own, in which later views are drawn.
    if (view.message && !m_messageShown) ShowClosingMessage(*view.message);
}

void MainWindow::ShowClosingMessage(const tarvex::ClosingMessage& message) {
    m_messageShown = true;
    QMessageBox box(QMessageBox::NoIcon, Text(message.caption), Text(message.text), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    m_messageShown = false;
    m_session.DismissMessage();
}

} // namespace uiqt
