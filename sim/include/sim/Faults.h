// SPDX-License-Identifier: MIT
// How a simulated device identifies itself and misbehaves on demand. One plain struct, shared
// by the simulated HID bus and by anything else that carries the boot loader model to a
// transport (such as a kernel uhid bridge), so a test states a fault the same way for both.
// The defaults describe a well-behaved device that accepts an update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// The requests an update makes for each block, in the order it makes them.
enum class BlockRequest {
    None,
    Erase,      // the erase of the block
    DataPacket, // one of the 16 data reports that follow its erase
    Program,    // the program command after its data
    Checksum,   // the checksum request that starts at the block
};

// One request of an update: what it asks for and of which block.
struct RequestOfBlock {
    BlockRequest kind = BlockRequest::None;
    unsigned block = 0;  // the block it is for, 0 being the first of the flash
    unsigned packet = 0; // for a data packet: which of the block's 16, from 0
};

struct Faults {
    // Reported in the answer to the version request. A mode byte whose low four bits are 6 is
    // recognised; one of 0x90 or more accepts an update.
    std::uint16_t version = 0x0100;
    std::uint8_t modeByte = 0x96;
    // A release the device knows by its image: while the flash holds releaseImage from its
    // first block, the version answer reports releaseVersion in place of version, as a device
    // reports the firmware an update has put on it. No release while releaseImage is empty;
    // the image must outlive the device.
    std::span<const std::uint8_t> releaseImage;
    std::uint16_t releaseVersion = 0;

    // The n-th report written (counted from 1) is refused; 0: never.
    unsigned failWriteAt = 0;
    // The n-th read (counted from 1) fails at once; 0: never.
    unsigned failReadAt = 0;
    // Commands get no answer; a read waits out its bound and fails.
    bool neverAnswer = false;
    // The device goes away once n reports have been taken; the next write fails. 0: never.
    unsigned unplugAfterReports = 0;
    // The device goes away once n transfers, writes and reads counted together from 1, have
    // been made: after a write before its answer is read, or after a read. 0: never.
    unsigned unplugAfterTransfers = 0;
    // A checksum request that covers this block is answered with a wrong value; -1: none.
    int wrongChecksumBlock = -1;
    // A request of an update that the device refuses: its write fails, as for a report the
    // device does not take (BootLoader::Refuses). It is named by what it asks for, not by when
    // it comes, so the keep-alives and searches around an update never take its place, and
    // every update that reaches it is refused there. None: no refusal.
    RequestOfBlock refused;
    // A request of an update after which the device goes away without answering, as a device
    // pulled out in the middle of an update. Named by what it asks for, as `refused` is, so the
    // keep-alives before the update do not bring it nearer. None: never.
    RequestOfBlock unplugAfter;
    // The n-th answer (counted from 1) comes late: the read waiting for it runs out its bound
    // and fails, and the answer comes lateAnswerAfterMs after that, to every handle open on the
    // device at that moment, as the system hands an input report to each of them: a handle
    // opened in between gets it, one opened after it came does not. 0: never.
    unsigned lateAnswerAt = 0;
    unsigned lateAnswerAfterMs = 500;

    // USB timing, in microseconds before the time scale is applied: each write takes
    // reportDelayUs (about 1,000 at full speed), and an answer becomes readable answerDelayUs
    // after the command it answers was taken.
    unsigned reportDelayUs = 0;
    unsigned answerDelayUs = 0;
};

// Counts a transport's writes and reads against the faults that count them, so every
// transport applies failWriteAt, failReadAt and unplugAfterReports the same way.
class FaultCounter {
public:
    enum class WriteOutcome {
        Deliver,           // the device takes the report
        Refuse,            // the write fails; the device stays
        DeliverThenUnplug, // the device takes the report, then goes away
    };

    // Call once per write attempt, before the report reaches the device. refusedByDevice: the
    // device model refuses this report (BootLoader::Refuses); it counts as a write, not taken.
    // lastOfDevice: the device goes away once it has taken it (BootLoader::GoesAwayAfter).
    WriteOutcome OnWrite(const Faults& faults, bool refusedByDevice = false,
                         bool lastOfDevice = false);
    // Call once per read; true when this read is to fail.
    bool OnRead(const Faults& faults);
    // After a read that succeeded: true when the device is to go away now.
    bool UnplugsAfterRead(const Faults& faults) const;
    // Call once per answer the device gives; true when this answer is to come late.
    bool AnswerIsLate(const Faults& faults);
    // Starts counting afresh, as after new faults were set.
    void Reset();

    unsigned Writes() const { return m_writes; }
    unsigned Delivered() const { return m_delivered; }
    unsigned Reads() const { return m_reads; }

private:
    unsigned m_writes = 0;
    unsigned m_delivered = 0;
    unsigned m_reads = 0;
    unsigned m_transfers = 0;
    unsigned m_answers = 0;
};

} // namespace sim
