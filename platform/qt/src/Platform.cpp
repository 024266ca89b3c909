// The plain platform calls and the framework services that are not about one window:
// message boxes, the wait cursor, keys, metrics, icons, painting, strings, the app's loop.
#include "DialogWidget.h"
#include "Icons.h"
#include "UiCalls.h"

#include "framework/Api.h"
#include "framework/App.h"
#include "framework/backend/Hooks.h"
#include "qtbackend/QtBackend.h"
#include "res/Templates.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

using namespace qtbackend;

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    const char* text = lpszText ? lpszText : "";
    const char* caption = lpszCaption ? lpszCaption : "Error";
    if (AfxMessageBoxHandler handler = afx_hooks::MessageBoxHandler())
        return handler(text, caption, nType);
    return CallOnUi([this, text, caption, nType] {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        if ((nType & 0xF0) == MB_ICONERROR)
            icon = QMessageBox::Critical;
        else if ((nType & 0xF0) == MB_ICONINFORMATION)
            icon = QMessageBox::Information;
        QMessageBox box(icon, QString::fromLatin1(caption), QString::fromLatin1(text),
                        QMessageBox::Ok, m_hWnd ? WidgetOf(m_hWnd)->window() : nullptr);
        box.setWindowModality(m_hWnd ? Qt::WindowModal : Qt::ApplicationModal);
        box.exec();
        return IDOK;
    });
}

void CCmdTarget::BeginWaitCursor() {
    CallOnUi([] { QGuiApplication::setOverrideCursor(Qt::WaitCursor); });
}

void CCmdTarget::EndWaitCursor() {
    CallOnUi([] {
        if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    });
}

SHORT GetKeyState(int nVirtKey) {
    constexpr SHORT HELD = -0x8000; // the high bit of the 16-bit state
    if (std::optional<bool> held = afx_hooks::KeyHeld(nVirtKey)) return *held ? HELD : 0;
    if (nVirtKey != VK_SHIFT && nVirtKey != VK_LSHIFT && nVirtKey != VK_RSHIFT) return 0;
    // Qt reports one Shift modifier and cannot tell the left key from the right: a held Shift
    // counts as held for both, which is all the program asks (either Shift key).
    return CallOnUi([] {
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? HELD : SHORT(0);
    });
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return SYSTEM_ICON_SIZE;
    default:
        return 0;
    }
}

HICON LoadIcon(HINSTANCE, LPCSTR lpIconName) {
    const auto id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(lpIconName));
    return CallOnUi([id] { return reinterpret_cast<HICON>(const_cast<QIcon*>(IconFor(id))); });
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    auto* painter = reinterpret_cast<QPainter*>(hDC);
    const auto* icon = reinterpret_cast<const QIcon*>(hIcon);
    if (painter == nullptr || icon == nullptr) return FALSE;
    painter->drawPixmap(x, y, icon->pixmap(SYSTEM_ICON_SIZE, SYSTEM_ICON_SIZE));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
    if (DialogWidget* dialog = pWnd && pWnd->m_hWnd ? DialogOf(pWnd->m_hWnd) : nullptr)
        m_hDC = dialog->BeginPaintDC();
}

CPaintDC::~CPaintDC() {
    if (m_hDC) DialogOf(m_pWnd->m_hWnd)->EndPaintDC();
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
    return ::DrawIcon(m_hDC, x, y, hIcon);
}

BOOL CString::LoadString(UINT nID) {
    std::optional<std::string> replaced;
    const char* text = nullptr;
    if (afx_hooks::StringOverride(nID, &replaced))
        text = replaced ? replaced->c_str() : nullptr;
    else
        text = res::FindString(nID);
    m_text = text ? text : "";
    return m_text.empty() ? FALSE : TRUE;
}

int CWinApp::Run() {
    const int result = QCoreApplication::instance() ? QCoreApplication::exec() : 0;
    ExitInstance();
    return result;
}

namespace {
// The program has one module; its handle only has to be distinct from NULL.
int g_module = 0;
} // namespace

HINSTANCE AfxGetInstanceHandle() {
    return reinterpret_cast<HINSTANCE>(&g_module);
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}
