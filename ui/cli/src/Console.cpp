// SPDX-License-Identifier: MIT
#include "Console.h"

#include "device/Protocol.h"

#include <cstdio>

namespace cli {

using tarvex::BLOCK_COUNT;
using tarvex::BLOCK_SIZE;

// The bar is drawn without a line break, so the next text would otherwise be appended to it. The
// caller holds m_mutex; locking it again here would deadlock, and the same goes for WholeLine and
// DrawBar.
void Console::BreakBar() {
    if (!m_barShown) return;
    m_err << '\n';
    m_barShown = false;
}

void Console::Out(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    BreakBar();
    // Both streams may show on one terminal: the bar's line break has to be out before the text on
    // the other stream.
    m_err.flush();
    m_out << text << '\n';
    m_out.flush();
}

void Console::Err(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    BreakBar();
    WholeLine(text);
}

// In one piece: a line that another thread of the process writes to the same stream (the
// demo's hold, a library's warning) goes before or after it, never into it.
void Console::WholeLine(const std::string& text) {
    m_err << text + '\n' << std::flush;
}

// Sizes names and counts alike, so one index serves both, and starts the clock for the time left.
void Console::StartProgress(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names = names;
    m_blocks.assign(names.size(), 0);
    m_start = std::chrono::steady_clock::now();
}

void Console::Writing(std::size_t device, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Before StartProgress and after EndProgress there are no names, so a late or stray call does
    // nothing.
    if (device >= m_names.size()) return;
    m_names[device] = path;
    if (!m_showProgress) return;
    if (m_terminal)
        DrawBar();
    else
        WholeLine(m_names[device] + ": writing " + std::to_string(BLOCK_COUNT) + " blocks");
}

void Console::Blocks(std::size_t device, unsigned blocksWritten) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device >= m_blocks.size()) return;
    m_blocks[device] = blocksWritten;
    if (!m_showProgress) return;
    if (m_terminal) {
        // The last block is left to the branch below, so it never gets two lines.
        DrawBar();
    } else if (blocksWritten % 5 == 0 && blocksWritten < BLOCK_COUNT) {
        WholeLine(m_names[device] + ": block " + std::to_string(blocksWritten) + "/" +
                  std::to_string(BLOCK_COUNT));
    } else if (blocksWritten == BLOCK_COUNT) {
        WholeLine(m_names[device] + ": all " + std::to_string(BLOCK_COUNT) + " blocks written");
    }
}

void Console::EndProgress() {
    std::lock_guard<std::mutex> lock(m_mutex);
    BreakBar();
    m_names.clear();
    m_blocks.clear();
}

// One bar for all devices together: their blocks are summed against BLOCK_COUNT times their
// number.
void Console::DrawBar() {
    unsigned done = 0;
    for (unsigned blocks : m_blocks)
        done += blocks;
    const unsigned total = BLOCK_COUNT * static_cast<unsigned>(m_blocks.size());
    constexpr unsigned WIDTH = 30;
    // Multiplied before dividing, as the integer quotient done / total would be 0 until the end.
    // Two devices, one finished and one not begun: 15 of 30 marks.
    const unsigned filled = total ? WIDTH * done / total : 0;
    std::string line = "\r[" + std::string(filled, '#') + std::string(WIDTH - filled, '.') + "] ";
    if (m_blocks.size() == 1) {
        line += std::to_string(done) + "/" + std::to_string(BLOCK_COUNT);
    } else {
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            line += (i ? " " : "") + std::to_string(m_blocks[i]);
        line += " of " + std::to_string(BLOCK_COUNT);
    }
    line += "  " + std::to_string(done * BLOCK_SIZE) + " bytes";
    // Assumes the average pace so far: 10 blocks in 20 s with 30 to go gives 60 s, shown as 1:00.
    // With no block done there is no pace, and the division would be by zero.
    if (done > 0 && done < total) {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        const auto left =
            std::chrono::duration_cast<std::chrono::seconds>(elapsed * (total - done) / done);
        char text[32];
        std::snprintf(text, sizeof text, "  %lld:%02lld left",
                      static_cast<long long>(left.count() / 60),
                      static_cast<long long>(left.count() % 60));
        line += text;
    }
    // The escape sequence clears what a longer earlier line left behind, such as the time left
    // once the last block is done.
    m_err << line << "\x1b[K" << std::flush;
    m_barShown = true;
}

} // namespace cli
