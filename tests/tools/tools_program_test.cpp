// QoripTools as a program: switches, the IIS state it leaves, its log and exit code.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "common/text_file.h"
#include "platform/acl.h"
#include "platform/fs.h"
#include "platform/iis.h"
#include "platform/process.h"
#include "tests/support/iis_filters.h"
#include "tests/support/temp_install.h"

namespace iis = platform::iis;
namespace fs = platform::fs;

namespace {

// Fixture that runs the built QoripTools binary inside a temporary install whose machine root
// holds a test appcmd. It reads back what the run left: the tool's log, the IIS journal and the
// filter load order.
class ToolsProgram : public ::testing::Test {
 protected:
  // Waits shrink, yet a registration keeps seconds of its bounded time on a busy machine.
  void SetUp() override { setenv("QOR_TIME_SCALE", "0.05", 1); }
  void TearDown() override { unsetenv("QOR_TIME_SCALE"); }

  // Writes the OS description into the machine ini and installs the test appcmd in the machine
  // root's inetsrv folder. It then seeds IIS 6 or IIS 7 state through appcmd's qor-seed switch,
  // installs QoripTools, and writes the 32-bit module and, when module64 is set, the 64-bit one. A
  // failed ASSERT here only leaves Prepare, so the caller keeps running.
  void Prepare(const std::string& os, int generation, bool module64 = true) {
    inst.WriteMachineIni(os);
    std::string inetsrv = inst.MachineRoot() + "Windows/System32/inetsrv/";
    ASSERT_EQ(fs::MakeDirs(inetsrv), fs::kOk);
    appcmd = qortest::InstallProgram("appcmd", inetsrv);
    ASSERT_FALSE(appcmd.empty()) << "appcmd not built in " << qortest::BinDir();
    auto seed = platform::process::RunAndWaitArgs(appcmd, {"qor-seed", generation == 6 ? "iis6" : "iis7"}, 20000);
    ASSERT_EQ(seed.exitCode, 0);
    tools = qortest::InstallProgram("QoripTools", inst.ProgramDir());
    ASSERT_FALSE(tools.empty()) << "QoripTools not built in " << qortest::BinDir();
    inst.WriteProgramFile("iis/qorip.dll", "MZ");
    if (module64) inst.WriteProgramFile("iis/qorip64.dll", "MZ");
  }
  // OS version 5.2 with IIS 6 state, which the tool registers through ADSI, not appcmd.
  void Prepare6() { Prepare("os_major=5\nos_minor=2\n", 6); }

  // Waits up to 60 s for the tool; a process that did not exit fails the test, and its exit code
  // is returned anyway.
  int Run(const std::vector<std::string>& args) {
    auto r = platform::process::RunAndWaitArgs(tools, args, 60000);
    EXPECT_TRUE(r.exited);
    return r.exitCode;
  }
  // The log lines without their time stamps.
  StringList Log() {
    StringList out;
    for (auto& line : SplitLines(inst.ReadProgramFile("log/QoripTools.log"))) {
      size_t close = line.find(']');  // the stamp is ASCII
      // Everything after the first ']' is kept, so "[2026/3/7 9:05:04]卸载ISAPI" becomes "卸载ISAPI";
      // a line with no ']' is kept whole.
      out.push_back(close == std::string::npos ? line : line.substr(close + 1));
    }
    return out;
  }
  void ClearLog() {
    const auto rc = fs::DeleteFile(inst.ProgramDir() + "log/QoripTools.log");
    // A missing log counts as cleared, so a test may clear before the tool has written anything.
    EXPECT_TRUE(rc == fs::kOk || rc == fs::kFileNotFound) << rc.Text();
  }
  std::string LoadOrder() { return qortest::FilterLoadOrder(); }
  // Formats entries from index from onward as "actor op path", keeping only entries with a
  // matching op when op is non-empty. Passing an earlier JournalSize as from leaves out the
  // seeding entries.
  std::vector<std::string> JournalSince(size_t from, const std::string& op = "") {
    std::vector<iis::JournalEntry> j;
    EXPECT_TRUE(iis::ReadJournal(j));
    std::vector<std::string> out;
    for (size_t i = from; i < j.size(); ++i)
      if (op.empty() || j[i].op == op) out.push_back(j[i].actor + " " + j[i].op + " " + j[i].path);
    return out;
  }
  size_t JournalSize() {
    std::vector<iis::JournalEntry> j;
    EXPECT_TRUE(iis::ReadJournal(j));
    return j.size();
  }

