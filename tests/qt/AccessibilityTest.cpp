// SPDX-License-Identifier: MIT
// The windows as a screen reader reads them, through Qt's accessibility interfaces: each field
// named after its label and related to it, the bar named after its group and reporting its
// value, "Update" a plain button that is not claimed as the default, the About box's icon
// named, and the message box's text.
#include "qttest/WindowOnBus.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

using namespace qttest;

namespace {

// A missing interface is recorded as a failure but still returned as null, because a helper that
// returns a value cannot abort the test. Callers therefore check the result with ASSERT_NE before
// using it.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr) << object->objectName().toStdString();
    return iface;
}

std::string Name(QAccessibleInterface* iface) {
    return iface->text(QAccessible::Name).toStdString();
}

// The objects an interface has the relation with.
std::vector<QObject*> Related(QAccessibleInterface* iface, QAccessible::Relation relation) {
    std::vector<QObject*> objects;
    // The relation half of each pair is a set of flags, so it is tested bit by bit rather than
    // compared for equality.
    for (const auto& [other, rel] : iface->relations(relation))
        if (rel & relation) objects.push_back(other->object());
    return objects;
}

class Accessibility : public FrozenWindowOnBus {
protected:
    // The window is already open when a test body starts, so the tests that need a device plug it
    // in afterwards and then call ShowRecognised().
    void SetUp() override { Open(); }
};

TEST_F(Accessibility, EachFieldIsNamedAfterItsLabelAndLabelledByIt) {
    struct Case {
        const char* field;
        const char* label;
        const char* value;
    };
    // No device is plugged in, so both device fields must report an empty value, while the file
    // version is there from the start.
    const Case cases[] = {
        {"deviceName", "Device:", ""},
        {"deviceVersion", "Device Version:", ""},
        {"fileVersion", "File Version:", "V1.23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* field = Find<QLineEdit>(c.field);
        QLabel* label = LabelWithText(c.label);
        // The pointers are used below, so a null one ends the whole test, later cases included.
        ASSERT_NE(field, nullptr);
        ASSERT_NE(label, nullptr);
        QAccessibleInterface* iface = Accessible(field);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::EditableText);
        EXPECT_EQ(Name(iface), c.label);
        EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), c.value);
        EXPECT_TRUE(iface->state().readOnly);
        EXPECT_TRUE(iface->state().focusable);
        // Both ends of the relation, and no other label.
        EXPECT_EQ(Related(iface, QAccessible::Label), std::vector<QObject*>{label});
        QAccessibleInterface* labelIface = Accessible(label);
        ASSERT_NE(labelIface, nullptr);
        // The flag names what the returned object is: Label asked of the field gives the label,
        // Labelled asked of the label gives the field. Comparing whole vectors also rejects a
        // second entry.
        EXPECT_EQ(Related(labelIface, QAccessible::Labelled), std::vector<QObject*>{field});
        // The label's text as drawn: no mnemonic was added to it.
        EXPECT_EQ(Name(labelIface), c.label);
        // An accessible name can have its ampersands stripped, so the raw text is compared too:
        // "&Device:" could still be read out as "Device:".
        EXPECT_EQ(label->text().toStdString(), c.label);
    }
}

TEST_F(Accessibility, TheBarIsNamedAfterItsGroupAndReportsItsValue) {
    bus.PlugDevice(UpdatableDevice());
    ShowRecognised();
    QAccessibleInterface* iface = Accessible(Bar());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
    EXPECT_EQ(Name(iface), "Update Progress");
    // This interface is read again after the update, so it has to follow the bar and not keep the
    // value it had here.
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 0);

    // The update ends with a modal box that has to be met while the click is still being waited
    // for, so the watch must exist before the click.
    ModalWatch watch;
    ClickUpdateAndWait();
    // A whole update fills the bar, and that is what a screen reader is told.
    ASSERT_GT(Bar()->maximum(), 0);
    // With a maximum of 0, an untouched bar at 0 would pass both comparisons, hence the check
    // above.
    EXPECT_EQ(value->currentValue().toInt(), Bar()->maximum());
    EXPECT_EQ(value->maximumValue().toInt(), Bar()->maximum());
}

