// SPDX-License-Identifier: MIT
// Standard output and error shared by the devices' threads: whole messages, one writer at a
// time, and the update's progress. On a terminal the progress is one bar on standard error,
// redrawn in place; otherwise plain lines: the start, every fifth block, the end.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

class Console {
public:
    Console(std::ostream& out, std::ostream& err, bool errIsTerminal, bool showProgress)
        : m_out(out), m_err(err), m_terminal(errIsTerminal), m_showProgress(showProgress) {}

    // Text and a line break; a bar on the screen is ended first.
    void Out(const std::string& text);
    void Err(const std::string& text);

    // The progress of one update per device (index into `names`).
    void StartProgress(const std::vector<std::string>& names);
    // The device's update has passed its gates: its first block is about to be erased on the
    // interface at `path`, which names the device's progress from now on.
    void Writing(std::size_t device, const std::string& path);
    void Blocks(std::size_t device, unsigned blocksWritten);
    void EndProgress();

private:
    void BreakBar();
    void DrawBar();
    void WholeLine(const std::string& text);

    std::mutex m_mutex;
    std::ostream& m_out;
    std::ostream& m_err;
    const bool m_terminal;
    const bool m_showProgress;
    bool m_barShown = false;
    std::vector<std::string> m_names;
    std::vector<unsigned> m_blocks;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace cli
