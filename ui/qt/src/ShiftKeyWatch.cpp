// SPDX-License-Identifier: MIT
#include "ShiftKeyWatch.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace uiqt {

ShiftKeyWatch::ShiftKeyWatch() {
    // The application object must already exist here.
    QCoreApplication::instance()->installEventFilter(this);
}

void ShiftKeyWatch::Seed() {
    // Corrects the flag after Shift changed while another application had the keyboard.
    m_held = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
}

bool ShiftKeyWatch::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An auto-repeat release would clear the flag with the key still down.
        if (key->key() == Qt::Key_Shift && !key->isAutoRepeat()) m_held = press;
    }
    // The base returns false, so watching swallows no event.
    return QObject::eventFilter(watched, event);
}

} // namespace uiqt
