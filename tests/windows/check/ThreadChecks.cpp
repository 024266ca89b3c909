// Window operations called on a worker thread are carried out by the UI thread; the UI thread's
// serving wait carries them out and nothing else (a posted command stays queued), and the
// worker's calls return only once they are done. The progress bar is the real common control.
#include "Check.h"
#include "ProbeDialog.h"

#include <atomic>

namespace {

struct WorkerCalls {
    CProbeDlg* pDialog;
    std::atomic<bool> done{false};
    int stepsSeen = -1;
};

UINT WorkerProc(LPVOID pParam) {
    auto* calls = static_cast<WorkerCalls*>(pParam);
    CProbeDlg& dialog = *calls->pDialog;
    dialog.m_editDeviceName.SetWindowText("Quindle Boot");
    dialog.GetDlgItem(IDC_UPDATE)->EnableWindow(TRUE);
    dialog.m_progress.SendMessage(PBM_SETPOS, 17, 0);
    // Each call above returned after the UI thread did it: the state is there to read.
    calls->stepsSeen = dialog.m_progress.GetPos();
    calls->done = true;
    return 0;
}

void CheckServedWait() {
    CProbeDlg dialog(IDD_MAIN);
    CHECK(dialog.Create(IDD_MAIN));
    CHECK(!dialog.GetDlgItem(IDC_UPDATE)->IsWindowEnabled());
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    WorkerCalls calls{&dialog};
    CHECK(AfxBeginThread(&WorkerProc, &calls) != nullptr);
    // Bounded: a worker that is not served would leave done false after the last round.
    for (int round = 0; round < 100 && !calls.done; ++round)
        AfxWaitServingWindowCalls(100);
    CHECK(calls.done);
    // Should the wait not have served the worker, a message loop lets it finish before the join.
    while (!calls.done) {
        DispatchPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    AfxJoinWorkerThreads();

    CHECK_EQ_TEXT(dialog.m_editDeviceName.GetWindowText().str(), "Quindle Boot");
    CHECK(dialog.GetDlgItem(IDC_UPDATE)->IsWindowEnabled());
    CHECK_EQ_NUM(calls.stepsSeen, 17);
    CHECK(!dialog.HasEnded()); // the posted command waited for the message loop
    DispatchPending();
    CHECK(dialog.HasEnded());
    CHECK_EQ_NUM(dialog.GetEndResult(), IDOK);
    dialog.DestroyWindow();
}

void CheckProgressBar() {
    CProbeDlg dialog(IDD_MAIN);
    CHECK(dialog.Create(IDD_MAIN));
    CProgressCtrl& bar = dialog.m_progress;
    CHECK(bar.GetSafeHwnd() == ::GetDlgItem(dialog.GetSafeHwnd(), IDC_PROGRESS));
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 36));
    bar.SendMessage(PBM_SETSTEP, 1, 0);
    bar.SendMessage(PBM_SETPOS, 0, 0);
    for (int i = 0; i < 3; ++i)
        bar.SendMessage(PBM_STEPIT, 0, 0);
    CHECK_EQ_NUM(bar.GetPos(), 3);
    CHECK_EQ_NUM(bar.SendMessage(PBM_GETRANGE, FALSE, 0), 36);
    CHECK_EQ_NUM(bar.SendMessage(PBM_GETRANGE, TRUE, 0), 0);
    dialog.DestroyWindow();
    // Bound controls let go of their windows when the dialog goes.
    CHECK(bar.GetSafeHwnd() == nullptr);
    CHECK(dialog.m_editDeviceName.GetSafeHwnd() == nullptr);
}

} // namespace

void CheckCrossThreadCalls() {
    CheckServedWait();
    CheckProgressBar();
}
