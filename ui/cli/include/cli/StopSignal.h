// SPDX-License-Identifier: MIT
// The one state that the stop handler (a signal, a console event) and the devices' workers
// share. Each side moves it by compare-and-swap, so exactly one of them wins the moment the
// first erase would go out: either the stop (no block will be erased, the program may end at
// once) or the worker (the stop then waits for the end of the current block).
#pragma once

#include <atomic>

namespace cli {

class StopSignal {
public:
    enum class State {
        Idle,     // nothing erased yet, no stop asked for
        Writing,  // a device's blocks are being written
        Stopping, // a stop asked for while writing: each device stops after its current block
        Stopped,  // a stop asked for before any erase: none will be sent
    };
    // What a stop request came to.
    enum class Asked {
        EndNow,     // idle → stopped: nothing was written, the program may end at once
        AfterBlock, // writing → stopping: the update stops after the current block
        Already,    // a stop had been asked for before
    };

    // The stop handler's side. Lock-free, so a signal handler may call it.
    Asked Request() {
        State state = State::Idle;
        if (m_state.compare_exchange_strong(state, State::Stopped)) return Asked::EndNow;
        if (state == State::Writing && m_state.compare_exchange_strong(state, State::Stopping))
            return Asked::AfterBlock;
        return Asked::Already;
    }

    // A worker about to erase its device's first block: false once a stop has been asked for,
    // and then no erase may go out.
    bool StartWriting() {
        State state = State::Idle;
        if (m_state.compare_exchange_strong(state, State::Writing)) return true;
        return state == State::Writing;
    }

    // Whether a stop has been asked for: no further block is begun.
    bool Requested() const {
        const State state = m_state.load();
        return state == State::Stopping || state == State::Stopped;
    }

    State Current() const { return m_state.load(); }

private:
    std::atomic<State> m_state{State::Idle};
    static_assert(std::atomic<State>::is_always_lock_free, "the signal handler needs it");
};

} // namespace cli
