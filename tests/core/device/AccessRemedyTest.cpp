// SPDX-License-Identifier: MIT
// The Linux port's advice for a device it may not open, chosen from the rule files, the user's
// groups and the node: each case of a table, with the files made in a scratch folder and the
// groups and the node faked through the chooser's own inputs.
#include "AccessRemedy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using hid::AccessRemedy;
using hid::NodeAccess;

// The ids need not match the machine's groups: the faked name lookup, user groups and node group
// all use kPlugdev, so they agree with one another.
constexpr gid_t kPlugdev = 46;
constexpr gid_t kUsers = 100;
constexpr const char* kNode = "/dev/hidraw3";

enum class Rule { None, InEtc, InUsrLib };
enum class Node { Unknown, RootOnly, Plugdev, PlugdevWithSeatAcl };

// One row. The four members after the name are inputs that Sources turns into files and fakes; the
// last three are expectations. The field text is compared whole, the remedy by a part it must
// contain.
struct Case {
    const char* name;
    Rule rule;
    bool packageInstalled;
    bool inPlugdev;
    Node node;
    AccessRemedy expected;
    const char* field;
    const char* remedyPart;
};

class AccessRemedyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests run at the same time in separate processes
        // apart. An id can come round again, so remains of an aborted run are removed first.
        m_folder = fs::temp_directory_path() /
                   ("tarvex-access-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "etc");
        fs::create_directories(m_folder / "usr-lib");
        fs::create_directories(m_folder / "dpkg");
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Writes the row's files as well as building the inputs, so the folder must hold none from an
    // earlier row when this is called.
    hid::AccessSources Sources(const Case& c) {
        hid::AccessSources sources;
        // The order matters below: Rule::InEtc creates the file at index 0 and Rule::InUsrLib the
        // one at index 1.
        sources.rulePaths = {(m_folder / "etc" / hid::UDEV_RULE_FILE).string(),
                             (m_folder / "usr-lib" / hid::UDEV_RULE_FILE).string()};
        sources.packageFileList = (m_folder / "dpkg" / "tarvex-updater.list").string();
        if (c.rule != Rule::None)
            std::ofstream(sources.rulePaths[c.rule == Rule::InEtc ? 0 : 1]) << "# rule\n";
        if (c.packageInstalled) std::ofstream(sources.packageFileList) << "/usr/bin\n";
        sources.groupId = [](const std::string& name) -> std::optional<gid_t> {
            if (name == hid::DEVICE_GROUP) return kPlugdev;
            return std::nullopt;
        };
        // Copied into locals and captured by value: the functions are returned inside the sources,
        // and a captured reference to c would tie them to the life of the caller's row.
        const bool inPlugdev = c.inPlugdev;
        sources.userGroups = [inPlugdev] {
            return inPlugdev ? std::vector<gid_t>{kUsers, kPlugdev} : std::vector<gid_t>{kUsers};
        };
        const Node node = c.node;
        sources.node = [node](const std::string& path) -> std::optional<NodeAccess> {
            // A row without a known node passes an empty path, so asking about the node then fails
            // here, as does asking about another path.
            EXPECT_EQ(path, kNode);
            switch (node) {
            case Node::Unknown:
                return std::nullopt;
            case Node::RootOnly:
                return NodeAccess{0, 0, 0600, false};
            case Node::Plugdev:
                return NodeAccess{0, kPlugdev, 0660, false};
            case Node::PlugdevWithSeatAcl:
                // Differs from the case above in the last flag alone, so a different remedy for
                // the two comes from the ACL.
                return NodeAccess{0, kPlugdev, 0660, true};
            }
            return std::nullopt;
        };
        sources.userName = [] { return std::string("station"); };
        return sources;
    }

    fs::path m_folder;
};

