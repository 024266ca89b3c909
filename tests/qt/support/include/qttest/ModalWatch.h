// SPDX-License-Identifier: MIT
// Modal windows in the tests: a message box or the About box runs its own event loop, from
// which the test cannot return. A timer of the watch looks at the active modal window on each
// turn of whatever loop runs; each new one is recorded and handed to the test's handler, which
// may end it (or leave it up, for a later turn). Nothing in the program knows of this.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QMessageBox;

namespace qttest {

struct ShownBox {
    QString caption;
    QString text;
    int buttons = 0;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

class ModalWatch : public QObject {
public:
    // handler: called once for each modal window that comes up; returning true means the
    // window is dealt with, false that it is to be offered again on the next turn.
    using Handler = std::function<bool(QWidget* modal)>;
    explicit ModalWatch(Handler handler = {});

    // Message boxes seen so far, in order.
    const std::vector<ShownBox>& Boxes() const { return m_boxes; }

    // A handler that records each message box and presses its OK button.
    static bool PressOk(QWidget* modal);

private:
    void Look();

    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_recorded; // the last one recorded
    QPointer<QWidget> m_handled;  // the last one the handler dealt with
    std::vector<ShownBox> m_boxes;
};

} // namespace qttest
