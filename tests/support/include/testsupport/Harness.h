// Shared support for tests that run the real framework on the Qt backend (offscreen).
//
// Link the CMake target tarvex_test_support and register the executable with
// tarvex_add_test(<name> <sources>...) (tests/support/TarvexTest.cmake): it brings main(),
// which creates the QApplication (QT_QPA_PLATFORM=offscreen unless set) and runs GoogleTest.
// Around every test the support sets AfxSetTimeScale(DEFAULT_TIME_SCALE), so the program's
// 1,000/200/100 ms waits take 1/100 of that; afterwards it resets every test hook, joins every
// worker thread (a test that leaves one running hangs there, visibly) and restores scale 1.
//
//   ModelessDialog<CUpdateFirmwareDlg> dlg;      // constructs the dialog object
//   ASSERT_TRUE(dlg.Create());                   // window from its template, OnInitDialog
//   ASSERT_TRUE(PumpUntil([&] { return ...; })); // serve the monitor until something holds
//   MessageBoxRecorder boxes;                    // MessageBox answers IDOK, recorded
//   AfxTestSetKeyHeld(VK_LSHIFT, true);          // GetKeyState reports the key held
//   dlg.End(EndBy::Close);                       // as the user ends it; the monitor stops
//
// PumpUntil processes Qt events, which is also how the UI thread carries out the window
// operations a worker thread is blocked in; its timeout is only a guard against a hang (a
// failure), never a measure of time. Modal dialogs run a loop of their own: end them from
// AfxTestSetModalHook (framework/TestHooks.h), which runs once each is shown.
#pragma once

#include "framework/Framework.h"
#include "framework/TestHooks.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace testsupport {

// The scale every test starts with: the program's waits take 1/100 of their length.
constexpr double DEFAULT_TIME_SCALE = 0.01;
// How long PumpUntil waits before it gives up: a guard against a hang, generous enough for
// the sanitizer builds on a loaded machine.
constexpr int PUMP_GUARD_MS = 60000;

// Processes events until pred() holds; false if it still did not after the guard time.
bool PumpUntil(const std::function<bool()>& pred, int guardMs = PUMP_GUARD_MS);
// Processes the events that are waiting now.
void PumpEvents();

// The Qt widget of a window (NULL without one), and of a dialog's control by id.
QWidget* WidgetOf(const CWnd& wnd);
QWidget* ControlOf(const CWnd& dialog, int id);

// How a test ends a dialog: as the window system closes it, or by the Enter or Esc key
// pressed in its focused control.
enum class EndBy { Close, Enter, Escape };

// Sends the key to the dialog the way a user's key press arrives: to its focused control.
void PressKey(CDialog& dialog, EndBy key);
// Closes the dialog's window as the window system does (title bar button, Alt+F4).
void CloseWindow(CDialog& dialog);

// Creates the dialog window of any CDialog without a modal loop.
template <class TDialog> class ModelessDialog {
public:
    template <class... Args>
    explicit ModelessDialog(Args&&... args)
        : m_dialog(std::make_unique<TDialog>(std::forward<Args>(args)...)) {}
    ModelessDialog(const ModelessDialog&) = delete;
    ModelessDialog& operator=(const ModelessDialog&) = delete;
    ~ModelessDialog() {
        if (m_dialog->m_hWnd && !m_dialog->HasEnded()) End(EndBy::Close);
        if (m_dialog->m_hWnd) m_dialog->DestroyWindow();
        m_dialog.reset();
        AfxJoinWorkerThreads();
    }

    // Builds the window from the dialog's template; OnInitDialog has run when this returns.
    bool Create(CWnd* pParent = nullptr) {
        return m_dialog->Create(m_dialog->GetTemplateId(), pParent) != FALSE;
    }
    // Ends the dialog and returns once it has ended.
    bool End(EndBy how) {
        if (how == EndBy::Close)
            CloseWindow(*m_dialog);
        else
            PressKey(*m_dialog, how);
        return PumpUntil([this] { return m_dialog->HasEnded() != FALSE; });
    }

    TDialog& operator*() { return *m_dialog; }
    TDialog* operator->() { return m_dialog.get(); }
    TDialog* get() { return m_dialog.get(); }

private:
    std::unique_ptr<TDialog> m_dialog;
};

// While it exists, every MessageBox is recorded and answered with `answer` instead of shown.
class MessageBoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
        UINT type;
    };
    explicit MessageBoxRecorder(int answer = IDOK);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<Box> Boxes() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace testsupport
