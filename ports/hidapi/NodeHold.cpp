// SPDX-License-Identifier: MIT
#include "NodeHold.h"

#include "SystemError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hid {
namespace {

// The nodes this process holds: the locked descriptor of each and how many handles share it.
// Counted under one lock, so a share taken while the last one goes never meets this process's
// own lock.
struct Holds {
    struct Held {
        int descriptor = -1;
        unsigned shares = 0;
    };
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, Held> nodes;
};

Holds& ProcessHolds() {
    static Holds holds;
    return holds;
}

} // namespace

Result NodeHold::Take(const std::string& path, NodeHold& hold) {
    hold.Let();
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return FromErrno(errno);
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        const int error = errno;
        close(descriptor);
        return FromErrno(error);
    }
    const std::pair<dev_t, ino_t> key(status.st_dev, status.st_ino);

    Holds& holds = ProcessHolds();
    std::lock_guard<std::mutex> lock(holds.lock);
    auto found = holds.nodes.find(key);
    if (found != holds.nodes.end()) {
        close(descriptor); // this process holds it already, on the first descriptor
    } else {
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(descriptor);
            // EWOULDBLOCK: another process holds the node.
            if (error != EWOULDBLOCK) return FromErrno(error);
            return Result(Result::Busy, Result::Source::Errno, error, std::strerror(error));
        }
        found = holds.nodes.emplace(key, Holds::Held{descriptor, 0}).first;
    }
    ++found->second.shares;
    hold.m_node = {key.first, key.second, true};
    return Result::Ok;
}

void NodeHold::Let() {
    if (!m_node.held) return;
    Holds& holds = ProcessHolds();
    std::lock_guard<std::mutex> lock(holds.lock);
    auto found = holds.nodes.find({m_node.device, m_node.inode});
    if (found != holds.nodes.end() && --found->second.shares == 0) {
        close(found->second.descriptor); // the lock goes with it
        holds.nodes.erase(found);
    }
    m_node = {};
}

NodeHold::~NodeHold() {
    Let();
}

NodeHold& NodeHold::operator=(NodeHold&& other) noexcept {
    if (this != &other) {
        Let();
        m_node = std::exchange(other.m_node, {});
    }
    return *this;
}

} // namespace hid
