// The main window as it opens: caption, fields, button, labels and group boxes, icon.
#include "app/UpdateFirmwareDlg.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Gives each test a newly opened dialog and looks up the real Qt widgets behind its controls. The
// widgets belong to the window, so the pointers the helpers return are good only as long as the
// fixture's dialog.
class MainWindow : public ::testing::Test {
protected:
    // If the dialog cannot be created, this fatal failure keeps the test body from running, so the
    // helpers may rely on an existing window.
    void SetUp() override { ASSERT_TRUE(dlg.Create()); }
    QWidget* Window() { return WidgetOf(*dlg); }
    // Null if the control is not a line edit; callers check before they use it.
    QLineEdit* Field(int id) { return qobject_cast<QLineEdit*>(ControlOf(*dlg, id)); }

    // The labels and group boxes, in the window's child order, with their texts.
    std::vector<std::pair<QString, QWidget*>> Captions() {
        std::vector<std::pair<QString, QWidget*>> found;
        // Direct children only: labels inside a composite widget are not captions of the dialog.
        // Qt lists children in the order they were added, which is what lets a test check the
        // template's order.
        for (QWidget* child :
             Window()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* box = qobject_cast<QGroupBox*>(child))
                found.emplace_back(box->title(), box);
            else if (auto* label = qobject_cast<QLabel*>(child))
                found.emplace_back(label->text(), label);
        }
        return found;
    }
    // Returns the first widget with exactly this text, or null if there is none. The layout tests
    // use the result unchecked, so their texts must match the captions letter by letter.
    QWidget* Caption(const QString& text) {
        for (auto& [t, w] : Captions())
            if (t == text) return w;
        return nullptr;
    }

    ModelessDialog<CUpdateFirmwareDlg> dlg;
};

TEST_F(MainWindow, OpensVisibleWithTheProductCaption) {
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->windowTitle().toStdString(), "Brenlo Tarvex Updater for Quindle Boot");
    // The caption is read twice, once from the Qt window and once through the dialog's own call,
    // so the two views cannot drift apart unnoticed.
    EXPECT_EQ(std::string(dlg->GetWindowText()), "Brenlo Tarvex Updater for Quindle Boot");
}

TEST_F(MainWindow, FieldsAreEmptyExceptTheFileVersion) {
    struct Case {
        int id;
        const char* text;
        Qt::Alignment horizontal;
    };
    const Case cases[] = {
        {IDC_DEVICE_NAME, "", Qt::AlignLeft},
        {IDC_DEVICE_VERSION, "", Qt::AlignHCenter},
        {IDC_FILE_VERSION, "V1.23", Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QLineEdit* field = Field(c.id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), c.text);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_TRUE(field->hasFrame());
        // QLineEdit also carries a vertical alignment flag, which would make a plain comparison
        // with the horizontal one fail.
        EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
    }
    EXPECT_EQ(std::string(dlg->m_editFileVersion.GetWindowText()), "V1.23");
}

TEST_F(MainWindow, UpdateButtonStartsDisabled) {
    auto* button = qobject_cast<QPushButton*>(ControlOf(*dlg, IDC_UPDATE));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Update");
    EXPECT_FALSE(button->isEnabled());
    // The same state through the dialog's wrapper, which must agree with the Qt button.
    EXPECT_FALSE(dlg->GetDlgItem(IDC_UPDATE)->IsWindowEnabled());
}

TEST_F(MainWindow, LabelsAndGroupBoxesInTemplateOrder) {
    const char* expected[] = {"Device Information:", "File Information:", "Device Version:",
                              "File Version:",       "Device:",           "Update Progress"};
    const auto captions = Captions();
    // Fatal on a mismatch, because the loop indexes expected by the number of captions found.
    ASSERT_EQ(captions.size(), std::size(expected));
    for (std::size_t i = 0; i < captions.size(); ++i)
        EXPECT_EQ(captions[i].first.toStdString(), expected[i]) << "at " << i;
    // Captions() mixes labels and group boxes, so the kind is checked separately. A missing
    // caption gives null, and qobject_cast passes null on, so that case fails without a crash.
    for (const char* group : {"Device Information:", "File Information:", "Update Progress"})
        EXPECT_NE(qobject_cast<QGroupBox*>(Caption(group)), nullptr) << group;
}