  qortest::TempInstall inst;
  std::string appcmd, tools;
};

}  // namespace

// The tool acts only on one argument that is a known switch: a single leading '-' or '/', no
// surrounding spaces, no extra arguments, letters in any case. Every case exits 0; what differs is
// whether the filter was registered and whether anything was logged.
TEST_F(ToolsProgram, SwitchMatching) {
  Prepare6();
  struct Case {
    std::vector<std::string> args;
    bool runs;
  } cases[] = {
      {{}, false},
      {{"load_isapi"}, false},
      {{" -load_isapi"}, false},
      {{"-load_isapi", "now"}, false},
      {{"-load_isapi "}, false},
      {{"--load_isapi"}, false},
      {{"-LOAD_ISAPI"}, true},
      {{"/Load_Isapi"}, true},
  };
  for (const auto& c : cases) {
    // IIS 6 state and the log are reset for each case, so a registration from an earlier case
    // cannot count for a later one.
    ASSERT_EQ(iis::Seed(6), iis::kOk);
    ClearLog();
    EXPECT_EQ(Run(c.args), 0);
    bool registered = LoadOrder() == "sspifilt,Compression,qorip";
    EXPECT_EQ(registered, c.runs) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(Log().empty(), !c.runs) << (c.args.empty() ? "(none)" : c.args[0]);
  }
}

TEST_F(ToolsProgram, Iis6RoundTrip) {
  Prepare6();
  // The journal size before the first run separates the tool's own entries from the seed's.
  size_t seed = JournalSize();
  EXPECT_EQ(Run({"-load_isapi"}), 0);
  EXPECT_EQ(LoadOrder(), "sspifilt,Compression,qorip");
  EXPECT_EQ(JournalSince(seed, "create"), std::vector<std::string>{"QoripTools create W3SVC/Filters/qorip"});
  EXPECT_EQ(Log(), StringList{"安装过滤器:qorip"});
  EXPECT_EQ(Run({"-load_isapi"}), 0);  // listed already: nothing more
  EXPECT_EQ(Log(), StringList{"安装过滤器:qorip"});

  EXPECT_EQ(Run({"-unload_isapi"}), 0);
  EXPECT_EQ(LoadOrder(), "sspifilt,Compression");
  // Unloading on IIS 6 rewrites the filter list, so the last journal entry is a put on
  // W3SVC/Filters, not a delete.
  EXPECT_EQ(JournalSince(seed).back(), "QoripTools put W3SVC/Filters");
  // A second unload fails with exit 1. The log gains a second unload line and then an error line
  // with nothing after its colon.
  EXPECT_EQ(Run({"/unload_isapi"}), 1);
  EXPECT_EQ(Log(), (StringList{"安装过滤器:qorip", "卸载ISAPI", "卸载ISAPI", "卸载ISAPI出错:"}));
}

// Both passes share one install, so the second pass starts from the files and IIS state the first
// pass left.
TEST_F(ToolsProgram, Iis7RoundTripWithAndWithoutThe64BitModule) {
  for (bool module64 : {true, false}) {
    Prepare("os_major=6\nos_minor=1\nis64bit=1\n", 7, module64);
    // Prepare does not remove the 64-bit module written in the first pass, so it is deleted here.
    // Without that module the tool treats the machine as 32-bit and registers one filter.
    if (!module64) {
      ASSERT_EQ(fs::DeleteFile(inst.ProgramDir() + "iis/qorip64.dll"), fs::kOk);
    }
    size_t seed = JournalSize();
    EXPECT_EQ(Run({"-load_isapi"}), 0) << module64;
    EXPECT_EQ(LoadOrder(), module64 ? "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit,qorip,qorip64"
                                    : "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit,qorip");
    auto creates = JournalSince(seed, "create");
    ASSERT_EQ(creates.size(), module64 ? 2u : 1u);
    // On IIS 7 the registrations run through appcmd, so appcmd, not QoripTools, is the actor in
    // the journal.
    EXPECT_EQ(creates[0], "appcmd create W3SVC/Filters/qorip");
    iis::Object f;
    ASSERT_EQ(iis::Object::Open("IIS://LocalHost/W3SVC/Filters/qorip", f), iis::kOk);
    iis::Value v;
    ASSERT_EQ(f.Get("PreCondition", v), iis::kOk);
    EXPECT_EQ(v.AsText(), "bitness32");
    ASSERT_EQ(f.Get("FilterPath", v), iis::kOk);
    EXPECT_EQ(v.AsText(), inst.ProgramDir() + "iis/qorip.dll");
    EXPECT_TRUE(Log().empty());  // success writes nothing on IIS 7

    EXPECT_EQ(Run({"-unload_isapi"}), 0);
    EXPECT_EQ(LoadOrder(), "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit");
    // There is one delete per registered filter: two with the 64-bit module, one without.
    EXPECT_EQ(JournalSince(seed, "delete").size(), module64 ? 2u : 1u);
    EXPECT_EQ(Log(), StringList{"卸载ISAPI"});
    // Cleared so that the second pass's log checks see only its own lines.
    ClearLog();
  }
}

