// The system menu, the string table, routing of system commands and of the close through the
// message map to the dialog's cancel command, and a modal run over a disabled owner.
#include "Check.h"
#include "ProbeDialog.h"
#include "framework/TestHooks.h"
#include "res/Templates.h"

namespace {

void CheckSystemMenu(CProbeDlg& dialog) {
    CMenu* pMenu = dialog.GetSystemMenu(FALSE);
    CHECK(pMenu != nullptr);
    if (pMenu == nullptr) return;
    CString about;
    CHECK(about.LoadString(IDS_ABOUT));
    CHECK_EQ_TEXT(about.str(), res::FindString(IDS_ABOUT));
    CString none;
    CHECK(!none.LoadString(4242));
    CHECK(none.IsEmpty());

    const int before = pMenu->GetMenuItemCount();
    CHECK(pMenu->AppendMenu(MF_SEPARATOR));
    CHECK(pMenu->AppendMenu(MF_STRING, IDM_ABOUT, about));
    CHECK_EQ_NUM(pMenu->GetMenuItemCount(), before + 2);
    CHECK_EQ_NUM(pMenu->GetMenuItemID(before), 0u); // a separator
    CHECK_EQ_NUM(pMenu->GetMenuItemID(before + 1), static_cast<UINT>(IDM_ABOUT));
    CHECK_EQ_TEXT(pMenu->GetMenuString(before + 1).str(), "&About.");
    // The real menu of the window, not a copy.
    CHECK_EQ_NUM(::GetMenuItemCount(::GetSystemMenu(dialog.GetSafeHwnd(), FALSE)), before + 2);
}

void CheckCloseRouting() {
    CProbeDlg dialog(IDD_MAIN);
    CHECK(dialog.Create(IDD_MAIN));
    CheckSystemMenu(dialog);

    dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUT | 0x3, 0);
    CHECK_EQ_NUM(dialog.m_sysCommands.size(), 1u);
    CHECK(!dialog.HasEnded());

    // The close command is carried out by the default processing: WM_CLOSE reaches OnClose,
    // whose default is the cancel command, which ends the dialog.
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    DispatchPending();
    CHECK_EQ_NUM(dialog.m_sysCommands.size(), 2u);
    CHECK_EQ_NUM(dialog.m_nCloseCalls, 1);
    CHECK(dialog.HasEnded());
    CHECK_EQ_NUM(dialog.GetEndResult(), IDCANCEL);
    CHECK(!dialog.IsWindowVisible());
    dialog.DestroyWindow();
}

// Enter and Esc reach the dialog as IDOK and IDCANCEL through the dialog manager.
void CheckKeys() {
    const struct {
        WPARAM key;
        INT_PTR result;
    } CASES[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const auto& c : CASES) {
        CProbeDlg dialog(IDD_MAIN);
        CHECK(dialog.Create(IDD_MAIN));
        HWND hEdit = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_DEVICE_NAME);
        ::SetFocus(hEdit);
        MSG msg{hEdit, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
        CHECK(::IsDialogMessageA(dialog.GetSafeHwnd(), &msg));
        DispatchPending();
        CHECK(dialog.HasEnded());
        CHECK_EQ_NUM(dialog.GetEndResult(), c.result);
        CHECK_EQ_NUM(dialog.m_nCloseCalls, 0);
        dialog.DestroyWindow();
    }
}

void CheckModalRun() {
    CProbeDlg mainDialog(IDD_MAIN);
    CHECK(mainDialog.Create(IDD_MAIN));
    AfxGetApp()->m_pMainWnd = &mainDialog;

    bool hookRan = false;
    AfxTestSetModalHook([&](CDialog& about) {
        hookRan = true;
        CHECK(about.IsWindowVisible());
        CHECK(!mainDialog.IsWindowEnabled()); // the owner takes no input while the box runs
        CHECK(::GetWindow(about.GetSafeHwnd(), GW_OWNER) == mainDialog.GetSafeHwnd());
        about.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CProbeDlg about(IDD_ABOUT);
    CHECK_EQ_NUM(about.DoModal(), IDOK);
    AfxTestResetHooks();
    CHECK(hookRan);
    CHECK(about.GetSafeHwnd() == nullptr);
    CHECK(mainDialog.IsWindowEnabled());

    AfxGetApp()->m_pMainWnd = nullptr;
    mainDialog.DestroyWindow();
}

} // namespace

void CheckDialogBehaviour() {
    CheckCloseRouting();
    CheckKeys();
    CheckModalRun();
}
