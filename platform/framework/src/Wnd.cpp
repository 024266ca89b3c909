// Message routing of CWnd: the message map first, the window system's default processing for
// what no entry handles.
#include "framework/Wnd.h"

#include <tuple>

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers may run nested messages (a modal box inside a handler); Default must see the
    // message of its own handler afterwards.
    const auto saved = std::make_tuple(m_nCurrentMessage, m_currentWParam, m_currentLParam);
    m_nCurrentMessage = message;
    m_currentWParam = wParam;
    m_currentLParam = lParam;
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    std::tie(m_nCurrentMessage, m_currentWParam, m_currentLParam) = saved;
    return result;
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_nCurrentMessage, m_currentWParam, m_currentLParam);
}
