// Window operations from other threads: carried out by the UI thread, the caller blocked until
// they are done. The hand-off is our own queue and std::promise, so the thread sanitizer sees
// it; Qt's queued invocation only wakes the UI thread to drain the queue.
#pragma once

#include <functional>
#include <type_traits>

namespace qtbackend {

// True on the thread that runs the QApplication (or when there is none yet).
bool OnUiThread();

// Runs fn on the UI thread and returns when it has run.
void RunOnUiThread(const std::function<void()>& fn);

// Carries out the operations queued so far; the UI thread's side of RunOnUiThread.
void DrainUiCalls();

template <class F> auto CallOnUi(F&& fn) -> decltype(fn()) {
    using R = decltype(fn());
    if (OnUiThread()) return fn();
    if constexpr (std::is_void_v<R>) {
        RunOnUiThread(fn);
    } else {
        R result{};
        RunOnUiThread([&] { result = fn(); });
        return result;
    }
}

} // namespace qtbackend