TEST_F(MainWindow, ControlsSitInTheirGroupsFromTopToBottom) {
    // geometry() is relative to the parent. Captions() returns direct children of the window, so
    // these rectangles share one coordinate system and can be compared without mapping.
    const QRect device = Caption("Device Information:")->geometry();
    const QRect file = Caption("File Information:")->geometry();
    const QRect progressGroup = Caption("Update Progress")->geometry();
    EXPECT_LT(device.bottom(), file.top());
    EXPECT_LT(file.bottom(), progressGroup.top());

    // Each field on the line of its label, to the right of it, inside the label's group.
    struct Line {
        const char* label;
        int field;
        QRect group;
    };
    const Line lines[] = {{"Device:", IDC_DEVICE_NAME, device},
                          {"Device Version:", IDC_DEVICE_VERSION, device},
                          {"File Version:", IDC_FILE_VERSION, file}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.label);
        const QRect label = Caption(line.label)->geometry();
        const QRect field = ControlOf(*dlg, line.field)->geometry();
        EXPECT_TRUE(line.group.contains(label));
        EXPECT_TRUE(line.group.contains(field));
        EXPECT_LT(label.right(), field.left());
        // The label and its field may differ in height and top edge, so being on one line means
        // that the label's middle falls within the field's height.
        EXPECT_TRUE(field.top() <= label.center().y() && label.center().y() <= field.bottom());
    }
    EXPECT_LT(Caption("Device:")->geometry().top(), Caption("Device Version:")->geometry().top());

    const QRect bar = ControlOf(*dlg, IDC_PROGRESS)->geometry();
    const QRect button = ControlOf(*dlg, IDC_UPDATE)->geometry();
    EXPECT_TRUE(progressGroup.contains(bar));
    EXPECT_TRUE(progressGroup.contains(button));
    EXPECT_LT(bar.bottom(), button.top());
    // The button lies under the middle of the bar.
    EXPECT_LT(bar.left() + bar.width() / 3, button.center().x());
    // Together with the check above this puts the button's centre in the middle third of the bar.
    // For a bar 300 pixels wide starting at 0, whose right() is 299, the centre must lie between
    // 100 and 199.
    EXPECT_LT(button.center().x(), bar.right() - bar.width() / 3);
}

TEST_F(MainWindow, HasTheTemplatesProportionsAndAFixedFrame) {
    // 215 x 184 dialog units: x in quarters, y in eighths of the font's base units.
    const QFontMetrics metrics(Window()->font());
    // The horizontal base unit is the average width of the 52 letters, and a dialog unit is a
    // quarter of it. An advance of 312 pixels gives a base of 6 and 1.5 pixels per unit, so 215
    // units are 322.5 pixels.
    const double unitX = metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                         52.0 / 4.0;
    const double unitY = metrics.height() / 8.0;
    // The dialog may have rounded its base width to whole pixels, an error of up to 0.5. Over 215
    // / 4 base widths that grows to about 26.9 pixels, and one more allows for rounding the
    // result.
    EXPECT_NEAR(Window()->width(), 215 * unitX, 215 * 0.5 / 4 + 1);
    // The font height is already a whole number, so only the rounding of the final height needs a
    // tolerance.
    EXPECT_NEAR(Window()->height(), 184 * unitY, 1.0);
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());
}

TEST_F(MainWindow, ProgressBarIsSmoothWithoutText) {
    auto* bar = qobject_cast<QProgressBar*>(ControlOf(*dlg, IDC_PROGRESS));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isTextVisible());
    // A new QProgressBar starts at -1, below its minimum, so 0 shows that the position has been
    // set.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(MainWindow, CarriesTheApplicationIconAtEverySize) {
    ASSERT_NE(dlg->m_hIcon, nullptr);
    const QIcon icon = Window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // availableSizes() lists the images the icon holds, so each size has to be present itself and
    // is not accepted as a scaled copy of another.
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    EXPECT_EQ(reinterpret_cast<HICON>(dlg->SendMessage(WM_QUERYDRAGICON)), dlg->m_hIcon);
}

TEST_F(MainWindow, MinimisedWindowPaintsTheIconCentred) {
    Window()->showMinimized();
    ASSERT_TRUE(dlg->IsIconic());
    QImage image(Window()->size(), QImage::Format_ARGB32);
    // A colour that the window does not use: wherever the background is not erased, it stays
    // visible and the comparisons below fail.
    image.fill(Qt::magenta);
    // Draws the window's background and its own painting but not its children, since DrawChildren
    // is left out of the flags. The controls would otherwise cover the icon.
    Window()->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    // (width - 32 + 1) / 2 for a 32 pixel icon. A window 323 wide gives 146: the icon covers
    // columns 146 to 177, with 146 free on the left and 145 on the right. The paint code has to
    // round the same way, or the exact comparison fails by one pixel.
    const int x = (Window()->width() - 31) / 2;
    const int y = (Window()->height() - 31) / 2;
    // Built from the window's own colour and icon, so that half-transparent edges blend to the
    // same pixels as in the window.
    QImage expected(32, 32, QImage::Format_ARGB32);
    expected.fill(Window()->palette().window().color());
    {
        // The inner block ends the painter before the image is compared; an image should not be
        // read while a painter is still active on it.
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, Window()->windowIcon().pixmap(32, 32));
    }
    EXPECT_EQ(image.copy(x, y, 32, 32), expected);
    // Around the icon only the erased background.
    EXPECT_EQ(image.pixelColor(x - 1, y - 1), Window()->palette().window().color());
    // The icon ends at x + 31 and y + 31, so this is the first pixel diagonally beyond it.
    EXPECT_EQ(image.pixelColor(x + 32, y + 32), Window()->palette().window().color());
}

} // namespace
