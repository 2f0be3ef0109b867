/*
 * Tests PermissionHelper: permission-text parsing, argument checks, granting access on folders and
 * files, and the account lists. The fixture writes a machine ini that names the administrators
 * group and creates one file under the program folder. Platform failures are injected through a
 * faults guard, and a message-box hook records what the helper shows. SetPathPermission returns an
 * empty text on success and a message text otherwise, and the tests read the ACL back to see what
 * changed.
 */
#include "common/permission_helper.h"

#include <gtest/gtest.h>

#include "platform/faults.h"
#include "platform/ui/ui_hooks.h"
#include "platform/accounts.h"
#include "platform/acl.h"
#include "platform/fs.h"
#include "tests/support/temp_install.h"

namespace acl = platform::acl;
namespace fs = platform::fs;

namespace {

// Only these lower-case texts are accepted, in any order of the letters: r, w and e each add one
// high bit, a trailing d adds 0x10000, and all stands alone; anything else gives -1.
TEST(ParsePermissionTest, ExactTextsOnly) {
  struct Case {
    const char* text;
    int64_t mask;
  } cases[] = {
      {"w", 0x40000000},   {"r", 0x80000000},   {"rw", 0xC0000000},  {"wr", 0xC0000000},
      {"rwd", 0xC0010000}, {"wrd", 0xC0010000}, {"e", 0x20000000},   {"re", 0xA0000000},
      {"er", 0xA0000000},  {"red", 0xA0010000}, {"erd", 0xA0010000}, {"we", 0x60000000},
      {"ew", 0x60000000},  {"all", 0x10000000}, {"RW", -1},          {"d", -1},
      {"ALL", -1},         {"rwe", -1},         {"", -1},            {" r", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PermissionHelper::ParsePermission(c.text), c.mask) << c.text;
}

using platform::faults::Kind;

class PermissionHelperTest : public ::testing::Test {
 protected:
  // The admin_group entry is the name the helper reports as the administrators group and accepts
  // as a local group.
  void SetUp() override {
    install.WriteMachineIni("admin_group=管理员\n");
    dir = install.ProgramDir() + "iis/log";
    file = install.ProgramDir() + "iis/config.db";
    ASSERT_EQ(fs::WriteFile(file, "x"), fs::kOk);
  }
  void TearDown() override {
    // The hook set in a test captures that test's locals, so it is removed before they go out of
    // scope.
    SetMessageBoxHook(nullptr);
  }
  platform::faults::Guard faults;
  // Reads a path's ACL and records a test failure if the read does not return kOk.
  acl::Acl Read(const std::string& path) {
    acl::Acl a;
    EXPECT_EQ(acl::Read(path, a), acl::kOk);
    return a;
  }

  qortest::TempInstall install;
  std::string dir, file;
};

// The checks go: empty values first, then the permission text, then the account, then the path, so
// with an empty permission an unknown account and a missing path still give the empty-value text.
TEST_F(PermissionHelperTest, ChecksRunInOrder) {
  const std::string missing = install.ProgramDir() + "iis/qorip64.dll";
  struct Case {
    std::string permission, account, path, result;
  } cases[] = {
      {"", "Everyone", dir, "设置文件（夹）权限时传入的值不能为空"},
      {"r", "", dir, "设置文件（夹）权限时传入的值不能为空"},
      {"r", "Everyone", "", "设置文件（夹）权限时传入的值不能为空"},
      {"", "nobody-qor", missing, "设置文件（夹）权限时传入的值不能为空"},
      {"RW", "nobody-qor", missing, "无效的权限信息：RW"},
      {"rw", "nobody-qor", missing, "无效的用户名：nobody-qor"},
      {"re", "everyone", missing, "路径名无效：" + missing},
  };
  PermissionHelper h;
  for (const auto& c : cases)
    EXPECT_EQ(h.SetPathPermission(c.permission, c.account, c.path, 0), c.result) << c.permission << "/" << c.account;
  // No case got past its check, so the folder's ACL still has no entries.
  EXPECT_TRUE(Read(dir).entries.empty());  // nothing was changed
}

TEST_F(PermissionHelperTest, PathsInTheTextsAreGbk) {
  PermissionHelper h;
  const std::string shown = "网站/qorip.dll";
  const std::string missing = install.ProgramDir() + shown;
  // The missing path is echoed in the message exactly as it was passed in.
  EXPECT_EQ(h.SetPathPermission("re", "everyone", missing, 0), "路径名无效：" + install.ProgramDir() + shown);
  EXPECT_EQ(fs::MakeDirs(install.ProgramDir() + "网站"), fs::kOk);
  ASSERT_EQ(fs::WriteFile(missing, "MZ"), fs::kOk);
  // Once the file exists, the path check passes and the injected apply error 32 comes back with
  // the path.
  faults.Fail(Kind::AclApply, 32);
  EXPECT_EQ(h.SetPathPermission("re", "everyone", missing, 0),
            "SetNamedSecutiryInfo失败：" + install.ProgramDir() + shown + "，错误号：32");
}

TEST_F(PermissionHelperTest, GrantMergesOrReplacesAndProtects) {
  PermissionHelper h;
  // The repair's sequence on the program folder, then the log folder below it.
  ASSERT_EQ(h.SetPathPermission("all", "管理员", install.ProgramDir(), 1), "");
  ASSERT_EQ(h.SetPathPermission("all", "SYSTEM", install.ProgramDir(), 0), "");
  ASSERT_EQ(h.SetPathPermission("rw", "everyone", dir, 0), "");

  acl::Acl top = Read(install.ProgramDir());
  EXPECT_TRUE(top.isProtected);
  ASSERT_EQ(top.entries.size(), 2u);
  EXPECT_EQ(top.entries[0].trustee, "管理员");
  EXPECT_EQ(top.entries[0].mask, 0x10000000u);
  // The entry on the folder carries inheritance flags 3, which the log folder below it then
  // inherits.
  EXPECT_EQ(top.entries[0].inheritance, 3u);

  // Not replaced: the two inherited entries stay, as copies, beside the new one.
  acl::Acl log = Read(dir);
  EXPECT_TRUE(log.isProtected);
  // The merge made the ACL protected and copied the two inherited entries as explicit ones, giving
  // three.
  ASSERT_EQ(log.entries.size(), 3u);
  bool everyone = false;
  for (const auto& e : log.entries) {
    EXPECT_FALSE(e.inherited);
    // The trustee is stored as Everyone even though it was given as everyone.
    everyone = everyone || (e.trustee == "Everyone" && e.mask == 0xC0000000u);
  }
  EXPECT_TRUE(everyone);

  // Replaced: exactly one entry.
  ASSERT_EQ(h.SetPathPermission("r", "Everyone", dir, 1), "");
  log = Read(dir);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].mask, 0x80000000u);
}

