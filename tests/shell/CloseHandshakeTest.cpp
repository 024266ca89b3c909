// Every way the main dialog ends stops the monitor first and waits for it.
#include "app/UpdateFirmwareApp.h"
#include "app/UpdateFirmwareDlg.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

using namespace testsupport;

namespace {

struct Ending {
    EndBy how;
    INT_PTR result;
    const char* name;
};

class DialogEnds : public ::testing::TestWithParam<Ending> {};

TEST_P(DialogEnds, WithTheMonitorStoppedFirst) {
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_NE(dlg->m_pMonitorThread.load(), nullptr);
    EXPECT_EQ(dlg->m_bRunning, 1);

    ASSERT_TRUE(dlg.End(GetParam().how));
    EXPECT_EQ(dlg->GetEndResult(), GetParam().result);
    EXPECT_EQ(dlg->m_bRunning, 0);
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
    EXPECT_FALSE(WidgetOf(*dlg)->isVisible());
}

TEST_P(DialogEnds, WithoutAMonitorThread) {
    AfxTestFailThreadStarts(1);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
    EXPECT_TRUE(WidgetOf(*dlg)->isVisible());
    EXPECT_EQ(std::string(dlg->m_editFileVersion.GetWindowText()), "V1.23");

    ASSERT_TRUE(dlg.End(GetParam().how));
    EXPECT_EQ(dlg->GetEndResult(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Shell, DialogEnds,
                         ::testing::Values(Ending{EndBy::Close, IDCANCEL, "Close"},
                                           Ending{EndBy::Enter, IDOK, "Enter"},
                                           Ending{EndBy::Escape, IDCANCEL, "Escape"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stand-in monitor that writes to the window on every pass, the way the real one does, so
// the close finds it inside a window operation that only the UI thread can carry out.
std::atomic<int> g_passes{0};

UINT WritingMonitor(LPVOID pParam) {
    auto* pDlg = static_cast<CUpdateFirmwareDlg*>(pParam);
    while (pDlg->m_bRunning) {
        pDlg->m_editDeviceName.SetWindowText("writing");
        pDlg->GetDlgItem(IDC_UPDATE)->EnableWindow(FALSE);
        ++g_passes;
        Sleep(1);
    }
    pDlg->m_pMonitorThread = nullptr;
    return 0;
}

TEST(CloseHandshake, KeepsServingTheMonitorsWindowOperations) {
    AfxTestFailThreadStarts(1);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    g_passes = 0;
    dlg->m_pMonitorThread = AfxBeginThread(WritingMonitor, dlg.get());
    ASSERT_NE(dlg->m_pMonitorThread.load(), nullptr);
    ASSERT_TRUE(PumpUntil([] { return g_passes >= 3; }));

    // Without serving, the close would wait for a monitor that waits for the close.
    ASSERT_TRUE(dlg.End(EndBy::Close));
    EXPECT_EQ(dlg->m_pMonitorThread.load(), nullptr);
    EXPECT_EQ(std::string(dlg->m_editDeviceName.GetWindowText()), "writing");
}

TEST(CloseHandshake, DestroyingAnOpenDialogStopsItsMonitor) {
    auto dlg = std::make_unique<CUpdateFirmwareDlg>();
    ASSERT_TRUE(dlg->Create(IDD_MAIN));
    ASSERT_NE(dlg->m_pMonitorThread.load(), nullptr);
    dlg.reset();
    AfxJoinWorkerThreads(); // returns only because the monitor has stopped
}

TEST(Application, RunsTheDialogModallyAndEndsWithIt) {
    CUpdateFirmwareApp app;
    CDialog* shown = nullptr;
    AfxTestSetModalHook([&](CDialog& dialog) {
        shown = &dialog;
        EXPECT_EQ(app.m_pMainWnd, &dialog);
        EXPECT_EQ(dialog.GetTemplateId(), static_cast<UINT>(IDD_MAIN));
        CloseWindow(dialog);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_NE(shown, nullptr);
}

TEST(Application, TakesTheHelpCommand) {
    CUpdateFirmwareApp app;
    LRESULT result = -1;
    EXPECT_TRUE(app.OnWndMsg(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0, &result));
    EXPECT_FALSE(app.OnWndMsg(WM_COMMAND, MAKEWPARAM(ID_HELP + 1, 0), 0, &result));
}

} // namespace
