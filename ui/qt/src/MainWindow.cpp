// SPDX-License-Identifier: MIT
#include "uiqt/MainWindow.h"

#include "AboutBox.h"
#include "AppIcon.h"
#include "ShiftKeyWatch.h"
#include "UiQueue.h"
#include "uiqt/ObjectNames.h"

#include "device/Version.h"
#include "res/Resource.h"
#include "update/Payload.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace uiqt {
namespace {

const res::DialogTemplate& MainTemplate() {
    return *res::FindDialogTemplate(IDD_MAIN);
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

MainWindow::MainWindow(hid::Port& port, tarvex::Clock& clock, QWidget* parent)
    : TemplateDialog(MainTemplate(), parent), m_clock(clock), m_ui(std::make_unique<UiQueue>()),
      m_shift(std::make_unique<ShiftKeyWatch>()), m_link(port),
      m_monitor(m_link, clock, [this](const tarvex::MonitorEvent& event) {
          m_ui->Post([this, event] { ShowMonitorEvent(event); });
      }) {
    setObjectName(QLatin1String(MAIN_WINDOW));
    setWindowIcon(ResourceIcon(IDI_MAIN));
    if (const char* about = res::FindString(IDS_ABOUT); about != nullptr && *about != '\0') {
        AppendSystemMenuItem(QString(), nullptr);
        AppendSystemMenuItem(QString::fromLatin1(about), [this] { RunAboutBox(this); });
    }
    ControlAs<QLineEdit>(IDC_DEVICE_NAME)->clear();
    ControlAs<QLineEdit>(IDC_DEVICE_VERSION)->clear();
    ControlAs<QLineEdit>(IDC_FILE_VERSION)
        ->setText(Text(tarvex::FormatVersion(tarvex::FILE_VERSION)));
    // Without a monitor the window still runs; it then never sees a device.
    m_monitor.Start();
}

MainWindow::~MainWindow() {
    m_monitor.Stop();
    if (m_worker.joinable()) m_worker.join();
    // Calls still queued go now, while the monitor whose pause they may hold still exists.
    m_ui.reset();
    if (m_updating) QGuiApplication::restoreOverrideCursor();
}

void MainWindow::ShowMonitorEvent(const tarvex::MonitorEvent& event) {
    if (!m_monitor.IsCurrent(event)) return;
    auto* name = ControlAs<QLineEdit>(IDC_DEVICE_NAME);
    auto* version = ControlAs<QLineEdit>(IDC_DEVICE_VERSION);
    auto* update = Control(IDC_UPDATE);
    switch (event.kind) {
    case tarvex::MonitorEvent::Kind::Recognised:
        name->setText(QLatin1String(tarvex::DEVICE_NAME_TEXT));
        version->setText(Text(tarvex::FormatVersion(event.version)));
        update->setEnabled(true);
        break;
    case tarvex::MonitorEvent::Kind::Unknown:
        name->setText(QLatin1String(tarvex::UNKNOWN_DEVICE_TEXT));
        break;
    case tarvex::MonitorEvent::Kind::NoAccess:
        name->setText(QLatin1String(tarvex::NO_ACCESS_TEXT));
        break;
    case tarvex::MonitorEvent::Kind::Lost:
        name->clear();
        version->clear();
        update->setEnabled(false);
        ControlAs<QProgressBar>(IDC_PROGRESS)->setValue(0);
        break;
    }
}

void MainWindow::OnButton(int id) {
    if (id == IDC_UPDATE) StartUpdate();
}

void MainWindow::StartUpdate() {
    if (m_updating) return;
    m_updating = true;
    m_shift->Seed();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    tarvex::UpdateObserver observer;
    observer.progress = [this](unsigned position, unsigned range) {
        m_ui->Post([this, position, range] {
            auto* bar = ControlAs<QProgressBar>(IDC_PROGRESS);
            bar->setRange(0, static_cast<int>(range));
            bar->setValue(static_cast<int>(position));
        });
    };
    observer.deviceVersion = [this](std::uint16_t version) {
        m_ui->Post([this, version] {
            ControlAs<QLineEdit>(IDC_DEVICE_VERSION)->setText(Text(tarvex::FormatVersion(version)));
        });
    };
    m_worker = std::thread([this, observer] {
        auto run = std::make_shared<tarvex::UpdateRun>(tarvex::RunUpdateAction(
            m_monitor, m_link, m_clock, tarvex::BuiltInRelease(),
            [this] { return m_shift->Held(); }, observer));
        m_ui->Post([this, run] { FinishUpdate(*run); });
    });
}

void MainWindow::FinishUpdate(tarvex::UpdateRun& run) {
    // The worker's last act was to post this call: it has ended or is about to.
    m_worker.join();
    QGuiApplication::restoreOverrideCursor();
    if (run.outcome) {
        QMessageBox box(QMessageBox::NoIcon, Text(run.outcome->caption), Text(run.outcome->text),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    }
    run.pause.Release();
    m_updating = false;
    if (m_pendingEnd) End(*m_pendingEnd);
}

void MainWindow::End(int id) {
    if (m_updating) {
        // A block is never left half written because the window closed.
        m_pendingEnd = id;
        return;
    }
    // Hidden first: the monitor may be inside a slow exchange, and the close is to feel prompt.
    hide();
    m_monitor.Stop();
    TemplateDialog::End(id);
}

} // namespace uiqt
