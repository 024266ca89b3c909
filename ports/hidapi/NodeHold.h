// SPDX-License-Identifier: MIT
// One updater to a device: while one of our programs has a hidraw node open, every other one of
// ours finds it busy and sends it nothing. The hold is an advisory lock (flock) on a descriptor
// of the node itself, so every process of every user that opens the node meets it, and it goes
// with the descriptor: a program that ends in any way, killed included, leaves no lock behind.
// Programs that are not ours take no such lock and are not held off.
//
// Within one process the handles of one node share one hold: the window's walk at the click
// opens the device while its monitor's handle is still open, and flock refuses a second
// descriptor of the same process as it refuses another process.
#pragma once

#include "hid/HidPort.h"

#include <string>
#include <sys/types.h>
#include <utility>

namespace hid {

// This process's share of the hold on one node; the hold ends with the node's last share.
class NodeHold {
public:
    NodeHold() = default;
    ~NodeHold();
    NodeHold(NodeHold&& other) noexcept : m_node(std::exchange(other.m_node, {})) {}
    NodeHold& operator=(NodeHold&& other) noexcept;
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;

    // Takes a share of the hold on the node at `path`: Ok, Busy while another process holds it,
    // or why the node itself would not open (gone, no access) with the system's reason.
    static Result Take(const std::string& path, NodeHold& hold);

private:
    // The node as the system knows it, whatever path named it: its file system and inode.
    struct Node {
        dev_t device = 0;
        ino_t inode = 0;
        bool held = false;
    };
    void Let();
    Node m_node;
};

} // namespace hid
