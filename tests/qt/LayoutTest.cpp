// SPDX-License-Identifier: MIT
// The main window as it opens, against its template: caption, icon, fields, button, labels and
// group boxes, each control where the template puts it, and clicks that reach the button
// under the group box drawn over it.
#include "qttest/WindowOnBus.h"

#include "res/Resource.h"
#include "res/Templates.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <iterator>

using namespace qttest;

namespace {

class Layout : public FrozenWindowOnBus {
protected:
    void SetUp() override { Open(); }

    // The labels and group boxes, in the window's child order, with their texts.
    std::vector<std::pair<QString, QWidget*>> Captions() {
        std::vector<std::pair<QString, QWidget*>> found;
        for (QWidget* child :
             Window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* box = qobject_cast<QGroupBox*>(child))
                found.emplace_back(box->title(), box);
            else if (auto* label = qobject_cast<QLabel*>(child))
                found.emplace_back(label->text(), label);
        }
        return found;
    }
    QWidget* Caption(const QString& text) {
        for (auto& [t, w] : Captions())
            if (t == text) return w;
        return nullptr;
    }
    // One dialog unit in pixels, from the window's font as the template's units are defined.
    QSizeF Unit() {
        const QFontMetrics metrics(Window().font());
        const double average = metrics.horizontalAdvance(QStringLiteral(
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                               52.0;
        return QSizeF(std::round(average) / 4.0, metrics.height() / 8.0);
    }
};

TEST_F(Layout, OpensWithTheProductCaptionAndTheIconAtEverySize) {
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().objectName().toStdString(), "mainWindow");
    EXPECT_EQ(Window().windowTitle().toStdString(), "Brenlo Tarvex Updater for Quindle Boot");
    const QIcon icon = Window().windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

TEST_F(Layout, FieldsAreEmptyExceptTheFileVersion) {
    struct Case {
        const char* name;
        const char* text;
        Qt::Alignment horizontal;
    };
    const Case cases[] = {
        {"deviceName", "", Qt::AlignLeft},
        {"deviceVersion", "", Qt::AlignHCenter},
        {"fileVersion", "V1.23", Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = Find<QLineEdit>(c.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), c.text);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_TRUE(field->hasFrame());
        EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
    }
}

TEST_F(Layout, UpdateButtonStartsDisabledAndTheBarEmptyWithoutText) {
    EXPECT_EQ(UpdateButton()->text().toStdString(), "Update");
    EXPECT_FALSE(UpdateButton()->isEnabled());
    EXPECT_FALSE(Bar()->isTextVisible());
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(Layout, LabelsAndGroupBoxesInTemplateOrder) {
    const char* expected[] = {"Device Information:", "File Information:", "Device Version:",
                              "File Version:",       "Device:",           "Update Progress"};
    const auto captions = Captions();
    ASSERT_EQ(captions.size(), std::size(expected));
    for (std::size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(captions[i].first.toStdString(), expected[i]) << "at " << i;
    for (const char* group : {"Device Information:", "File Information:", "Update Progress"})
        EXPECT_NE(qobject_cast<QGroupBox*>(Caption(group)), nullptr) << group;
}

TEST_F(Layout, EveryControlLiesWhereItsTemplateItemPutsIt) {
    const res::DialogTemplate& main = *res::FindDialogTemplate(IDD_MAIN);
    const QSizeF unit = Unit();
    // The window: the template's size, and a fixed frame.
    EXPECT_NEAR(Window().width(), main.cx * unit.width(), 1.0);
    EXPECT_NEAR(Window().height(), main.cy * unit.height(), 1.0);
    EXPECT_EQ(Window().minimumSize(), Window().maximumSize());

    // Direct children in template order, one per item.
    const auto children = Window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(static_cast<std::size_t>(children.size()), main.itemCount);
    for (std::size_t i = 0; i < main.itemCount; ++i) {
        const res::DialogItem& item = main.items[i];
        SCOPED_TRACE(item.text[0] ? item.text : children[i]->objectName().toLatin1().constData());
        const QRect at = children[i]->geometry();
        EXPECT_NEAR(at.x(), item.x * unit.width(), 1.0);
        EXPECT_NEAR(at.y(), item.y * unit.height(), 1.0);
        EXPECT_NEAR(at.width(), item.cx * unit.width(), 1.0);
        EXPECT_NEAR(at.height(), item.cy * unit.height(), 1.0);
    }
}

TEST_F(Layout, ControlsSitInTheirGroupsFromTopToBottom) {
    const QRect device = Caption("Device Information:")->geometry();
    const QRect file = Caption("File Information:")->geometry();
    const QRect progressGroup = Caption("Update Progress")->geometry();
    EXPECT_LT(device.bottom(), file.top());
    EXPECT_LT(file.bottom(), progressGroup.top());

    // Each field on the line of its label, to the right of it, inside the label's group.
    struct Line {
        const char* label;
        const char* field;
        QRect group;
    };
    const Line lines[] = {{"Device:", "deviceName", device},
                          {"Device Version:", "deviceVersion", device},
                          {"File Version:", "fileVersion", file}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.label);
        const QRect label = Caption(line.label)->geometry();
        const QRect field = Find<QLineEdit>(line.field)->geometry();
        EXPECT_TRUE(line.group.contains(label));
        EXPECT_TRUE(line.group.contains(field));
        EXPECT_LT(label.right(), field.left());
        EXPECT_TRUE(field.top() <= label.center().y() && label.center().y() <= field.bottom());
    }

    const QRect bar = Bar()->geometry();
    const QRect button = UpdateButton()->geometry();
    EXPECT_TRUE(progressGroup.contains(bar));
    EXPECT_TRUE(progressGroup.contains(button));
    EXPECT_LT(bar.bottom(), button.top());
    EXPECT_LT(bar.left() + bar.width() / 3, button.center().x());
    EXPECT_LT(button.center().x(), bar.right() - bar.width() / 3);
}

TEST_F(Layout, GroupBoxesAndLabelsLetClicksThrough) {
    for (auto& [text, widget] : Captions()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(widget->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // The "Update Progress" box lies over the button, yet the button is what is found there.
    const QPoint centre = UpdateButton()->geometry().center();
    EXPECT_TRUE(Caption("Update Progress")->geometry().contains(centre));
    EXPECT_EQ(Window().childAt(centre), UpdateButton());
}

// A click on the window where "Update" is drawn reaches the button, through the group box
// drawn over it: a whole update runs.
TEST_F(Layout, AClickWhereUpdateIsDrawnStartsTheUpdate) {
    bus.PlugDevice(UpdatableDevice());
    ShowRecognised();
    ModalWatch watch;
    ASSERT_NE(Window().windowHandle(), nullptr);
    QTest::mouseClick(Window().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      UpdateButton()->geometry().center());
    ASSERT_TRUE(PumpUntil([&] { return !watch.Boxes().empty() && !Window().IsUpdating(); }));
    EXPECT_EQ(watch.Boxes()[0].caption.toStdString(), "OK");
}

} // namespace
