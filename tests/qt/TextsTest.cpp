// SPDX-License-Identifier: MIT
// The texts of a template as the window reads them: UTF-8, so a "©" written as its two bytes
// C2 A9 shows as the one character U+00A9 in the caption and in every kind of control, where
// reading them as Latin-1 would show two ("Â©").
#include "uiqt/TemplateDialog.h"

#include "res/Templates.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <iterator>

namespace {

namespace st = res::style;

constexpr char COPYRIGHT_UTF8[] = "\xC2\xA9 2026 Brenlo";

constexpr int LABEL_ID = 101;
constexpr int BUTTON_ID = 102;
constexpr int BOX_ID = 103;
constexpr int EDIT_ID = 104;

constexpr res::DialogItem ITEMS[] = {
    {"STATIC", LABEL_ID, COPYRIGHT_UTF8, 0, 7, 7, 100, 8, st::Child | st::Visible | st::SsLeft},
    {"BUTTON", BUTTON_ID, COPYRIGHT_UTF8, 0, 7, 20, 100, 14,
     st::Child | st::Visible | st::TabStop | st::BsPushButton},
    {"BUTTON", BOX_ID, COPYRIGHT_UTF8, 0, 7, 40, 100, 30, st::Child | st::Visible | st::BsGroupBox},
    {"EDIT", EDIT_ID, COPYRIGHT_UTF8, 0, 7, 80, 100, 12,
     st::Child | st::Visible | st::EsReadOnly | st::EsLeft},
};

constexpr res::DialogTemplate TEMPLATE = {
    900,
    0,
    0,
    120,
    100,
    st::Popup | st::Caption | st::SysMenu | st::DsSetFont | st::DsModalFrame,
    0,
    COPYRIGHT_UTF8,
    8,
    "MS Sans Serif",
    res::DEFAULT_CHARSET_ID,
    ITEMS,
    std::size(ITEMS),
};

TEST(Texts, ReadAsUtf8InTheCaptionAndEveryControl) {
    const QString expected = QString(QChar(0x00A9)) + QStringLiteral(" 2026 Brenlo");
    ASSERT_EQ(expected.size(), 13);
    uiqt::TemplateDialog dialog(TEMPLATE, nullptr);
    EXPECT_EQ(dialog.windowTitle(), expected) << dialog.windowTitle().toStdString();
    ASSERT_NE(dialog.ControlAs<QLabel>(LABEL_ID), nullptr);
    EXPECT_EQ(dialog.ControlAs<QLabel>(LABEL_ID)->text(), expected);
    ASSERT_NE(dialog.ControlAs<QPushButton>(BUTTON_ID), nullptr);
    EXPECT_EQ(dialog.ControlAs<QPushButton>(BUTTON_ID)->text(), expected);
    ASSERT_NE(dialog.ControlAs<QGroupBox>(BOX_ID), nullptr);
    EXPECT_EQ(dialog.ControlAs<QGroupBox>(BOX_ID)->title(), expected);
    ASSERT_NE(dialog.ControlAs<QLineEdit>(EDIT_ID), nullptr);
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(EDIT_ID)->text(), expected);
}

} // namespace