// Removing a filter that is not listed is not an error, because appcmd's not-listed exit code
// counts as success.
TEST_F(ToolsProgram, Iis7UnloadOfAnUnregisteredFilterSucceeds) {
  Prepare("os_major=6\nos_minor=1\nis64bit=1\n", 7);
  EXPECT_EQ(Run({"-unload_isapi"}), 0);
  EXPECT_EQ(Log(), StringList{"卸载ISAPI"});
  EXPECT_EQ(LoadOrder(), "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit");
}

TEST_F(ToolsProgram, HangingAppcmdEndsTheRegistrationAndNamesTheStep) {
  Prepare("os_major=6\nos_minor=1\nis64bit=1\n", 7);
  // A tool that never ends; the whole registration is bounded by its scaled deadline.
  ASSERT_EQ(fs::WriteFile(appcmd, "#!/bin/sh\nexec sleep 600\n"), fs::kOk);
  chmod(appcmd.c_str(), 0755);
  // Its bound, 180 s scaled, must outlast the tool's way to its first start of appcmd
  // even when a busy machine holds the tool back: at 0.001 (180 ms) a stall before the
  // first start ran the bound out and the log named the step as never started.
  setenv("QOR_TIME_SCALE", "0.01", 1);
  // The 60 s wait only guards the test itself; the tool should give up much sooner, on its scaled
  // bound.
  auto r = platform::process::RunAndWaitArgs(tools, {"-load_isapi"}, 60000);
  ASSERT_TRUE(r.exited) << "still running after a minute";
  EXPECT_EQ(r.exitCode, 1);
  StringList log = Log();
  ASSERT_EQ(log.size(), 1u);
  // Only the prefix is compared, because the logged command line continues with the module path
  // and preCondition.
  const std::string line = "加载ISAPI出错:appcmd未在限定时间内结束：" + inst.MachineRoot() +
                           "Windows/System32/inetsrv/appcmd.exe set config /section:isapiFilters /+[name='qorip'";
  EXPECT_EQ(log[0].substr(0, line.size()), line) << log[0];
}

TEST_F(ToolsProgram, MissingModuleIsLogged) {
  Prepare("os_major=6\nos_minor=1\n", 7);
  // Without the 32-bit module the tool fails before touching IIS: exit 1, one log line naming the
  // missing path, and an unchanged load order.
  ASSERT_EQ(fs::DeleteFile(inst.ProgramDir() + "iis/qorip.dll"), fs::kOk);
  EXPECT_EQ(Run({"-load_isapi"}), 1);
  EXPECT_EQ(Log(), StringList{"加载ISAPI出错:组件不存在（" + inst.ProgramDir() + "iis/qorip.dll),请检查。"});
  EXPECT_EQ(LoadOrder(), "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit");
}

