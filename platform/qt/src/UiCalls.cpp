#include "UiCalls.h"

#include "framework/Api.h"
#include "framework/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

namespace qtbackend {
namespace {

struct Call {
    std::function<void()> fn;
    std::promise<void> done;
};

std::mutex g_lock;
std::condition_variable g_arrived;
// Shared with the caller, so the promise outlives set_value however the threads interleave.
std::deque<std::shared_ptr<Call>> g_queue;

// Lives on the UI thread and drains the queue on any event it gets. The event only wakes the
// UI thread: nothing of it is read here, since ThreadSanitizer cannot see how Qt hands it
// over. The calls themselves travel through g_queue, under g_lock.
class UiCallReceiver : public QObject {
protected:
    bool event(QEvent* event) override {
        DrainUiCalls();
        return QObject::event(event);
    }
};

std::atomic<QObject*> g_receiver{nullptr};

void DestroyReceiver() { delete g_receiver.exchange(nullptr); }

// Runs on the UI thread as the application object is built.
void CreateReceiver() {
    g_receiver = new UiCallReceiver();
    qAddPostRoutine(DestroyReceiver);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(CreateReceiver)

bool OnUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& fn) {
    if (OnUiThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<Call>();
    call->fn = fn;
    std::future<void> done = call->done.get_future();
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_queue.push_back(call);
    }
    g_arrived.notify_all();
    if (QObject* receiver = g_receiver.load())
        QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
    done.wait();
}

void DrainUiCalls() {
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_queue.empty()) return;
            call = std::move(g_queue.front());
            g_queue.pop_front();
        }
        call->fn();
        call->done.set_value();
    }
}

} // namespace qtbackend

void AfxWaitServingWindowCalls(DWORD dwMilliseconds) {
    using namespace qtbackend;
    if (!OnUiThread()) {
        Sleep(dwMilliseconds);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(
                              static_cast<long long>(dwMilliseconds * 1000.0 * AfxGetTimeScale()));
    for (;;) {
        DrainUiCalls();
        std::unique_lock<std::mutex> lock(g_lock);
        if (!g_arrived.wait_until(lock, deadline, [] { return !g_queue.empty(); })) return;
    }
}
