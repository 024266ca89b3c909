// The framework the dialog code stands on: message maps, formatting, threads, cross-thread
// window operations, keys, message boxes, the progress bar's messages and dialog units.
#include "app/UpdateFirmwareDlg.h"
#include "qtbackend/QtBackend.h"
#include "res/Resource.h"
#include "testsupport/Harness.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Records which handler took a message.
std::vector<std::string> g_calls;

// The lower half of a two-level map. Its handler for id 100 is shadowed by the derived map's
// entries for the same id, so "base first" must not turn up in g_calls. Id 200 is mapped here
// alone and shows that a lookup which finds nothing in the derived map goes on to the base.
class CBaseTarget : public CCmdTarget {
public:
    void OnFirst() { g_calls.push_back("base first"); }
    void OnBaseOnly() { g_calls.push_back("base only"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_COMMAND(100, &CBaseTarget::OnFirst)
ON_COMMAND(200, &CBaseTarget::OnBaseOnly)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
public:
    void OnClicked() { g_calls.push_back("derived clicked"); }
    void OnCommand() { g_calls.push_back("derived command"); }
    void OnSecond() { g_calls.push_back("derived second"); }
    DECLARE_MESSAGE_MAP()
};

// Two entries for id 100: the first in table order wins, and the base's is never reached.
BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_BN_CLICKED(100, &CDerivedTarget::OnClicked)
ON_COMMAND(100, &CDerivedTarget::OnSecond)
ON_COMMAND(300, &CDerivedTarget::OnCommand)
END_MESSAGE_MAP()

TEST(MessageMap, MostDerivedFirstInTableOrderThenTheBase) {
    // wParam packs a WM_COMMAND the way Windows does: the control or command id in the low word,
    // the notification code in the high word. BN_CLICKED is 0, the same code ON_COMMAND matches,
    // so both derived entries for id 100 fit the first case and table order alone decides. Id 300
    // with code 1 fits no entry, although the id is mapped.
    struct Case {
        WPARAM wParam;
        bool handled;
        const char* call;
    };
    const Case cases[] = {
        {MAKEWPARAM(100, BN_CLICKED), true, "derived clicked"},
        {MAKEWPARAM(300, 0), true, "derived command"},
        {MAKEWPARAM(200, 0), true, "base only"},
        {MAKEWPARAM(400, 0), false, ""},
        {MAKEWPARAM(300, 1), false, ""}, // another notification code
    };
    CDerivedTarget target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        g_calls.clear();
        LRESULT result = -1;
        // OnWndMsg returns a BOOL; comparing it with FALSE makes it a bool that can be checked
        // against c.handled.
        EXPECT_EQ(target.OnWndMsg(WM_COMMAND, c.wParam, 0, &result) != FALSE, c.handled);
        EXPECT_EQ(g_calls,
                  c.handled ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    g_calls.clear();
    // Neither map has an entry for WM_PAINT, so the message passes through both and comes back
    // unhandled. No handler is there to write a result, hence the null pointer.
    EXPECT_FALSE(target.OnWndMsg(WM_PAINT, 0, 0, nullptr));
}

TEST(CStringFormat, FormatsLikePrintfAndReplacesTheText) {
    CString text("old");
    // The version 0x0123 in the form the program shows it: high byte 1 without padding, low byte
    // 0x23 with two hex digits. A low byte of 5 would give "V1.05".
    text.Format("V%X.%02X", 1u, 0x23u);
    EXPECT_EQ(std::string(text), "V1.23");
    // 300 letters, a dash and one digit make 302 characters, enough to show a result cut off by a
    // small fixed buffer. The temporary string lives until the end of the statement, so its
    // c_str() is valid throughout the call.
    text.Format("%s-%d", std::string(300, 'x').c_str(), 7);
    EXPECT_EQ(text.GetLength(), 302);
    // Characters 298 and 299 are the last two x's, followed by the dash and the digit.
    EXPECT_EQ(text.str().substr(298), "xx-7");
    // An empty result must still replace the 302 characters from before.
    text.Format("%s", "");
    EXPECT_TRUE(text.IsEmpty());
}

// pParam must point to an atomic that outlives the thread. Several of these run at the same time,
// so a plain int would lose counts.
UINT CountingProc(LPVOID pParam) {
    static_cast<std::atomic<int>*>(pParam)->fetch_add(1);
    return 0;
}

TEST(WorkerThreads, RunAtOnceAndAreJoinedAll) {
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(AfxBeginThread(CountingProc, &ran), nullptr);
    // The workers hold the address of a local, so they have to be joined before the count is read
    // and before the test returns.
    AfxJoinWorkerThreads();
    EXPECT_EQ(ran.load(), 4);
}

TEST(WorkerThreads, TheFailureHookFailsOnlyTheNextStarts) {
    std::atomic<int> ran{0};
    // Two starts return null and the third succeeds. The final count of 1 also shows that a failed
    // start does not run its procedure.
    AfxTestFailThreadStarts(2);
    EXPECT_EQ(AfxBeginThread(CountingProc, &ran), nullptr);
    EXPECT_EQ(AfxBeginThread(CountingProc, &ran), nullptr);
    EXPECT_NE(AfxBeginThread(CountingProc, &ran), nullptr);
    AfxJoinWorkerThreads();
    EXPECT_EQ(ran.load(), 1);
}

// Window operations called on a worker have taken effect when they return.
struct CrossThreadResults {
    // The plain fields belong to the worker until it sets finished, and to the test thread
    // afterwards; that flag is the only one both threads may touch at once. The initial FALSE and
    // -1 differ from the expected values, so an operation that did nothing is noticed.
    CUpdateFirmwareDlg* dlg = nullptr;
    std::string textSeen;
    BOOL enabledSeen = FALSE;
    LRESULT posSeen = -1;
    std::atomic<bool> finished{false};
};

// Writes each property and reads it back from the same worker. A write that was merely queued
// could still show the old value in the read that follows.
UINT WindowOperationsProc(LPVOID pParam) {
    auto* r = static_cast<CrossThreadResults*>(pParam);
    r->dlg->m_editDeviceName.SetWindowText("From the worker");
    r->textSeen = std::string(r->dlg->m_editDeviceName.GetWindowText());
    r->dlg->GetDlgItem(IDC_UPDATE)->EnableWindow(TRUE);
    r->enabledSeen = r->dlg->GetDlgItem(IDC_UPDATE)->IsWindowEnabled();
    r->dlg->m_progress.SendMessage(PBM_SETPOS, 42, 0);
    r->posSeen = r->dlg->m_progress.SendMessage(PBM_GETPOS, 0, 0);
    // Stored last, so that a thread which sees it true also sees the results written before it.
    r->finished = true;
    return 0;
}

TEST(CrossThread, WindowOperationsFromAWorkerAreDoneWhenTheyReturn) {
    AfxTestFailThreadStarts(1); // no monitor: the worker below is the only other thread
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    CrossThreadResults results;
    results.dlg = dlg.get();
    // This start succeeds because opening the dialog has already used up the one failure set
    // above.
    ASSERT_NE(AfxBeginThread(WindowOperationsProc, &results), nullptr);
    // The worker is blocked in each operation until this thread serves it.
    ASSERT_TRUE(PumpUntil([&] { return results.finished.load(); }));
    AfxJoinWorkerThreads();
    EXPECT_EQ(results.textSeen, "From the worker");
    EXPECT_TRUE(results.enabledSeen);
    EXPECT_EQ(results.posSeen, 42);
    // Reads the Qt widgets directly, which shows that the worker's changes reached the real
    // controls and not just the values the wrappers report.
    EXPECT_EQ(qobject_cast<QLineEdit*>(ControlOf(*dlg, IDC_DEVICE_NAME))->text(),
              "From the worker");
    EXPECT_TRUE(ControlOf(*dlg, IDC_UPDATE)->isEnabled());
}

TEST(ProgressBar, RangeStepAndPositionMessages) {
    // Has to come before the dialog opens, since that is when its monitor would start. Without the
    // monitor, no other thread moves the bar during the test.
    AfxTestFailThreadStarts(1);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    auto* bar = qobject_cast<QProgressBar*>(ControlOf(*dlg, IDC_PROGRESS));
    CProgressCtrl& progress = dlg->m_progress;
    // The range travels in lParam, minimum in the low word and maximum in the high word.
    progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 36));
    progress.SendMessage(PBM_SETSTEP, 1, 0);
    progress.SendMessage(PBM_SETPOS, 0, 0);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 36);
    // PBM_STEPIT answers with the position before the step: the first call returns 0, the
    // thirty-fifth returns 34 and leaves the bar at 35.
    for (int i = 1; i <= 35; ++i)
        EXPECT_EQ(progress.SendMessage(PBM_STEPIT, 0, 0), i - 1);
    EXPECT_EQ(bar->value(), 35);
    EXPECT_EQ(progress.GetPos(), 35);
    // This step goes from 35 to 36, still inside the range. The next would reach 37, and the one
    // step beyond the maximum is carried over from the minimum, which gives 1 and not 0.
    progress.SendMessage(PBM_STEPIT, 0, 0);
    progress.SendMessage(PBM_STEPIT, 0, 0); // past the end: starts over
    EXPECT_EQ(bar->value(), 1);
    // SetPos also returns the previous position, here the 1 left by the wrapped step.
    EXPECT_EQ(progress.SetPos(500), 1);
    EXPECT_EQ(bar->value(), 36); // kept within the range
}

