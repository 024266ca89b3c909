// SPDX-License-Identifier: MIT
// The window from the keyboard alone, each key sent where a user's key goes (the focused
// control, or the open menu): Tab through the fields to "Update", Enter on it to update, a
// visible focus on it, Enter in a field and Esc to end the window, and Shift+F10 or the Menu
// key from any control to the system menu, whose About item the arrows and Enter choose.
#include "qttest/WindowOnBus.h"

#include "device/Protocol.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace qttest;

namespace {

// A key as the user presses it: to the open menu, else to the focused control of the active
// window.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

std::string FocusName() {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName().toStdString() : std::string("(none)");
}

QMenu* OpenMenu() {
    PumpUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QImage Drawn(QWidget* widget) {
    return widget->grab().toImage();
}

class Keyboard : public FrozenWindowOnBus {
protected:
    void SetUp() override {
        Open();
        Activate();
    }

    // The window manager's part: the window is made active as it opens and again as a box or
    // menu over it closes. The offscreen platform does not always do the latter by itself.
    void Activate() {
        if (QApplication::activeWindow() == &Window()) return;
        Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    }
    // A key to the window, as Press.
    void PressInWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Activate();
        Press(key, modifiers);
    }

    // Tabs until the control of that name has the focus; false after a whole round without.
    bool TabTo(const char* name) {
        for (int i = 0; i < 8; ++i) {
            if (FocusName() == name) return true;
            PressInWindow(Qt::Key_Tab);
        }
        return FocusName() == name;
    }
};

TEST_F(Keyboard, TabGoesThroughTheFieldsToUpdateInTemplateOrder) {
    ShowRecognised();
    // "Update" was disabled as the window opened: the first field had the focus.
    std::vector<std::string> order{FocusName()};
    for (int i = 0; i < 4; ++i) {
        PressInWindow(Qt::Key_Tab);
        order.push_back(FocusName());
    }
    const std::vector<std::string> expected{"deviceVersion", "fileVersion", "deviceName",
                                            "updateButton", "deviceVersion"};
    EXPECT_EQ(order, expected);
}

TEST_F(Keyboard, EnterOnUpdateRunsTheUpdateAndTheBoxEndsWithEnter) {
    bus.PlugDevice(UpdatableDevice());
    ShowRecognised();
    ASSERT_TRUE(TabTo("updateButton"));
    std::string boxFocus;
    ModalWatch watch([&](QWidget* box) {
        // Keys go to the box once it is the active window.
        if (QApplication::activeWindow() != box) return false;
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            boxFocus = button->text().toStdString();
        Press(Qt::Key_Return);
        return true;
    });
    PressInWindow(Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !watch.Boxes().empty() && !Window().IsUpdating(); }));
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK");
    EXPECT_GT(WritesOf(bus, tarvex::CMD_ROM_WRITE), 0u);
    EXPECT_EQ(boxFocus, "OK");
    // Enter pressed "Update", and the box's OK: the window itself stays.
    EXPECT_FALSE(Finished().has_value());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The focus is where it was once the window is active again.
    Activate();
    EXPECT_EQ(FocusName(), "updateButton");
}

// Shift+Enter on the focused "Update" is a click with Shift held: it lets an update through
// that the version gate would refuse, as Shift at a mouse click does.
TEST_F(Keyboard, ShiftEnterOnUpdateIsAClickWithShiftHeld) {
    sim::Faults equal = UpdatableDevice();
    equal.version = tarvex::FILE_VERSION;
    bus.PlugDevice(equal);
    ShowRecognised();
    ASSERT_TRUE(TabTo("updateButton"));
    ModalWatch watch([&](QWidget* box) {
        if (QApplication::activeWindow() != box) return false;
        Press(Qt::Key_Return);
        return true;
    });
    PressInWindow(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return !watch.Boxes().empty() && !Window().IsUpdating(); }));
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK") << watch.Boxes()[0].text.toStdString();
    EXPECT_GT(WritesOf(bus, tarvex::CMD_ROM_WRITE), 0u);
}

struct Ending {
    const char* focus;
    Qt::Key key;
    int result;
};

class EndsByKey : public Keyboard, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndsByKey, FromTheFocusedControl) {
    ShowRecognised();
    ASSERT_TRUE(TabTo(GetParam().focus));
    PressInWindow(GetParam().key);
    ASSERT_TRUE(PumpUntil([this] { return Finished().has_value(); }));
    EXPECT_EQ(*Finished(), GetParam().result);
    EXPECT_EQ(WritesOf(bus, tarvex::CMD_ROM_ERASE), 0u);
}