TEST_F(ToolsProgram, RecoverIisRecyclesTheRunningPools) {
  Prepare("os_major=6\nos_minor=1\n", 7);
  size_t seed = JournalSize();
  EXPECT_EQ(Run({"-qor_recoveriis"}), 0);
  // QoripTools recycles each of these seeded pools itself, in this order.
  EXPECT_EQ(JournalSince(seed), (std::vector<std::string>{"QoripTools recycle W3SVC/AppPools/DefaultAppPool",
                                                          "QoripTools recycle W3SVC/AppPools/Classic .NET AppPool",
                                                          "QoripTools recycle W3SVC/AppPools/ShopPool"}));
  EXPECT_EQ(Log(), StringList{"回收应用程序池完成"});

  ClearLog();
  // With adsi=0 in the machine ini the recycle fails. The tool exits 1 and logs the error, then
  // still writes its completion line.
  inst.WriteMachineIni("adsi=0\n");
  EXPECT_EQ(Run({"/QOR_RECOVERIIS"}), 1);
  EXPECT_EQ(Log(), (StringList{"应用错误:无效的语法。，您可以选择重启IIS来完成应用。", "回收应用程序池完成"}));
}

TEST_F(ToolsProgram, SetSecLeavesTheModelledAcls) {
  // admin_group sets the administrators group name that must appear as the first trustee on every
  // path.
  Prepare("os_major=6\nos_minor=1\nadmin_group=管理员组\n", 7);
  // The config files must exist so that their ACLs can be read and checked.
  inst.WriteProgramFile("iis/config.db", "x");
  inst.WriteProgramFile("iis/config.ini", "x");
  EXPECT_EQ(Run({"-qor_setsec"}), 0);
  EXPECT_EQ(Log(), StringList{"设置系统路径权限"});
  // Each path is relative to the program folder. The folder itself and log carry only the
  // administrators and SYSTEM entries; the other paths add Everyone with the listed rights and
  // inheritance.
  struct Case {
    const char* relative;
    const char* everyone;  // nullptr: no entry for Everyone
    uint32_t inheritance;
  } cases[] = {
      {"", nullptr, 0},
      {"iis/qorip.dll", "re", 4},
      {"iis/qorip64.dll", "re", 4},
      {"iis/config.ini", "r", 4},
      {"iis/config.db", "r", 4},
      {"iis/log", "wr", 3},
      {"log", nullptr, 0},
  };
  for (const auto& c : cases) {
    platform::acl::Acl a;
    ASSERT_EQ(platform::acl::Read(inst.ProgramDir() + c.relative, a), 0) << c.relative;
    EXPECT_TRUE(a.isProtected) << c.relative;
    ASSERT_EQ(a.entries.size(), c.everyone ? 3u : 2u) << c.relative;
    EXPECT_EQ(a.entries[0].trustee, "管理员组");
    EXPECT_EQ(a.entries[0].mask, platform::acl::kGenericAll);
    EXPECT_EQ(a.entries[0].inheritance, platform::acl::kSubContainersAndObjects);
    EXPECT_EQ(a.entries[1].trustee, "SYSTEM");
    EXPECT_EQ(a.entries[1].mask, platform::acl::kGenericAll);
    if (c.everyone) {
      // "re" maps to read and execute, "r" to read, and anything else to read and write.
      uint32_t mask = std::string(c.everyone) == "re"  ? platform::acl::kGenericRead | platform::acl::kGenericExecute
                      : std::string(c.everyone) == "r" ? platform::acl::kGenericRead
                                                       : platform::acl::kGenericRead | platform::acl::kGenericWrite;
      EXPECT_EQ(a.entries[2].trustee, "Everyone");
      EXPECT_EQ(a.entries[2].mask, mask) << c.relative;
      EXPECT_EQ(a.entries[2].inheritance, c.inheritance) << c.relative;
    }
  }
}

TEST_F(ToolsProgram, RepairSetsPermissionsAndRegisters) {
  Prepare("os_major=6\nos_minor=1\n", 7);
  // The repair switch both applies the permissions, seen in the three entries on iis/log, and
  // registers both filters.
  EXPECT_EQ(Run({"-qor_repair"}), 0);
  EXPECT_EQ(Log(), StringList{"修复系统"});
  EXPECT_EQ(LoadOrder(), "ASP.Net_4.0_32bit,ASP.Net_4.0_64bit,qorip,qorip64");
  platform::acl::Acl a;
  ASSERT_EQ(platform::acl::Read(inst.ProgramDir() + "iis/log", a), 0);
  EXPECT_EQ(a.entries.size(), 3u);
}
