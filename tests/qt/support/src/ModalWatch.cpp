// SPDX-License-Identifier: MIT
#include "qttest/ModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace qttest {

ModalWatch::ModalWatch(Handler handler) : m_handler(std::move(handler)) {
    // From here on the handler is never empty, so Look calls it unchecked.
    if (!m_handler) m_handler = PressOk;
    connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
    // A zero interval fires on each turn of the event loop, a modal window's own loop included.
    m_timer.start(0);
}

bool ModalWatch::PressOk(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr || box->button(QMessageBox::Ok) == nullptr) return false;
    box->button(QMessageBox::Ok)->click();
    return true;
}

void ModalWatch::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    // Both pointers are QPointers and become null when their window is destroyed, so a later
    // window at the same address still counts as new.
    if (modal == nullptr || !modal->isVisible() || modal == m_handled) return;
    if (modal != m_recorded) {
        // Noted before the handler runs, so a window offered again is not recorded twice.
        m_recorded = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            m_boxes.push_back({box->windowTitle(), box->text(),
                               static_cast<int>(box->buttons().size()), box->parentWidget(),
                               box->windowModality()});
    }
    if (m_handler(modal)) m_handled = modal;
}

} // namespace qttest