// Enter in a field confirms, Esc cancels from anywhere, "Update" included.
const Ending ENDINGS[] = {
    {"deviceName", Qt::Key_Return, QDialog::Accepted},
    {"fileVersion", Qt::Key_Enter, QDialog::Accepted},
    {"deviceVersion", Qt::Key_Return, QDialog::Accepted},
    {"deviceVersion", Qt::Key_Escape, QDialog::Rejected},
    {"updateButton", Qt::Key_Escape, QDialog::Rejected},
};

INSTANTIATE_TEST_SUITE_P(Keyboard, EndsByKey, ::testing::ValuesIn(ENDINGS), [](const auto& info) {
    return std::string(info.param.focus) + (info.param.key == Qt::Key_Escape ? "Escape" : "Enter") +
           std::to_string(info.index);
});

// Focus reached from the keyboard shows on "Update", which otherwise draws as any plain push
// button: not as the dialog's default.
TEST_F(Keyboard, UpdateShowsItsFocusAndIsNotDrawnAsTheDefault) {
    ShowRecognised();
    ASSERT_TRUE(TabTo("updateButton"));
    const QImage focused = Drawn(UpdateButton());
    PressInWindow(Qt::Key_Tab);
    ASSERT_EQ(FocusName(), "deviceVersion");
    const QImage unfocused = Drawn(UpdateButton());
    EXPECT_NE(focused, unfocused);

    QWidget holder;
    QPushButton plain(UpdateButton()->text(), &holder);
    plain.setAutoDefault(false);
    plain.setFont(UpdateButton()->font());
    plain.setGeometry(UpdateButton()->geometry());
    holder.resize(Window().size());
    EXPECT_EQ(Drawn(&plain), unfocused);
}

TEST_F(Keyboard, ShiftF10AndTheMenuKeyOpenTheSystemMenuFromEveryControl) {
    ShowRecognised();
    const char* controls[] = {"deviceVersion", "fileVersion", "deviceName", "updateButton"};
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F10, Qt::ShiftModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier}};
    for (const char* control : controls) {
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(std::string(control) + (key == Qt::Key_Menu ? " Menu" : " Shift+F10"));
            ASSERT_TRUE(TabTo(control));
            PressInWindow(key, modifiers);
            QMenu* menu = OpenMenu();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->objectName().toStdString(), "systemMenu");
            // Esc closes the menu only.
            Press(Qt::Key_Escape);
            ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
            EXPECT_FALSE(Finished().has_value());
            EXPECT_EQ(FocusName(), control);
        }
    }
    EXPECT_EQ(WritesOf(bus, tarvex::CMD_ROM_ERASE), 0u);
}

// Where the window system makes a context menu of the Menu key, the field's own menu gives way
// to the system menu; one made by the mouse stays the field's.
TEST_F(Keyboard, AKeyboardContextMenuOnAFieldIsTheSystemMenu) {
    for (const char* field : {"deviceVersion", "fileVersion", "deviceName"}) {
        SCOPED_TRACE(field);
        auto* edit = Find<QLineEdit>(field);
        ASSERT_TRUE(TabTo(field));
        const QPoint at = edit->rect().center();
        QContextMenuEvent byKeyboard(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &byKeyboard);
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName().toStdString(), "systemMenu");
        Press(Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));

        QContextMenuEvent byMouse(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &byMouse);
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->objectName().toStdString(), "systemMenu");
        Press(Qt::Key_Escape);
        ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST_F(Keyboard, TheArrowsAndEnterChooseAboutAndEscClosesIt) {
    const std::vector<Qt::Key> ways[] = {{Qt::Key_Up}, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}};
    for (const std::vector<Qt::Key>& arrows : ways) {
        SCOPED_TRACE(arrows.size());
        ASSERT_TRUE(TabTo("fileVersion"));
        std::string aboutName, aboutFocus;
        ModalWatch watch([&](QWidget* about) {
            if (QApplication::activeWindow() != about) return false;
            aboutName = about->objectName().toStdString();
            aboutFocus = FocusName();
            Press(Qt::Key_Escape);
            return true;
        });
        PressInWindow(Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        for (Qt::Key arrow : arrows)
            Press(arrow);
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction()->text().toStdString(), "&About.");
        Press(Qt::Key_Return);
        ASSERT_TRUE(PumpUntil(
            [&] { return !aboutName.empty() && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_EQ(aboutName, "aboutBox");
        EXPECT_EQ(aboutFocus, "okButton");
        EXPECT_FALSE(Finished().has_value());
        EXPECT_TRUE(Window().isVisible());
    }
}

} // namespace
