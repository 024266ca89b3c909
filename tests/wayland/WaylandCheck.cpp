// SPDX-License-Identifier: MIT
// The Qt window on a Wayland compositor: it must come up on the wayland platform, be shown
// (the compositor has configured its surface), show what the monitor found on the simulated
// bus, and end when it is closed. Exit 0 when all of that holds; the failure is printed.
#include "sim/SimBus.h"
#include "sim/SimPort.h"
#include "testsupport/TestClock.h"
#include "uiqt/MainWindow.h"

#include "monitor/MonitorEvent.h"
#include "update/Inhibitor.h"
#include "update/UpdateSteps.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

// Serves the window's events until pred() holds; false after the guard (a hang, not a measure).
bool ServeUntil(const std::function<bool()>& pred) {
    QDeadlineTimer guard(60000);
    while (!pred()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return Fail("the window is not on the wayland platform");

    sim::SimBus bus;
    bus.SetTimeScale(testsupport::DEFAULT_TIME_SCALE);
    sim::Faults faults;
    faults.version = 0x0122;
    faults.modeByte = 0x96;
    bus.PlugDevice(faults);
    sim::SimPort port(bus);
    testsupport::TestClock clock;

    bool finished = false;
    {
        uiqt::MainWindow window(port, clock, tarvex::NoInhibitor());
        QObject::connect(&window, &QDialog::finished, [&finished] { finished = true; });
        window.show();
        if (!ServeUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
            return Fail("the compositor never showed the window");
        auto* name = window.findChild<QLineEdit*>(QStringLiteral("deviceName"));
        if (!name) return Fail("no device name field");
        if (!ServeUntil([&] { return name->text() == QLatin1String(tarvex::DEVICE_NAME_TEXT); }))
            return Fail("the monitor's event never reached the window");
        std::printf("shown on wayland: %dx%d, \"%s\"\n", window.width(), window.height(),
                    window.windowTitle().toUtf8().constData());

        window.close();
        if (!ServeUntil([&] { return finished; })) return Fail("the window did not close");
        if (window.isVisible()) return Fail("the window stayed visible after its close");
    }
    std::printf("closed\n");
    return 0;
}
