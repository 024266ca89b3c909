// Worker threads. Each runs on a std::thread kept in a registry so that AfxJoinWorkerThreads
// can join them all (at exit, and in tests, so the sanitizers see no stray threads). The
// thread frees its CWinThread itself when the procedure returns, as the framework promises.
#include "framework/Thread.h"
#include "framework/TestHooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::mutex g_registryLock;
std::vector<std::thread> g_threads;
std::atomic<int> g_failStarts{0};
std::atomic<DWORD> g_nextThreadId{1};

bool ConsumeFailure() {
    int n = g_failStarts.load();
    while (n > 0) {
        if (g_failStarts.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

} // namespace

CWinThread::~CWinThread() = default;

void AfxTestFailThreadStarts(int n) {
    g_failStarts = n;
}

void AfxResetThreadStartHook() {
    g_failStarts = 0;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT, DWORD,
                           LPSECURITY_ATTRIBUTES) {
    if (pfnThreadProc == nullptr || ConsumeFailure()) return nullptr;
    std::unique_ptr<CWinThread> thread(new CWinThread());
    thread->m_nThreadID = g_nextThreadId++;
    CWinThread* const result = thread.get();
    std::lock_guard<std::mutex> lock(g_registryLock);
    try {
        g_threads.emplace_back([pfnThreadProc, pParam, owned = std::move(thread)]() mutable {
            pfnThreadProc(pParam);
            owned.reset();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return result;
}

void AfxJoinWorkerThreads() {
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(g_registryLock);
            threads.swap(g_threads);
        }
        if (threads.empty()) return;
        for (std::thread& t : threads)
            t.join();
    }
}
