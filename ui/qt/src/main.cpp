// SPDX-License-Identifier: MIT
// The updater on Linux: the main window over the system's HID port (hidraw through hidapi).
// The program ends with its window.
#include "uiqt/MainWindow.h"

#include "clock/Clock.h"
#include "hid/HidPort.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::unique_ptr<hid::Port> port = hid::MakeSystemPort();
    uiqt::MainWindow window(*port, tarvex::SystemClock());
    QObject::connect(&window, &QDialog::finished, &application, &QCoreApplication::quit);
    window.show();
    return application.exec();
}