TEST_F(PermissionHelperTest, PlatformFailuresGiveTheirTexts) {
  PermissionHelper h;
  // A single Everyone entry is set first, so each failing call below can be checked to have left
  // it in place.
  ASSERT_EQ(h.SetPathPermission("r", "Everyone", file, 1), "");
  struct Case {
    Kind kind;
    int code;
    std::string result;
  } cases[] = {
      {Kind::AclRead, 5, "GetNamedSecurityInfo：" + file + "，错误号：5"},
      {Kind::AclMerge, 1332, "SetEntriesInAcl失败：1332"},
      {Kind::AclApply, 32, "SetNamedSecutiryInfo失败：" + file + "，错误号：32"},
  };
  for (const auto& c : cases) {
    faults.Fail(c.kind, c.code);
    // Each injected failure returns its own text, and the ACL written before is left unchanged.
    EXPECT_EQ(h.SetPathPermission("all", "SYSTEM", file, 1), c.result);
    faults.Reset();
    acl::Acl a = Read(file);
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].trustee, "Everyone");
  }
}

TEST_F(PermissionHelperTest, AccountLists) {
  PermissionHelper h;
  EXPECT_TRUE(h.IsLocalUser("ROOT"));
  // SYSTEM is a group, not a user, while the user check is case-blind.
  EXPECT_FALSE(h.IsLocalUser("SYSTEM"));
  EXPECT_TRUE(h.IsLocalGroup("system"));
  EXPECT_TRUE(h.IsLocalGroup("EVERYONE"));
  EXPECT_TRUE(h.IsLocalGroup("管理员"));
  EXPECT_FALSE(h.IsLocalGroup("nobody-qor"));
  StringList groups;
  ASSERT_EQ(h.EnumGroups(groups), 1);
  ASSERT_GE(groups.size(), 3u);
  // The enumerated groups end with SYSTEM and then Everyone.
  EXPECT_EQ(groups[groups.size() - 2], "SYSTEM");
  EXPECT_EQ(groups.back(), "Everyone");
}

TEST_F(PermissionHelperTest, GroupEnumerationFailureIsShown) {
  std::vector<std::string> shown;
  unsigned flags = 0;
  SetMessageBoxHook([&](const std::string& text, const std::string& caption, unsigned f) {
    shown.push_back(caption + "|" + text);
    flags = f;
    return kIdOk;
  });
  faults.Fail(Kind::ListGroups, 2220);
  // Group enumeration runs in the constructor, so the failure is shown once here, as an error box
  // with the code.
  PermissionHelper h;  // the constructor enumerates too
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "ERROR|NetUserEnum: FAILED.  ERROR: 2220");
  EXPECT_EQ(flags, static_cast<unsigned>(kMbIconError));
  StringList list;
  // After that failure the group list stays empty, so SYSTEM is rejected as an account.
  EXPECT_EQ(h.EnumGroups(list), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(h.IsLocalGroup("SYSTEM"));
  EXPECT_EQ(h.SetPathPermission("r", "SYSTEM", file, 0), "无效的用户名：SYSTEM");
  // A failing user list is silent.
  faults.When([](const platform::faults::Call& c) {
    // Every call kind from ListUsers to QueryGroups, in enum order, fails with 5.
    const bool accounts = c.kind >= Kind::ListUsers && c.kind <= Kind::QueryGroups;
    return accounts ? platform::faults::Fault::Fail(5) : platform::faults::Fault{};
  });
  shown.clear();
  EXPECT_EQ(h.EnumUsers(list), 0);
  EXPECT_FALSE(h.IsLocalUser("root"));
  // User enumeration failure returns 0 and shows no message.
  EXPECT_TRUE(shown.empty());
}

TEST_F(PermissionHelperTest, AdministratorsName) {
  PermissionHelper h;
  EXPECT_EQ(h.GetAdministratorsName(), "管理员");
  install.WriteMachineIni("admin_group=\n");
  // The name is read from the ini on each call, not kept from construction.
  EXPECT_EQ(h.GetAdministratorsName(), "");
}

}  // namespace
