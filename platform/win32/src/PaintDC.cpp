// CPaintDC: BeginPaint and EndPaint around a handler. EndPaint needs the PAINTSTRUCT that
// BeginPaint filled; painting happens on the window's thread only, so it is kept per thread,
// innermost paint last.
#include "framework/Wnd.h"

#include <utility>
#include <vector>

namespace {
thread_local std::vector<std::pair<const CPaintDC*, PAINTSTRUCT>> t_paints;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
    PAINTSTRUCT ps{};
    m_hDC = ::BeginPaint(pWnd->m_hWnd, &ps);
    t_paints.emplace_back(this, ps);
}

CPaintDC::~CPaintDC() {
    for (auto it = t_paints.rbegin(); it != t_paints.rend(); ++it) {
        if (it->first == this) {
            ::EndPaint(m_pWnd->m_hWnd, &it->second);
            t_paints.erase(std::next(it).base());
            return;
        }
    }
}

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
    return ::DrawIcon(m_hDC, x, y, hIcon);
}