TEST_F(AccessRemedyTest, EachCaseGetsTheAdviceThatFitsIt) {
    // Rows that differ in one input show what decides. With the rule in usr-lib and the user
    // outside plugdev, a plugdev node gives JoinGroup, and the same node with the ACL gives
    // ReloadUdev. Once a rule is installed, a root-only node gives ReloadUdev whether or not the
    // user is in plugdev; with no node known, membership decides between the two.
    const Case cases[] = {
        {"no rule, built from source", Rule::None, false, false, Node::RootOnly,
         AccessRemedy::InstallRuleFromSource, "No access: install 70-tarvex-updater.rules",
         "sudo cmake --install build --component udev --prefix /usr"},
        {"no rule although the package is installed", Rule::None, true, true, Node::RootOnly,
         AccessRemedy::InstallRuleFromPackage, "No access: install 70-tarvex-updater.rules",
         "sudo apt install --reinstall tarvex-updater"},
        {"rule applied, user neither at the seat nor in plugdev", Rule::InUsrLib, true, false,
         Node::Plugdev, AccessRemedy::JoinGroup, "No access: join the group plugdev",
         "'sudo usermod -aG plugdev station', then log in again"},
        {"rule in /etc applied, user outside, no seat ACL", Rule::InEtc, false, false,
         Node::Plugdev, AccessRemedy::JoinGroup, "No access: join the group plugdev",
         "add station to the group"},
        {"rule installed, node still root's, user in plugdev", Rule::InEtc, false, true,
         Node::RootOnly, AccessRemedy::ReloadUdev, "No access: reload the udev rules",
         "sudo udevadm control --reload-rules && sudo udevadm trigger"},
        {"rule installed, node still root's, user outside", Rule::InUsrLib, true, false,
         Node::RootOnly, AccessRemedy::ReloadUdev, "No access: reload the udev rules",
         "node is still root's"},
        {"rule applied, at the seat, still refused", Rule::InUsrLib, true, false,
         Node::PlugdevWithSeatAcl, AccessRemedy::ReloadUdev, "No access: reload the udev rules",
         "unplug the device and plug it in again"},
        {"rule installed, no node known, user outside", Rule::InUsrLib, true, false, Node::Unknown,
         AccessRemedy::JoinGroup, "No access: join the group plugdev",
         "sudo usermod -aG plugdev station"},
        {"rule installed, no node known, user in plugdev", Rule::InUsrLib, true, true,
         Node::Unknown, AccessRemedy::ReloadUdev, "No access: reload the udev rules",
         "sudo udevadm trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder, so the files of the row before must go before Sources writes
        // this row's: the package list left by the third row would otherwise make the fourth look
        // installed. Removing an absent file is no error here.
        fs::remove_all(m_folder / "etc" / hid::UDEV_RULE_FILE);
        fs::remove_all(m_folder / "usr-lib" / hid::UDEV_RULE_FILE);
        fs::remove_all(m_folder / "dpkg" / "tarvex-updater.list");
        const hid::AccessSources sources = Sources(c);
        const AccessRemedy remedy =
            hid::ChooseAccessRemedy(sources, c.node == Node::Unknown ? "" : kNode);
        EXPECT_EQ(remedy, c.expected);
        const hid::AccessHint hint = hid::AccessHintFor(remedy, sources.userName());
        EXPECT_EQ(hint.field, c.field);
        EXPECT_NE(hint.remedy.find(c.remedyPart), std::string::npos) << hint.remedy;
    }
}

// The window's field is narrow: every field text stays within the longest one it has always
// held, and each remedy is a whole sentence.
TEST_F(AccessRemedyTest, FieldTextsFitTheFieldAndRemediesAreSentences) {
    // This is 42 characters, the longest of the field texts in the table above; the join text has
    // 33 and the reload text 32.
    const std::size_t fieldWidth = std::string("No access: install 70-tarvex-updater.rules").size();
    for (AccessRemedy remedy :
         {AccessRemedy::InstallRuleFromPackage, AccessRemedy::InstallRuleFromSource,
          AccessRemedy::JoinGroup, AccessRemedy::ReloadUdev}) {
        const hid::AccessHint hint = hid::AccessHintFor(remedy, "station");
        EXPECT_LE(hint.field.size(), fieldWidth) << hint.field;
        // Calling back() on an empty string is undefined, so an empty remedy has to end the test
        // here.
        ASSERT_FALSE(hint.remedy.empty());
        EXPECT_EQ(hint.remedy.back(), '.') << hint.remedy;
    }
}

// The system's own sources read a real file: its owner, group and mode as stat gives them.
TEST_F(AccessRemedyTest, SystemSourcesReadTheNodeAndTheProcessGroups) {
    const fs::path node = m_folder / "hidraw9";
    std::ofstream(node) << "";
    // Set explicitly because the mode of a new file depends on the umask, and 0640 is compared
    // exactly below.
    ASSERT_EQ(chmod(node.c_str(), 0640), 0);
    const hid::AccessSources system = hid::AccessSources::System();
    const std::optional<NodeAccess> access = system.node(node.string());
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->owner, geteuid());
    // The file type bits must be gone from the mode: stat itself gives 0100640 for this plain
    // file.
    EXPECT_EQ(access->mode, 0640u);
    EXPECT_FALSE(access->aclNamesUser);
    EXPECT_FALSE(system.node((m_folder / "absent").string()).has_value());
    const std::vector<gid_t> groups = system.userGroups();
    // The system's getgroups may leave out the effective group, so its presence in the list is
    // checked by itself.
    EXPECT_NE(std::find(groups.begin(), groups.end(), getegid()), groups.end());
    EXPECT_FALSE(system.userName().empty());
}

} // namespace
