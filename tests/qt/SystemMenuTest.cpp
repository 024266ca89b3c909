// SPDX-License-Identifier: MIT
// The window's own system menu: its items, how it opens, and where its commands go; the About
// box it opens, modal over the main window, which meanwhile keeps following the monitor.
#include "qttest/WindowOnBus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace qttest;

namespace {

// The result of the pump is dropped: if no menu comes up in time, the second cast gives null, so
// callers check for null before touching the popup.
QMenu* OpenPopup() {
    PumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The index counts the separator too: 0 is Minimize, 1 Close, 2 the separator and 3 About. It is
// not checked here. Triggering an action from code does not dismiss the popup as a click would,
// hence the explicit close.
void Choose(QMenu* popup, int index) {
    popup->actions()[index]->trigger();
    popup->close();
}

class SystemMenu : public FrozenWindowOnBus {
protected:
    void SetUp() override { Open(); }
};

TEST_F(SystemMenu, AltSpaceOpensItWithTheWindowCommandsAndAbout) {
    QTest::keyClick(&Window(), Qt::Key_Space, Qt::AltModifier);
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName().toStdString(), "systemMenu");
    const QList<QAction*> actions = popup->actions();
    // An assertion, because the lines below index up to 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text().toStdString(), "Mi&nimize");
    EXPECT_EQ(actions[1]->text().toStdString(), "&Close");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text().toStdString(), "&About.");
    popup->close();
}

// A right click anywhere on the window opens it, on a label too: the label lets it through.
TEST_F(SystemMenu, RightClickOnALabelOpensItAndCloseEndsTheWindow) {
    QLabel* label = LabelWithText("Device:");
    ASSERT_NE(label, nullptr);
    // The click goes to the native window, not to the label widget, so Qt itself picks the widget
    // under the point and the label's letting it through is really exercised. The label's geometry
    // is in its parent's coordinates, so this relies on the label sitting directly in the window.
    QTest::mouseClick(Window().windowHandle(), Qt::RightButton, Qt::NoModifier,
                      label->geometry().center());
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    Choose(popup, 1);
    ASSERT_TRUE(PumpUntil([this] { return Finished().has_value(); }));
    EXPECT_EQ(*Finished(), QDialog::Rejected);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Window().IsMonitorRunning());
}

TEST_F(SystemMenu, MinimizeMinimizesTheWindow) {
    // This call has to return with the menu still open, since the popup is looked up only
    // afterwards.
    Window().ShowSystemMenu(Window().mapToGlobal(QPoint(0, 0)));
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    Choose(popup, 0);
    EXPECT_TRUE(PumpUntil([this] { return Window().isMinimized(); }));
    EXPECT_FALSE(Finished().has_value());
}

// The About box, seen from within its own modal loop.
struct AboutSeen {
    // Stays false until Look has run, which tells a box never seen from one with empty fields.
    bool shown = false;
    std::string caption, text, name;
    bool hasIcon = false;
    bool modalOverMain = false;
};

// Copies plain values out, because the box has closed by the time the test compares them.
AboutSeen Look(QWidget* about, QWidget* main) {
    AboutSeen seen;
    seen.shown = true;
    seen.name = about->objectName().toStdString();
    seen.caption = about->windowTitle().toStdString();
    for (QLabel* label : about->findChildren<QLabel*>()) {
        // A label with a pixmap counts as the icon and any other as the text; with several text
        // labels the last one found would win.
        if (!label->pixmap().isNull())
            seen.hasIcon = true;
        else
            seen.text = label->text().toStdString();
    }
    // The box lies over the main window, which takes no input meanwhile.
    seen.modalOverMain = about->parentWidget() == main &&
                         about->windowModality() == Qt::WindowModal && about->isModal();
    return seen;
}

TEST_F(SystemMenu, AboutOpensTheModalAboutBoxThatEndsInEveryWay) {
    enum class How { OkButton, Enter, Escape, CloseButton };
    for (How how : {How::OkButton, How::Enter, How::Escape, How::CloseButton}) {
        SCOPED_TRACE(static_cast<int>(how));
        AboutSeen seen;
        ModalWatch watch([&](QWidget* about) {
            seen = Look(about, &Window());
            auto* ok = about->findChild<QPushButton*>(QStringLiteral("okButton"));
            // ASSERT_NE cannot be used in a lambda that returns bool, so a missing button is
            // recorded here and each use below is guarded.
            EXPECT_NE(ok, nullptr);
            if (ok) {
                EXPECT_EQ(ok->text().toStdString(), "OK");
            }
            switch (how) {
            case How::OkButton:
                if (ok) QTest::mouseClick(ok, Qt::LeftButton);
                break;
            case How::Enter:
                QTest::keyClick(about, Qt::Key_Return);
                break;
            case How::Escape:
                QTest::keyClick(about, Qt::Key_Escape);
                break;
            case How::CloseButton:
                about->close();
                break;
            }
            return true;
        });
        QTest::keyClick(&Window(), Qt::Key_Space, Qt::AltModifier);
        QMenu* popup = OpenPopup();
        ASSERT_NE(popup, nullptr);
        Choose(popup, 3);
        // Both halves are needed: no modal widget is active before the box opens either, and
        // seen.shown turns true while it is still up.
        ASSERT_TRUE(
            PumpUntil([&] { return seen.shown && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(seen.name, "aboutBox");
        EXPECT_EQ(seen.caption, "About");
        const std::string title = "Brenlo Tarvex Updater for Quindle Boot ";
        EXPECT_EQ(seen.text.substr(0, title.size()), title);
        // The title prefix is 39 characters, so a text of exactly those 39 passes the line above
        // but fails here: something must follow it.
        EXPECT_GT(seen.text.size(), title.size());
        EXPECT_TRUE(seen.hasIcon);
        EXPECT_TRUE(seen.modalOverMain);
        EXPECT_FALSE(Finished().has_value());
        EXPECT_TRUE(Window().isVisible());
    }
}

// While the About box runs its own loop, the monitor's events still reach the main window.
class AboutBoxWithMonitor : public WindowOnBus {};

TEST_F(AboutBoxWithMonitor, TheMainWindowFollowsTheDeviceWhileItIsOpen) {
    // Opened with no device plugged in, so a name can only come from the plug made inside the
    // handler.
    Open();
    std::string nameWhileOpen;
    // Lives in the test's scope because the handler returns before the timer first fires.
    QTimer poll;
    ModalWatch watch([&](QWidget* about) {
        // The device comes while the box is up; the box ends once the window shows it.
        bus.PlugDevice(UpdatableDevice());
        const QDeadlineTimer guard(PUMP_GUARD_MS);
        QObject::connect(&poll, &QTimer::timeout, [&, about, guard] {
            // When the guard expires the name is still empty, but the box is closed all the same,
            // so the test fails below instead of hanging in the modal loop.
            if (Text("deviceName").empty() && !guard.hasExpired()) return;
            nameWhileOpen = Text("deviceName");
            // Stopped before the key press, so no later timeout can use the box pointer once the
            // box has closed.
            poll.stop();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        poll.start(0);
        return true;
    });
    Window().ShowSystemMenu(Window().mapToGlobal(QPoint(0, 0)));
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    Choose(popup, 3);
    ASSERT_TRUE(PumpUntil([&] { return !nameWhileOpen.empty(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(nameWhileOpen, "Brenlo Tarvex for Quindle");
}

} // namespace