TEST(Keys, ShiftStateComesFromTheKeyboardOrTheHook) {
    struct Case {
        bool left;
        bool right;
    };
    // All four combinations, so that one key's state taken for the other's, or for "either Shift",
    // fails in the mixed cases.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        AfxTestSetKeyHeld(VK_LSHIFT, c.left);
        AfxTestSetKeyHeld(VK_RSHIFT, c.right);
        // The high bit of the 16-bit state means the key is down. The mask drops the toggle bit,
        // which says nothing about whether it is held.
        EXPECT_EQ((GetKeyState(VK_LSHIFT) & 0x8000) != 0, c.left);
        EXPECT_EQ((GetKeyState(VK_RSHIFT) & 0x8000) != 0, c.right);
    }
    // The last case left both keys held, so the zeros below also prove that the hook's answers are
    // gone.
    AfxTestResetHooks();
    // With no Shift key down on the offscreen keyboard, neither counts as held.
    EXPECT_EQ(GetKeyState(VK_LSHIFT) & 0x8000, 0);
    EXPECT_EQ(GetKeyState(VK_RSHIFT) & 0x8000, 0);
}

TEST(MessageBoxes, AreRecordedAndAnsweredInTests) {
    AfxTestFailThreadStarts(1);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    // Must exist before the first MessageBox call. Without a recorder the call opens a real modal
    // box and waits for a click, as the next test shows.
    MessageBoxRecorder boxes;
    EXPECT_EQ(dlg->MessageBox("Erase failed !", "Error", MB_OK), IDOK);
    EXPECT_EQ(dlg->MessageBox("Done"), IDOK);
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, "Erase failed !");
    EXPECT_EQ(seen[1].caption, "Error"); // the default caption
}

