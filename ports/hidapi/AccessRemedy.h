// SPDX-License-Identifier: MIT
// What to tell a user whom Linux refuses the device's hidraw node, chosen from what the system
// shows rather than one fixed sentence. The udev rule (70-tarvex-updater.rules) hands the node
// to the user at the seat (uaccess: systemd-logind adds them to the node's ACL) and to the group
// plugdev, so a refusal has one of three causes:
// - the rule is not installed: how to install it depends on how the program was, from the
//   Debian package (whose file list dpkg keeps) or from a source build;
// - the rule is installed but this user is neither at the seat nor in plugdev: join the group
//   and log in again (a running session keeps the groups it started with);
// - the rule is installed but the node is still root's alone: udev has not applied it yet.
// Every input comes through AccessSources, so a table of faked files and groups covers each case.
#pragma once

#include "hid/HidPort.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hid {

inline constexpr const char* UDEV_RULE_FILE = "70-tarvex-updater.rules";
inline constexpr const char* DEVICE_GROUP = "plugdev";

// A hidraw node's owner, group and mode, and whether its ACL has an entry for this user (what
// logind gives the user at the seat).
struct NodeAccess {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool aclNamesUser = false;
};

// Where the remedy's facts come from. System() reads this machine; tests fake each one.
struct AccessSources {
    std::vector<std::string>
        rulePaths;               // where udev reads rules: the rule is installed if any exists
    std::string packageFileList; // dpkg's list of the package's files: there if installed
    std::function<std::optional<gid_t>(const std::string& name)> groupId;
    std::function<std::vector<gid_t>()> userGroups; // this process's groups, the primary one too
    std::function<std::optional<NodeAccess>(const std::string& path)> node;
    std::function<std::string()> userName;

    static AccessSources System();
};

enum class AccessRemedy {
    InstallRuleFromPackage, // the package is installed but its rule is missing: reinstall it
    InstallRuleFromSource,  // no package: install the rule from the source build
    JoinGroup,              // neither at the seat nor in plugdev
    ReloadUdev,             // the rule has not reached the node yet
};

// The remedy for a refusal of `nodePath` (empty: no node known yet).
AccessRemedy ChooseAccessRemedy(const AccessSources& sources, const std::string& nodePath);
// Its texts: a few words for the window's field, the whole advice for the command line.
AccessHint AccessHintFor(AccessRemedy remedy, const std::string& userName);

} // namespace hid
