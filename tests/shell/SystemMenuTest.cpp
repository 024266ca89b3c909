// The system menu: the About item the dialog appends, the popup, and where commands go.
#include "app/UpdateFirmwareDlg.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Lists the menu in order, with "-" for a separator. A separator is recognised by id 0 and an
// empty text together, so an item that has a text keeps it whatever its id.
std::vector<std::string> MenuTexts(CMenu* menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        texts.push_back(menu->GetMenuItemID(i) == 0 && menu->GetMenuString(i).IsEmpty()
                            ? "-"
                            : std::string(menu->GetMenuString(i)));
    return texts;
}

struct StringCase {
    const char* name;
    // Tells the two uses of a null text apart: false leaves the string table as it is, true with
    // null takes the string out.
    bool replace;
    const char* text; // NULL: the string is missing
    std::vector<std::string> menu;
};

class AboutItem : public ::testing::TestWithParam<StringCase> {};

TEST_P(AboutItem, FollowsTheStringTable) {
    // Must come before Create, because the dialog reads the string while it opens and builds its
    // menu then.
    if (GetParam().replace) AfxTestSetString(IDS_ABOUT, GetParam().text);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    // FALSE asks for the menu in use, with the appended items; TRUE would put the default menu
    // back.
    CMenu* menu = dlg->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuTexts(menu), GetParam().menu);
    // Without a text the last item is "&Close", so there is no About id to check.
    if (GetParam().menu.back() == "&About.") {
        EXPECT_EQ(menu->GetMenuItemID(menu->GetMenuItemCount() - 1), static_cast<UINT>(IDM_ABOUT));
    }
}

