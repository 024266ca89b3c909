// SPDX-License-Identifier: MIT
// An open interface's writes and reads, with the read of the next input report posted before a
// report goes out.
//
// Wine's HID class driver serves a read in two steps: it looks for a report in the handle's
// queue and, finding none, queues the read to wait for one. A report that arrives between the
// two steps stays in the queue while the read waits for the next report. The boot loader sends
// one answer per command and nothing more, so a read started after its command can miss the
// answer and run out its bound although the answer came: under load this ended updates with
// "Device Rom Write error!". A read already waiting when the command goes out was queued before
// the device could answer, and the answer finds it. Windows' own class driver loses nothing
// either way; the order serves both.
//
// The system's side is a PendingRead, one overlapped read in flight, and the write of one
// report: the Windows port makes them with ReadFile and WriteFile, a test over a model of the
// class driver's queue.
#pragma once

#include "hid/HidPort.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hid {

// One read of an input report in flight on an open interface.
class PendingRead {
public:
    // Returns only once the system has let go of the read's buffer and record.
    virtual ~PendingRead() = default;
    // Waits at most `bound` for the read to end; true once it has ended.
    virtual bool Wait(std::chrono::milliseconds bound) = 0;
    // Asks the system to end the read now; it may still end with a report that came first.
    virtual void Cancel() = 0;
    // True once the system has ended the read for a reason of its own (see Outcome). Waits for
    // nothing.
    virtual bool EndedOnItsOwn() = 0;
    // Waits for the read's end, once it has ended or been cancelled: Ok with the report, the
    // failure (TimedOut when cancelled here), or nothing when the system ended it for a reason
    // of its own that says nothing of the device (Windows cancels the reads of a thread that
    // ends).
    virtual std::optional<Result> Outcome(Report& report, bool cancelledHere) = 0;
};

class ReadAheadTransfers {
public:
    using StartRead = std::function<std::unique_ptr<PendingRead>()>;
    using WriteReport = std::function<Result(const Report&)>;
    ReadAheadTransfers(StartRead startRead, WriteReport write)
        : m_startRead(std::move(startRead)), m_write(std::move(write)) {}

    // Writes one report, with a read posted first for the answer it may have. Reports without
    // an answer leave that one read waiting for the next, unless the system has ended it.
    Result Write(const Report& report);
    // The next input report, from the read posted ahead or one started now, within `bound`.
    // A read that runs out its bound is cancelled: the next one is posted afresh, and an answer
    // that comes late waits in the queue for it.
    Result Read(Report& report, std::chrono::milliseconds bound);

private:
    StartRead m_startRead;
    WriteReport m_write;
    std::unique_ptr<PendingRead> m_posted;
};

} // namespace hid