TEST_F(Accessibility, UpdateIsAPlainButtonEnabledOnlyWithADevice) {
    QAccessibleInterface* iface = Accessible(UpdateButton());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(Name(iface), "Update");
    EXPECT_TRUE(iface->state().disabled);
    EXPECT_FALSE(iface->state().defaultButton);

    // Nothing is plugged into the bus here; ShowRecognised() alone brings the window to the state
    // that enables the button.
    ShowRecognised();
    EXPECT_FALSE(iface->state().disabled);
    EXPECT_FALSE(iface->state().defaultButton);
    // Nor does it become the default while it has the focus.
    UpdateButton()->setFocus(Qt::TabFocusReason);
    // Qt makes an auto-default push button of a dialog its default on focus, so the checks below
    // count only once the focus has really arrived.
    ASSERT_TRUE(PumpUntil([this] { return UpdateButton()->hasFocus(); }));
    EXPECT_TRUE(iface->state().focused);
    EXPECT_FALSE(iface->state().defaultButton);
    EXPECT_FALSE(UpdateButton()->isDefault());
}

TEST_F(Accessibility, TheMessageBoxTellsItsCaptionAndText) {
    bus.PlugDevice(UpdatableDevice());
    ShowRecognised();
    // The box is gone by the time the assertions run, so everything is copied out while it is
    // still open.
    struct Read {
        QAccessible::Role role = QAccessible::NoRole;
        std::string name, value, shownText, focusedButton;
    } read;
    ModalWatch watch([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // Returning false leaves the box for a later call. Until it is the active window, the
        // application's focus widget is not one of its buttons.
        if (box == nullptr || QApplication::activeWindow() != box) return false;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        // Without an interface the role stays NoRole, and the role check after the update fails.
        if (iface != nullptr) {
            read.role = iface->role();
            read.name = Name(iface);
            read.value = iface->text(QAccessible::Value).toStdString();
        }
        read.shownText = box->text().toStdString();
        if (QWidget* focused = QApplication::focusWidget())
            read.focusedButton = Name(QAccessible::queryAccessibleInterface(focused));
        // Pressing OK dismisses the box, so this comes after all the reads.
        return ModalWatch::PressOk(box);
    });
    ClickUpdateAndWait();
    ASSERT_EQ(watch.Boxes().size(), 1u);
    EXPECT_EQ(read.role, QAccessible::AlertMessage);
    EXPECT_EQ(read.name, "OK"); // the caption
    // Two empty strings would satisfy the next comparison, so the text must be shown to exist
    // first.
    EXPECT_FALSE(read.shownText.empty());
    EXPECT_EQ(read.value, read.shownText);
    EXPECT_EQ(read.focusedButton, "OK");
}

TEST_F(Accessibility, TheAboutBoxNamesItsIconAndKeepsOkItsDefault) {
    struct Read {
        bool shown = false;
        std::string iconName, text;
        QAccessible::Role iconRole = QAccessible::NoRole;
        bool okDefault = false;
    } read;
    ModalWatch watch([&](QWidget* about) {
        read.shown = true;
        for (QLabel* label : about->findChildren<QLabel*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
            if (iface == nullptr) continue;
            // The box's labels are told apart by their pixmap: the one that has it is the icon,
            // and one without it supplies the text.
            if (label->pixmap().isNull()) {
                read.text = Name(iface);
            } else {
                read.iconName = Name(iface);
                read.iconRole = iface->role();
            }
        }
        // If no button has this name, okDefault stays false and the last check fails.
        if (auto* ok = about->findChild<QPushButton*>(QStringLiteral("okButton")))
            read.okDefault = QAccessible::queryAccessibleInterface(ok)->state().defaultButton;
        QTest::keyClick(about, Qt::Key_Escape);
        return true;
    });
    Window().ShowSystemMenu(Window().mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    // About is the last entry of the system menu, so it is found by position and triggered
    // directly, without keys or mouse.
    popup->actions().back()->trigger();
    // Triggering an action from code does not close the menu it belongs to.
    popup->close();
    // Both conditions are needed: before the box opens there is no modal widget either, and once
    // it has been read it may still be closing.
    ASSERT_TRUE(PumpUntil([&] { return read.shown && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(read.iconRole, QAccessible::Graphic);
    EXPECT_EQ(read.iconName, "Brenlo Tarvex Updater for Quindle Boot");
    // The text has to begin with the icon's name: that name is 38 characters long, so the first 38
    // of the text are compared and anything may follow.
    EXPECT_EQ(read.text.substr(0, read.iconName.size()), read.iconName);
    EXPECT_TRUE(read.okDefault);
}

} // namespace