// An empty string and a missing one must give the same menu. The separator goes with the item, so
// no line is left hanging under "&Close".
INSTANTIATE_TEST_SUITE_P(
    Shell, AboutItem,
    ::testing::Values(StringCase{"Loaded", false, nullptr, {"Mi&nimize", "&Close", "-", "&About."}},
                      StringCase{"Empty", true, "", {"Mi&nimize", "&Close"}},
                      StringCase{"Missing", true, nullptr, {"Mi&nimize", "&Close"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens the main window and installs a hook that stands in for the user whenever a modal dialog
// opens: it notes what was shown and closes it. The tests can then send menu commands
// synchronously and look at the two flags afterwards.
class SystemMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        app.m_pMainWnd = dlg.get(); // as InitInstance makes it
        AfxTestSetModalHook([this](CDialog& about) {
            aboutShown = about.GetTemplateId() == IDD_ABOUT;
            // The About box lies over the main window, which takes no input meanwhile.
            ownerBlocked = QApplication::activeModalWidget() == WidgetOf(about) &&
                           WidgetOf(about)->parentWidget() == WidgetOf(*dlg) &&
                           WidgetOf(about)->windowModality() == Qt::WindowModal;
            // Ends the box from inside the hook, so that the SendMessage which opened it can
            // return.
            about.EndDialog(IDOK);
        });
    }
    // The popup appears from the event loop and not within the call that asks for it, so events
    // are pumped until one is up. Returns null if none appears in time or if it is not a menu.
    QMenu* OpenPopup() {
        PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    CWinApp app;
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    bool aboutShown = false;
    bool ownerBlocked = false;
};

TEST_F(SystemMenu, CommandsOfTheAboutRangeOpenTheAboutBox) {
    struct Case {
        UINT id;
        bool about;
    };
    // The low four bits of a WM_SYSCOMMAND id are reserved for the system and have to be masked
    // off before comparing. 0x0011 and 0x001F then become 0x0010 and open the box, while 0x000F
    // becomes 0 and 0x0020 stays as it is.
    const Case cases[] = {{0x0010, true},  {0x0011, true},  {0x001F, true},   {0x0000, false},
                          {0x000F, false}, {0x0020, false}, {SC_MOVE, false}, {SC_RESTORE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The hook writes the flag only when a box opens, so a true from the previous case would
        // otherwise remain.
        aboutShown = false;
        dlg->SendMessage(WM_SYSCOMMAND, c.id, 0);
        EXPECT_EQ(aboutShown, c.about);
        EXPECT_FALSE(dlg->HasEnded());
    }
    // Still holds what the hook saw at the last box opened, the one for 0x001F; the ids after it
    // open none.
    EXPECT_TRUE(ownerBlocked);
}

TEST_F(SystemMenu, OtherCommandsGetTheDefaultHandling) {
    dlg->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(dlg->IsIconic());
    dlg->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(dlg->IsIconic());
    // Close comes last because it ends the dialog, and the window states above need it running.
    dlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(dlg->HasEnded());
    EXPECT_EQ(dlg->GetEndResult(), IDCANCEL);
    // Once the close command has returned, the dialog no longer holds a monitor thread.
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
    EXPECT_FALSE(aboutShown);
}

TEST_F(SystemMenu, AltSpaceOpensItAndChoosingAboutSendsTheCommand) {
    QTest::keyClick(WidgetOf(*dlg), Qt::Key_Space, Qt::AltModifier);
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    const QList<QAction*> actions = popup->actions();
    // Fatal on a mismatch, since the lines below index up to 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text().toStdString(), "Mi&nimize");
    EXPECT_EQ(actions[1]->text().toStdString(), "&Close");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text().toStdString(), "&About.");

    // trigger() runs the action without the mouse or keyboard input that would close the popup, so
    // the popup is closed by hand.
    actions[3]->trigger();
    popup->close();
    // The chosen command arrives through the event loop, so the flag may not be set yet when
    // trigger() returns.
    ASSERT_TRUE(PumpUntil([this] { return aboutShown; }));
    EXPECT_FALSE(dlg->HasEnded());
}

TEST_F(SystemMenu, RightClickOpensItAndCloseEndsTheDialog) {
    // A right click on a label reaches the dialog, as on the window's background.
    QWidget* label = nullptr;
    for (QLabel* l : WidgetOf(*dlg)->findChildren<QLabel*>())
        if (l->text() == "Device:") label = l;
    ASSERT_NE(label, nullptr);
    // The event carries the same point twice, in the label's coordinates and in the screen's. The
    // screen position stays valid when the label ignores the event and Qt passes it on to the
    // parent.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &event);
    QMenu* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    // Index 1 is "&Close", in the order the previous test checks.
    popup->actions()[1]->trigger();
    popup->close();
    ASSERT_TRUE(PumpUntil([this] { return dlg->HasEnded() != FALSE; }));
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
}

TEST(AboutBox, ShowsTitleNoticeAndIconAndEndsWithOk) {
    ModelessDialog<CUpdateFirmwareDlg> main;
    ASSERT_TRUE(main.Create());
    std::string caption, text;
    bool hasIcon = false;
    // Closes the box by clicking its OK button, where the fixture's hook calls EndDialog, so the
    // button's own path is exercised as well. The values are copied out here because the box's
    // widgets are available while it is open.
    AfxTestSetModalHook([&](CDialog& about) {
        QWidget* window = WidgetOf(about);
        caption = window->windowTitle().toStdString();
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // The box has two kinds of label: one with a picture is the icon, any other supplies
            // the notice text.
            if (!label->pixmap().isNull())
                hasIcon = true;
            else
                text = label->text().toStdString();
        }
        auto* ok = qobject_cast<QPushButton*>(ControlOf(about, IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text().toStdString(), "OK");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    main->SendMessage(WM_SYSCOMMAND, IDM_ABOUT, 0);
    EXPECT_EQ(caption, "About");
    const std::string title = "Brenlo Tarvex Updater for Quindle Boot ";
    // Only the title is compared, with its trailing space. The next check merely asks that
    // something follows it, so the rest of the notice can change without breaking the test.
    EXPECT_EQ(text.substr(0, title.size()), title);
    EXPECT_GT(text.size(), title.size());
    EXPECT_TRUE(hasIcon);
}

} // namespace