TEST(MessageBoxes, AreModalQtBoxesWithCaptionAndText) {
    AfxTestFailThreadStarts(1);
    ModelessDialog<CUpdateFirmwareDlg> dlg;
    ASSERT_TRUE(dlg.Create());
    std::string caption, text;
    bool modal = false;
    // Queued before MessageBox is called, because that call does not return until the box is
    // closed. The lambda runs inside the box's own event loop, while the locals it captures by
    // reference are still alive.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle().toStdString();
            modal = box->isModal() && box->parentWidget() == WidgetOf(*dlg);
            // A message box may hold other labels, such as one for its icon, so only an exact
            // match counts.
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == "OK !") text = "OK !";
            // The click ends the modal loop and lets the MessageBox call below return.
            for (QPushButton* button : box->findChildren<QPushButton*>())
                button->click();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(dlg->MessageBox("OK !", "OK", MB_OK), IDOK);
    EXPECT_EQ(caption, "OK");
    EXPECT_EQ(text, "OK !");
    EXPECT_TRUE(modal);
}

TEST(WaitCursor, IsAnOverrideCursorUntilEnded) {
    // The dialog is constructed but not created: the wait cursor belongs to the application and
    // needs no window.
    CUpdateFirmwareDlg dlg;
    dlg.BeginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    dlg.EndWaitCursor();
    // Qt keeps override cursors on a stack. A null here means EndWaitCursor removed exactly what
    // BeginWaitCursor had pushed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(DialogUnits, ScaleByQuarterAndEighthOfTheBaseUnitsRounded) {
    struct Case {
        QSize base;
        int x, y, cx, cy;
        QRect pixels;
    };
    // Horizontal values are multiplied by base width / 4, vertical ones by base height / 8, and
    // each of the four is rounded by itself. In the last case 1 * 5 / 4 = 1.25 gives 1, 1 * 13 / 8
    // = 1.625 gives 2, 2 * 5 / 4 = 2.5 gives 3 and 3 * 13 / 8 = 4.875 gives 5, so halves go up.
    const Case cases[] = {
        {QSize(6, 13), 0, 0, 215, 184, QRect(0, 0, 323, 299)}, // 322.5 and 299 rounded
        {QSize(6, 13), 76, 157, 60, 16, QRect(114, 255, 90, 26)},
        {QSize(7, 16), 9, 136, 197, 15, QRect(16, 272, 345, 30)},
        {QSize(5, 13), 1, 1, 2, 3, QRect(1, 2, 3, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::DialogUnitsToPixels(c.base, c.x, c.y, c.cx, c.cy), c.pixels);
}

TEST(DialogUnits, FontFallsBackToTheDesktopSansSerif) {
    const QFont font = qtbackend::DialogFont("No Such Face Anywhere", 8);
    // QFont::family() returns the name that was asked for, not the face Qt found for it. This
    // therefore holds only if DialogFont itself put another name in place of the missing one.
    EXPECT_NE(font.family(), "No Such Face Anywhere");
    EXPECT_EQ(font.pointSize(), 8);
    const QSize base = qtbackend::DialogBaseUnits(font);
    EXPECT_GT(base.width(), 0);
    // Average letters are narrower than a line is high, so swapped width and height would fail
    // here.
    EXPECT_GT(base.height(), base.width());
}

} // namespace
