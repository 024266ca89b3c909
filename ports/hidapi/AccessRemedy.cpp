// SPDX-License-Identifier: MIT
#include "AccessRemedy.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace hid {
namespace {

// The kernel's POSIX ACL in its extended attribute: a 4-byte version, then 8-byte entries of a
// 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr std::uint32_t ACL_XATTR_VERSION = 2;
constexpr std::uint16_t ACL_USER_TAG = 0x02;
constexpr std::uint16_t ACL_READ_WRITE = 0x04 | 0x02;

// Starts at the last, most significant byte: 34 12 gives 0x12 first, then 0x1234. The size may be
// at most 4, or the high bytes are shifted out.
std::uint32_t LittleEndian(const unsigned char* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

// True when the node's ACL has an entry for this very user that grants both reading and writing;
// one with reading alone does not count.
bool AclNamesUser(const std::string& path, uid_t user) {
    std::array<unsigned char, 4096> acl{};
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    // A file without an ACL, or an ACL larger than the buffer, makes getxattr return -1, which
    // this test catches before size is cast to unsigned below.
    if (size < 4 || LittleEndian(acl.data(), 4) != ACL_XATTR_VERSION) return false;
    // Only whole entries are read: a size of 44 holds five, at 4, 12, 20, 28 and 36.
    for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(size); at += 8) {
        const auto tag = static_cast<std::uint16_t>(LittleEndian(&acl[at], 2));
        const auto permissions = static_cast<std::uint16_t>(LittleEndian(&acl[at + 2], 2));
        if (tag == ACL_USER_TAG && LittleEndian(&acl[at + 4], 4) == user &&
            (permissions & ACL_READ_WRITE) == ACL_READ_WRITE)
            return true;
    }
    return false;
}

std::optional<gid_t> SystemGroupId(const std::string& name) {
    group entry{};
    group* found = nullptr;
    std::array<char, 16384> buffer{};
    // An unknown group is no error to getgrnam_r: it returns 0 and leaves found null, so both are
    // tested.
    if (getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    // The strings in entry point into the local buffer; only the number may leave this function.
    return found->gr_gid;
}

std::vector<gid_t> SystemUserGroups() {
    // Asked with size 0, getgroups only returns the count. These are the groups of the running
    // process, so a user added to a group since login does not show up in it yet.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    // getgroups may leave out the effective group. A duplicate does no harm, as the list is only
    // searched.
    groups.push_back(getegid());
    return groups;
}

std::optional<NodeAccess> SystemNode(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    // The mask drops the file type and keeps the permission bits: 020660, a character device,
    // becomes 0660.
    return NodeAccess{status.st_uid, status.st_gid, status.st_mode & 07777,
                      AclNamesUser(path, geteuid())};
}

std::string SystemUserName() {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 16384> buffer{};
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    // The name ends up in a command the user is to run, where the shell fills in this variable.
    return "$USER";
}

// Taking an error code keeps exists from throwing; a path that cannot be examined counts as
// absent.
bool AnyExists(const std::vector<std::string>& paths) {
    std::error_code error;
    return std::any_of(paths.begin(), paths.end(), [&error](const std::string& path) {
        return std::filesystem::exists(path, error);
    });
}

} // namespace

AccessSources AccessSources::System() {
    AccessSources sources;
    // The folders udev reads rules from; /usr/local/lib/udev/rules.d is not among them.
    for (const char* folder : {"/etc/udev/rules.d/", "/run/udev/rules.d/", "/usr/lib/udev/rules.d/",
                               "/lib/udev/rules.d/"})
        sources.rulePaths.push_back(std::string(folder) + UDEV_RULE_FILE);
    // dpkg keeps this list while the package is installed, so it shows where the rule should have
    // come from even if the rule file itself is gone.
    sources.packageFileList = "/var/lib/dpkg/info/tarvex-updater.list";
    // ChooseAccessRemedy asks about groups and the node only through these functions, so a caller
    // can hand it other answers than this system's.
    sources.groupId = SystemGroupId;
    sources.userGroups = SystemUserGroups;
    sources.node = SystemNode;
    sources.userName = SystemUserName;
    return sources;
}

// Goes from the rule file to the group to the node, and names the first thing that is lacking.
// With the rule installed, a node still in root's group means a reload even for a user outside the
// device group; once the node has the right group, that same user is told to join, unless the ACL
// names them.
AccessRemedy ChooseAccessRemedy(const AccessSources& sources, const std::string& nodePath) {
    // Checked first, because without the rule neither joining the group nor reloading would help.
    if (!AnyExists(sources.rulePaths)) {
        std::error_code error;
        return std::filesystem::exists(sources.packageFileList, error)
                   ? AccessRemedy::InstallRuleFromPackage
                   : AccessRemedy::InstallRuleFromSource;
    }
    const std::optional<gid_t> group = sources.groupId(DEVICE_GROUP);
    const std::vector<gid_t> groups = sources.userGroups();
    // A system without the group leaves it empty, and then nobody is in it.
    const bool inGroup = group && std::find(groups.begin(), groups.end(), *group) != groups.end();
    const std::optional<NodeAccess> node = nodePath.empty() ? std::nullopt : sources.node(nodePath);
    // With no path or no node to look at, membership alone decides.
    if (!node) return inGroup ? AccessRemedy::ReloadUdev : AccessRemedy::JoinGroup;
    // A node the rule has reached is plugdev's; one still root's alone has not been through it.
    if (!group || node->group != *group) return AccessRemedy::ReloadUdev;
    // Membership or the ACL entry is enough by itself, so joining is advised only when both are
    // lacking.
    if (!inGroup && !node->aclNamesUser) return AccessRemedy::JoinGroup;
    return AccessRemedy::ReloadUdev; // the node is the group's, yet not with the rule's mode
}

// Each hint pairs a short line with a longer explanation holding the commands to run. userName is
// put into the command as it is, so it must be a login name or the shell variable from
// SystemUserName.
AccessHint AccessHintFor(AccessRemedy remedy, const std::string& userName) {
    const std::string reload = "'sudo udevadm control --reload-rules && sudo udevadm trigger'";
    switch (remedy) {
    case AccessRemedy::InstallRuleFromPackage:
        return {"No access: install 70-tarvex-updater.rules",
                "the package's udev rule 70-tarvex-updater.rules is missing: reinstall the "
                "package with 'sudo apt install --reinstall tarvex-updater'."};
    case AccessRemedy::InstallRuleFromSource:
        return {"No access: install 70-tarvex-updater.rules",
                "install the udev rule with 'sudo cmake --install build --component udev "
                "--prefix /usr' (build: the source build's folder), then " +
                    reload + "; the Debian package installs it too."};
    case AccessRemedy::JoinGroup:
        return {"No access: join the group plugdev",
                "the udev rule gives the device to the user at the seat and to the group "
                "plugdev, and " +
                    userName + " is neither: add " + userName +
                    " to the group with 'sudo usermod -aG plugdev " + userName +
                    "', then log in again (a running session keeps its groups)."};
    case AccessRemedy::ReloadUdev:
        return {"No access: reload the udev rules",
                "the udev rule is installed but the device's node is still root's: run " + reload +
                    ", or unplug the device and plug it in again."};
    }
    // Reached only with a value outside the enumeration; the hint is then empty.
    return {};
}

} // namespace hid
