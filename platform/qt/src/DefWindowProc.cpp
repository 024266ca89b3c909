// The window system's default processing of a message that no message-map entry took:
// window commands and icons for a dialog, text and progress messages for the controls.
#include "DialogWidget.h"
#include "Icons.h"

#include "qtbackend/QtBackend.h"

#include <QProgressBar>

#include <algorithm>
#include <cstring>

namespace qtbackend {

QString TextOf(QWidget* widget);
void SetTextOf(QWidget* widget, const QString& text);

namespace {

LRESULT ProgressMessage(QProgressBar* bar, UINT message, WPARAM wParam, LPARAM lParam) {
    const int previous = bar->value();
    switch (message) {
    case PBM_SETRANGE: {
        const LRESULT old = MAKELPARAM(bar->minimum(), bar->maximum());
        // The limits travel as signed 16-bit halves: a low word of 0xFFF6 means -10, and without
        // the casts to short it would be 65526.
        bar->setRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return old;
    }
    case PBM_SETPOS:
        // QProgressBar ignores a value outside its range, so one that is too large is clamped to
        // the end instead of being lost.
        bar->setValue(std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum()));
        return previous;
    case PBM_DELTAPOS:
        // The cast to int lets wParam carry a negative delta: in the range 0 to 100, a delta of
        // -50 from 30 gives -20 and ends at 0.
        bar->setValue(
            std::clamp(previous + static_cast<int>(wParam), bar->minimum(), bar->maximum()));
        return previous;
    case PBM_SETSTEP: {
        const int old = bar->property("pbStep").toInt();
        bar->setProperty("pbStep", static_cast<int>(static_cast<short>(wParam)));
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        int next = previous + bar->property("pbStep").toInt();
        // In the range 0 to 100 with step 10, 95 leads to 105 and so to 5, while 90 leads to
        // exactly 100 and stays there.
        if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
        bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
        return previous;
    }
    case PBM_GETPOS:
        return previous;
    default:
        return 0;
    }
}

LRESULT DialogMessage(DialogWidget* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the window system and must be
        // masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            dialog->showMinimized();
            break;
        case SC_RESTORE:
            dialog->showNormal();
            break;
        case SC_CLOSE:
            // Goes through the dialog's WM_CLOSE handling, as closeEvent does, so the dialog can
            // still refuse.
            dialog->Dispatch(WM_CLOSE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SETICON: {
        // One icon serves a Qt window at every size.
        const auto* icon = reinterpret_cast<const QIcon*>(lParam);
        dialog->setWindowIcon(icon ? *icon : QIcon());
        return 0;
    }
    case WM_ICONERASEBKGND:
        if (auto* painter = reinterpret_cast<QPainter*>(wParam))
            painter->fillRect(dialog->rect(), dialog->palette().window());
        return 1;
    default:
        return 0;
    }
}

} // namespace
} // namespace qtbackend

using namespace qtbackend;

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr) return 0;
    QWidget* widget = WidgetOf(m_hWnd);
    switch (message) {
    case WM_SETTEXT:
        SetTextOf(widget, QString::fromLatin1(reinterpret_cast<const char*>(lParam)));
        return TRUE;
    case WM_GETTEXT: {
        const QByteArray text = TextOf(widget).toLatin1();
        auto* buffer = reinterpret_cast<char*>(lParam);
        // Size zero must be turned away here, since wParam - 1 would wrap round to a huge count
        // below.
        if (buffer == nullptr || wParam == 0) return 0;
        // The size in wParam includes the terminator: with 4, "Update" is cut to "Upd" and 3 is
        // returned.
        const std::size_t n = std::min<std::size_t>(wParam - 1, text.size());
        std::memcpy(buffer, text.constData(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    default:
        break;
    }
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return ProgressMessage(bar, message, wParam, lParam);
    // DialogWidget declares no Q_OBJECT, so qobject_cast cannot single it out and dynamic_cast is
    // used.
    if (auto* dialog = dynamic_cast<DialogWidget*>(widget))
        return DialogMessage(dialog, message, wParam, lParam);
    return 0;
}
