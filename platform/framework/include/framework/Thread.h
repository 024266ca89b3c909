// Worker threads in the manner of the framework: AfxBeginThread starts a procedure at once
// on a new thread and returns its CWinThread; the framework frees that object when the
// procedure returns.
#pragma once

#include "framework/Types.h"

using AFX_THREADPROC = UINT (*)(LPVOID pParam);

class CWinThread {
public:
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    ~CWinThread();

    DWORD m_nThreadID = 0;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      LPSECURITY_ATTRIBUTES);
    CWinThread() = default;
};

// Returns NULL when the thread cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

// Waits until every thread started by AfxBeginThread has returned and been freed; the
// framework calls it at exit, tests call it between cases. Not from a worker thread.
void AfxJoinWorkerThreads();

// A wait of that length (scaled like Sleep) on the user-interface thread during which it keeps
// carrying out the window operations that other threads are blocked in, and nothing else: no
// input, no timers, no painting. This is how the UI thread waits for a worker that may be
// inside a window operation. On another thread it is a plain Sleep.
void AfxWaitServingWindowCalls(DWORD dwMilliseconds);
