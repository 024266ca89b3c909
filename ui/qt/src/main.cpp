// SPDX-License-Identifier: MIT
// The updater on Linux: the main window over the system's HID port (hidraw through hidapi).
// The program ends with its window; a termination signal or the desktop session's end ends
// the window once no update is writing, and logind is asked to hold sleep and shutdown off
// while one does.
#include "uiqt/EndSignals.h"
#include "uiqt/MainWindow.h"

#include "clock/Clock.h"
#include "hid/HidPort.h"
#include "update/Inhibitor.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    uiqt::EndSignals endSignals;
    const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
    const std::unique_ptr<tarvex::Inhibitor> inhibitor =
        tarvex::MakeSystemInhibitor("tarvex-updater");
    uiqt::MainWindow window(*port, tarvex::SystemClock(), *inhibitor);
    QObject::connect(&window, &QDialog::finished, &application, &QCoreApplication::quit);
    QObject::connect(&endSignals, &uiqt::EndSignals::received, &window,
                     &uiqt::MainWindow::EndProgram);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                     &uiqt::MainWindow::RefuseSessionEndWhileWriting);
    window.show();
    return application.exec();
}
