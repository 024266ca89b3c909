// SPDX-License-Identifier: MIT
// The inhibitor on Linux: a "block" inhibitor lock on shutdown and sleep from systemd-logind,
// taken over the system bus with sd-bus. logind hands back a descriptor; the lock lasts until
// every copy of it is closed, so the hold owns the one copy and the lock ends with the process
// however it ends. Without a system bus or a logind on it (a container, a minimal system) the
// hold is not granted and says why.
#include "update/Inhibitor.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace tarvex {
namespace {

// How long logind may take to answer: an update waits for it before its first erase.
constexpr std::uint64_t LOGIND_ANSWER_BOUND_US = 2'000'000;

class LockDescriptor final : public Inhibition {
public:
    explicit LockDescriptor(int fd) : m_fd(fd) {}
    ~LockDescriptor() override { ::close(m_fd); }
    LockDescriptor(const LockDescriptor&) = delete;
    LockDescriptor& operator=(const LockDescriptor&) = delete;

private:
    int m_fd;
};

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

std::string Why(const char* call, int negativeErrno) {
    return std::string(call) + ": " + std::strerror(-negativeErrno);
}

class LogindInhibitor final : public Inhibitor {
public:
    explicit LogindInhibitor(std::string who) : m_who(std::move(who)) {}

    // A connection of its own for each hold: the writing threads share nothing, and no
    // connection is kept open between updates.
    InhibitResult Inhibit() override {
        sd_bus* raw = nullptr;
        if (const int r = sd_bus_open_system(&raw); r < 0) return {nullptr, Why("system bus", r)};
        const Bus bus(raw);
        sd_bus_message* rawCall = nullptr;
        int r = sd_bus_message_new_method_call(bus.get(), &rawCall, "org.freedesktop.login1",
                                               "/org/freedesktop/login1",
                                               "org.freedesktop.login1.Manager", "Inhibit");
        if (r < 0) return {nullptr, Why("logind's Inhibit", r)};
        const Message call(rawCall);
        r = sd_bus_message_append(call.get(), "ssss", "shutdown:sleep", m_who.c_str(),
                                  INHIBIT_REASON, "block");
        if (r < 0) return {nullptr, Why("logind's Inhibit", r)};

        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* rawReply = nullptr;
        r = sd_bus_call(bus.get(), call.get(), LOGIND_ANSWER_BOUND_US, &error, &rawReply);
        if (r < 0) {
            std::string why = error.message ? std::string("logind: ") + error.message
                                            : Why("logind's Inhibit", r);
            sd_bus_error_free(&error);
            return {nullptr, std::move(why)};
        }
        const Message reply(rawReply);
        int fd = -1;
        r = sd_bus_message_read(reply.get(), "h", &fd);
        if (r < 0) return {nullptr, Why("logind's answer", r)};
        // The reply owns the descriptor it carries: the hold keeps a copy of its own.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (own < 0) return {nullptr, Why("the lock's descriptor", -errno)};
        return {std::make_unique<LockDescriptor>(own), {}};
    }

private:
    std::string m_who;
};

} // namespace

std::unique_ptr<Inhibitor> MakeSystemInhibitor(const std::string& who) {
    return std::make_unique<LogindInhibitor>(who);
}

} // namespace tarvex
