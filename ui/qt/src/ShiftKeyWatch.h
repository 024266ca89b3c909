// SPDX-License-Identifier: MIT
// Whether a Shift key is held, for the update worker's override question. The worker must not
// ask Qt itself (Qt's key state belongs to the UI thread), so the UI thread keeps this flag
// current from every Shift press and release the application sees, and the worker reads it.
#pragma once

#include <QObject>

#include <atomic>

namespace uiqt {

class ShiftKeyWatch : public QObject {
public:
    // Watches the application's key events from now on, until destroyed.
    ShiftKeyWatch();
    // UI thread: takes the keyboard state Qt knows now (at a click, say).
    void Seed();
    // Any thread.
    bool Held() const { return m_held.load(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<bool> m_held{false};
};

} // namespace uiqt
