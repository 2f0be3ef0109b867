// The panel's start: the uninstall key check, what the uninstall removes, the cover
// repair's order, left-overs, one panel per account and the offer to end other panels.
#include "panel/qor_ip_app.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/coding.h"
#include "common/config.h"
#include "common/hardware.h"
#include "common/ini_reader.h"
#include "common/md5.h"
#include "common/program_paths.h"
#include "common/system_info.h"
#include "platform/ui/ui_hooks.h"
#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/fs.h"
#include "platform/iis.h"
#include "platform/instance.h"
#include "platform/paths.h"
#include "platform/ui/dialog.h"
#include "panel/qor_ip_dlg.h"
#include "panel/panel_globals.h"
#include "panel/qor_repair.h"
#include "tests/support/fake_program.h"
#include "tests/support/temp_install.h"
#include "tests/support/wait.h"
#include "tests/ui/ui_host_fixture.h"
#include "resources/panel_resources.h"

// Declared here so that posix_spawn can give the spawned programs this test's environment.
extern char** environ;

namespace fs = platform::fs;

namespace {

class QorIpApp : public qortest::UiHostTest {
 protected:
  // The clock is frozen at a fixed value, and paused steps move it forward, which lets tests
  // compare exact times.
  void SetUp() override {
    install_.WriteMachineIni();
    platform::clock::SetFake(1800000000);
  }
  void TearDown() override {
    platform::clock::ClearFake();
    // Both instance names are released so that one test's claim cannot turn the next test's start
    // into a second start.
    platform::instance::ReleaseInstance(CQorIPApp::InstanceName());
    platform::instance::ReleaseInstance(CQorIPApp::kMutexName);
  }

  void StoreKey(const std::string& ukey) {
    // The library file is only a marker: Uninstalled judges whether the uninstall ran by its
    // absence.
    install_.WriteProgramFile("iplib.db", "1|2|3|4|5*");
    const std::string record = RecordFilePath();
    ASSERT_EQ(fs::MakeDirs(platform::ParentDir(record)), fs::kOk);
    ASSERT_EQ(fs::WriteFile(record, "[qor]\nukey=" + ukey + "\n"), fs::kOk);
  }
  bool Uninstalled() const { return !fs::Exists(install_.ProgramDir() + "iplib.db"); }

  qortest::TempInstall install_;
};

}  // namespace

// Arguments that are empty or contain a blank are wrapped in double quotes; the others are joined
// as they are, one blank apart.
TEST(QorIpAppCommandLine, JoinsArgumentsAsWindowsShowsThem) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"/opt/qor/QorIP"}, "/opt/qor/QorIP"},
      {{"QorIP", "/unload", "abc"}, "QorIP /unload abc"},
      {{"/opt/my qor/QorIP", "/cover"}, "\"/opt/my qor/QorIP\" /cover"},
      {{"QorIP", "", "a b"}, "QorIP \"\" \"a b\""},
  };
  for (auto& c : cases) {
    std::vector<char*> argv;
    // argv needs non-const char*, which is why the loop takes each case by non-const reference.
    for (auto& a : c.args) argv.push_back(a.data());
    EXPECT_EQ(CQorIPApp::CommandLineFromArgs(static_cast<int>(argv.size()), argv.data()), c.line);
  }
}

// The switch is matched without regard to case, in / or - form. Leading underscores are dropped,
// and the rest is taken as the key, lower-cased and digested. That digest is compared with the
// stored value, whose own leading underscores are dropped, or with the fixed digest when nothing
// is stored. A refusal shows the digest of what was given, and the bare switch with a stored key
// gets error 0.
TEST_F(QorIpApp, UninstallKeyDecides) {
  const std::string fixed = CQorIPApp::DefaultUninstallKey();
  ASSERT_EQ(fixed, Md5Hex("_&4pzkq"));
  struct Case {
    const char* what;
    std::string stored;
    std::string commandLine;
    std::string box;  // empty: the uninstall runs
  } cases[] = {
      {"no key stored, the fixed digest", "", "QorIP /unload" + fixed, ""},
      {"capitals and the dash form", "", "QorIP -UNLOAD" + fixed, ""},
      {"a prefix of underscores is dropped", "", "QorIP /unload__" + fixed, ""},
      {"the switch inside a longer word", "", "QorIP /unloadable", "卸载参数错误1：" + Md5Hex("able")},
      {"no key at all", "", "QorIP /unload", "卸载参数错误1：" + Md5Hex("")},
      {"a blank is part of the key", "", "QorIP /unload " + fixed, "卸载参数错误1：" + Md5Hex(" " + fixed)},
      {"a stored key takes any text with its digest", Md5Hex("secret"), "QorIP /unloadsecret", ""},
      {"underscores go from the stored value too", "__" + Md5Hex("secret"), "QorIP /unloadsecret", ""},
      {"the fixed digest is no key when one is stored", Md5Hex("secret"), "QorIP /unload" + fixed,
       "卸载参数错误1：" + Md5Hex(fixed)},
      {"the key is lower-cased, the stored value is not", Md5Hex("Secret"), "QorIP /unloadSecret",
       "卸载参数错误1：" + Md5Hex("secret")},
      {"the bare switch with a stored key", Md5Hex("secret"), " /unload", "卸载参数错误0。"},
      {"the bare switch without a stored key", "", " -unload", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreKey(c.stored);
    if (!c.box.empty()) Host().ExpectMessageBox(c.box, kIdOk);
    bool repaired = false;
    // The four callbacks are the main window, then the permissions, service and tray repair steps,
    // in the order the cover test names them. Opening the window here fails the test.
    CQorIPApp app({[&](CQorIPApp&) { ADD_FAILURE() << "window opened"; }, [&] { repaired = true; }, {}, {}});
    // Every case ends the start with false, whether the uninstall ran or was refused.
    EXPECT_FALSE(app.InitInstance(c.commandLine));
    EXPECT_EQ(Uninstalled(), c.box.empty());
    EXPECT_FALSE(repaired);
  }
}

TEST_F(QorIpApp, UnloadWinsOverCover) {
  StoreKey("");
  bool repaired = false;
  // All three repair steps set the same flag, so any one of them running makes the test fail.
  CQorIPApp app({{}, [&] { repaired = true; }, [&] { repaired = true; }, [&] { repaired = true; }});
  app.InitInstance("QorIP /cover /unload" + CQorIPApp::DefaultUninstallKey());
  EXPECT_TRUE(Uninstalled());
  EXPECT_FALSE(repaired);
}

TEST_F(QorIpApp, UninstallRemovesTheInstalledFilesOnly) {
  // The toolbox's pauses shrink; the panel's bound on it, read first, stays whole.
  (void)platform::clock::TimeScale();
  ::setenv("QOR_TIME_SCALE", "0.05", 1);
  // Unsets the variable on every way out of the test, including a failed ASSERT.
  struct Unset {
    ~Unset() { ::unsetenv("QOR_TIME_SCALE"); }
  } unset;
  const char* removed[] = {"iplib.db",  "iis/qorip.dll", "iis/config.db", "iis/config.ini", "log/qor.log", "config.db",
                           "config.ini", "ReadMe.txt",   "qorip",         "qoripsvc",       "QoripPanel"};
  const char* kept[] = {"log/qor2026-12-09.log", "iis/qorip64.dll", "other.txt"};
  // Both filter modules registered on a 64-bit IIS 7; without appcmd the removal fails.
  for (bool appcmdRuns : {true, false}) {
    SCOPED_TRACE(appcmdRuns ? "appcmd runs" : "no appcmd");
    for (const char* name : removed) install_.WriteProgramFile(name, "x");
    for (const char* name : kept) install_.WriteProgramFile(name, "x");
    ASSERT_EQ(fs::MakeDirs(install_.ProgramDir() + "iis/log"), fs::kOk);
    install_.WriteMachineIni("is64bit=1\n");
    const std::string inetsrv = install_.MachineRoot() + "Windows/System32/inetsrv/";
    ASSERT_EQ(fs::MakeDirs(inetsrv), fs::kOk);
    ASSERT_FALSE(qortest::InstallProgram("appcmd", inetsrv).empty());
    ASSERT_EQ(platform::iis::Seed(7), 0u);
    for (const char* name : {"qorip", "qorip64"})
      ASSERT_EQ(platform::iis::AddFilter({name, install_.ProgramDir() + "iis/" + name + ".dll", "", true}), 0u);
    if (!appcmdRuns) ASSERT_EQ(fs::DeleteFile(inetsrv + "appcmd"), fs::kOk);
    ASSERT_FALSE(qortest::InstallProgram("QoripTools", install_.ProgramDir()).empty());
    CQorIPApp app;
    // Uninstall reports 1 in both passes, even when the filters could not be removed.
    EXPECT_EQ(app.Uninstall(), 1);
    for (const char* name : removed) EXPECT_FALSE(fs::Exists(install_.ProgramDir() + name)) << name;
    EXPECT_FALSE(fs::Exists(install_.ProgramDir() + "QoripTools"));
    for (const char* name : kept) EXPECT_TRUE(fs::IsFile(install_.ProgramDir() + name)) << name;
    // The empty request-log folder goes; the module folder still holds the 64-bit module.
    EXPECT_FALSE(fs::Exists(install_.ProgramDir() + "iis/log"));
    EXPECT_TRUE(fs::IsDirectory(install_.ProgramDir() + "iis"));
    std::vector<platform::iis::FilterEntry> filters;
    ASSERT_EQ(platform::iis::ListFilters(filters), 0u);
    const auto ours =
        std::count_if(filters.begin(), filters.end(), [](const auto& f) { return f.name.starts_with("qorip"); });
    // Without appcmd, both filters remain registered.
    EXPECT_EQ(ours, appcmdRuns ? 0 : 2);
    const std::string log = install_.ReadProgramFile("log/QoripTools.log");
    EXPECT_EQ(log.find("卸载ISAPI出错:") != std::string::npos, !appcmdRuns) << log;
    // The tool's log is deleted so that the next pass reads only its own entries.
    ASSERT_EQ(fs::DeleteFile(install_.ProgramDir() + "log/QoripTools.log"), fs::kOk);
  }
}

TEST_F(QorIpApp, CoverRepairRunsItsStepsInOrderWithTheirPauses) {
  std::vector<std::pair<std::string, int64_t>> steps;
  const int64_t start = platform::clock::NowMs();
  // The returned callback captures name by value, because the parameter of step is gone by the
  // time the repair calls it.
  auto step = [&](const char* name) { return [&, name] { steps.emplace_back(name, platform::clock::NowMs() - start); }; };
  CQorIPApp app({[&](CQorIPApp&) { ADD_FAILURE() << "window opened"; }, step("permissions"), step("service"),
                 step("tray")});
  install_.WriteProgramFile("iplib.db", "kept");
  // A store to read first, so that no new one is made (which holds its caller 100 ms).
  install_.WriteProgramFile("iis/config.db", "");
  EXPECT_FALSE(app.InitInstance("QorIP /COVER"));
  // Each step comes 200 ms after the one before it on the frozen clock.
  std::vector<std::pair<std::string, int64_t>> expected = {{"permissions", 200}, {"service", 400}, {"tray", 600}};
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(fs::IsFile(install_.ProgramDir() + "iplib.db"));
}

TEST_F(QorIpApp, LeftOversOfReplacedFilesGo) {
  const char* gone[] = {"qorip.del", "qoripsvc.del", "iis/qorip.dll.del", "iis/qorip64.dll.del", "QoripPanel.del",
                        "QoripTools.del"};
  for (const char* name : gone) install_.WriteProgramFile(name, "x");
  install_.WriteProgramFile("keep.del", "x");
  // Only the listed names are removed; another .del file stays, and so does a folder that carries
  // a listed name.
  CQorIPApp::DeleteLeftOvers();
  for (const char* name : gone) EXPECT_FALSE(fs::Exists(install_.ProgramDir() + name)) << name;
  EXPECT_TRUE(fs::IsFile(install_.ProgramDir() + "keep.del"));
  // A folder of that name is not a left-over file.
  ASSERT_EQ(fs::MakeDirs(install_.ProgramDir() + "qorip.del"), fs::kOk);
  CQorIPApp::DeleteLeftOvers();
  EXPECT_TRUE(fs::IsDirectory(install_.ProgramDir() + "qorip.del"));
}

TEST_F(QorIpApp, SecondStartBringsTheFirstForwardOrEnds) {
  CQorIPApp first;
  ASSERT_TRUE(first.ClaimSingleInstance());
  // Before the first panel has a window there is nothing to bring forward.
  CQorIPApp early;
  // A second start before the first has a window ends with exit code -1; once the window is set,
  // it ends with 0.
  EXPECT_FALSE(early.ClaimSingleInstance());
  EXPECT_EQ(early.ExitCode(), -1);

  ui::Dialog window(1);
  window.ShowWindow(ui::ShowMode::Minimize);
  ASSERT_TRUE(window.IsMinimized());
  first.SetMainWindow(&window);
  CQorIPApp second;
  EXPECT_FALSE(second.ClaimSingleInstance());
  EXPECT_EQ(second.ExitCode(), 0);
  // The first panel restores its window on its own thread.
  EXPECT_TRUE(qortest::WaitFor([&] {
    Host().RunFor(10);
    return !window.IsMinimized();
  }));
  // Cleared before the window goes out of scope, so the first panel never holds a destroyed
  // window.
  first.SetMainWindow(nullptr);
}

TEST_F(QorIpApp, SecondStartAlsoBringsTheOpenPopupForward) {
  ui::ResourceSet resources;
  for (int id : {9200, 9201}) {
    ui::DialogTemplate t;
    t.id = id;
    t.cx = 100;
    t.cy = 50;
    t.fontFace = "宋体";
    resources.AddDialog(t);
  }
  UseResources(resources);
  CQorIPApp first;
  ASSERT_TRUE(first.ClaimSingleInstance());
  ui::Dialog window(9200);
  ASSERT_TRUE(window.Create());
  first.SetMainWindow(&window);
  ui::Dialog popup(9201);
  // This runs inside DoModal, so the second start happens while the popup is open. EndDialog then
  // lets DoModal return.
  Host().WhenShown(9201, [&](ui::Dialog& d) {
    CQorIPApp second;
    EXPECT_FALSE(second.ClaimSingleInstance());
    // The first panel answers on its own thread and acts on the window thread.
    qortest::WaitFor([&] {
      Host().RunPending();
      return !Host().LogStartingWith("activate 9201").empty();
    });
    d.EndDialog(kIdOk);
  });
  popup.DoModal();
  const std::vector<std::string>& log = Host().Log();
  const auto main = std::find(log.begin(), log.end(), "activate 9200");
  const auto shown = std::find(log.begin(), log.end(), "activate 9201");
  EXPECT_NE(main, log.end());
  EXPECT_NE(shown, log.end());
  // The main window is activated before the popup, which leaves the popup on top.
  EXPECT_LT(main, shown);
  first.SetMainWindow(nullptr);
  window.DestroyWindow();
}

TEST_F(QorIpApp, EveryOtherPanelIsOfferedOnce) {
  // Two stand-in panels: copies of a program that waits. Their name is this test's own,
  // so that panels other tests run at the same time are not asked about.
  const std::string name = "QorIPt" + std::to_string(::getpid());
  ASSERT_EQ(fs::MakeDirs(install_.Base() + "other"), fs::kOk);
  const std::string copy = qortest::CopySleeper(install_.Base() + "other/", name);
  ASSERT_FALSE(copy.empty());
  pid_t pids[2] = {-1, -1};
  for (pid_t& pid : pids) {
    std::string arg0 = name;
    char arg1[] = "60";
    char* argv[] = {arg0.data(), arg1, nullptr};
    ASSERT_EQ(posix_spawn(&pid, copy.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  // A spawned child carries the test's own name until its exec is done.
  ASSERT_TRUE(qortest::WaitFor([&] {
    StringList ids, accounts;
    return CHardware().ListProcessOwners(name + ".exe", ids, accounts) == 2;
  }));
  const std::string question = "检测到账户 " + GetCurrentUser() + " 正在运行网站访问控制系统进程，是否结束对方进程？";
  Host().ExpectMessageBox(question, kIdNo);
  // One question per process, answered No and then Yes; the test expects the first process kept
  // and the second ended.
  Host().ExpectMessageBox(question, kIdYes);
  CQorIPApp app;
  app.OfferOtherPanels(name + ".exe");
  // The first process was kept, the second ended.
  int status = 0;
  // WNOHANG returns 0 while the child is still alive.
  EXPECT_EQ(::waitpid(pids[0], &status, WNOHANG), 0);
  const bool ended = qortest::WaitChildEnd(pids[1]);
  EXPECT_TRUE(ended);
  ::kill(pids[0], SIGKILL);
  ::waitpid(pids[0], &status, 0);
  // The ended child has already been reaped by WaitChildEnd, so it is killed and waited on here
  // only if it did not end.
  if (!ended) {
    ::kill(pids[1], SIGKILL);
    ::waitpid(pids[1], &status, 0);
  }
}

namespace {

// The panel's store pointed at this test's installation, unloaded, as a new process has it.
class QorIpAppStore : public QorIpApp {
 protected:
  // ResetStore clears the loaded key and text, so the next load reads the file as a new process
  // would.
  void SetUp() override {
    QorIpApp::SetUp();
    ASSERT_EQ(fs::MakeDirs(install_.ProgramDir() + "iis"), fs::kOk);
    ResetStore();
  }
  void TearDown() override {
    // The global store is pointed away from the temporary installation before that installation is
    // removed.
    g_Config.SetPath("");
    g_Config.SetModuleDir("");
    QorIpApp::TearDown();
  }
  void ResetStore() {
    g_Config.SetModuleDir(install_.ProgramDir());
    g_Config.SetPath(StorePath());
    g_Config.SetKey(0);
    g_Config.SetText("");
  }
  std::string StorePath() const { return install_.ProgramDir() + "iis/config.db"; }
  // The key comes from the machine's key text, the same key the panel encodes its store with.
  static uint32_t MachineKey() { return TextToKey(CHardware().GetMachineKeyText()); }
  std::string FileBytes(const std::string& path) const {
    std::string bytes;
    const auto rc = fs::ReadFile(path, bytes);
    EXPECT_TRUE(rc == fs::kOk || rc == fs::kFileNotFound) << rc.Text();
    return bytes;
  }
  // A missing store decodes from empty bytes, since FileBytes returns nothing for a missing file.
  std::string StoredText() const { return DecodeText(MachineKey(), FileBytes(StorePath())); }
  void WriteStore(const std::string& plain, uint32_t key = MachineKey()) const {
    ASSERT_EQ(fs::WriteFile(StorePath(), EncodeText(key, plain)), fs::kOk);
  }
};

// The text a first start saves. Each saved block ends with "<0>", so a block added later gets its
// own end marker.
constexpr const char* kDefaults =
    "<KeyLogDelDays>0</KeyLogDelDays><KeyLogOn>1</KeyLogOn><KeyShowPanel>1</KeyShowPanel><0>";

}  // namespace

TEST_F(QorIpAppStore, FirstStartSavesTheDefaultsAndALaterOneKeepsTheUsersChoice) {
  // With no store file, the defaults are saved.
  LoadPanelStore(g_Config, true);
  EXPECT_EQ(StoredText(), kDefaults);
  EXPECT_EQ(g_Config.GetShowPanel(), "1");

  const std::string chosen = "<KeyLogOn>0</KeyLogOn><KeyShowPanel>0</KeyShowPanel><KeyLogDelDays>7</KeyLogDelDays><0>";
  WriteStore(chosen);
  const std::string bytes = FileBytes(StorePath());
  ResetStore();
  LoadPanelStore(g_Config, true);
  // A store that already has every default is not rewritten: its bytes stay as they were.
  EXPECT_EQ(FileBytes(StorePath()), bytes);
  EXPECT_EQ(g_Config.GetLogOn(), "0");
  // A store of an older start that lacks some of them gets those only.
  WriteStore("<KeySystem>1</KeySystem><KeyLogOn>0</KeyLogOn><0>");
  ResetStore();
  LoadPanelStore(g_Config, true);
  // Only the missing keys are added, as a new block after the old one; the stored KeyLogOn of 0 is
  // kept.
  EXPECT_EQ(StoredText(),
            "<KeySystem>1</KeySystem><KeyLogOn>0</KeyLogOn><0><KeyLogDelDays>0</KeyLogDelDays>"
            "<KeyShowPanel>1</KeyShowPanel><0>");
}

// Counts the reads of one file while it lives.
class FileReads {
 public:
  explicit FileReads(std::string path) : m_path(std::move(path)) {
    // Counts every open for reading of exactly this path and lets each call go on without a fault.
    // The counter is atomic because the callback can run on any thread.
    m_guard.When([this](const platform::faults::Call& c) {
      if (c.OpensForReading() && c.path == m_path) ++m_reads;
      return platform::faults::Fault{};
    });
  }
  int Count() const { return m_reads; }

 private:
  std::string m_path;
  std::atomic<int> m_reads{0};
  // Declared last so that it is destroyed first, which stops the callback before m_path and
  // m_reads are gone.
  platform::faults::Guard m_guard;  // last: it goes first
};

// A large store makes every extra read of a start cost: a start with windows reads it
// exactly once until its main window is open, and the defaults a first start gives it
// are saved all the same.
TEST_F(QorIpAppStore, AStartReadsTheStoreOnce) {
  UseResources(res::PanelResources());
  for (const std::string& stored : {std::string(), std::string("<KeySystem>1</KeySystem><0>")}) {
    SCOPED_TRACE(stored);
    const auto rc = fs::DeleteFile(StorePath());
    ASSERT_TRUE(rc == fs::kOk || rc == fs::kFileNotFound) << rc.Text();
    if (!stored.empty()) WriteStore(stored);
    ResetStore();
    bool windowRan = false;
    int reads = -1;
    {
      FileReads counted(StorePath());
      CQorIPApp app({[&](CQorIPApp&) {
                       // The main window as the program opens it, splash and pages.
                       CQorIPDlg dlg;
                       dlg.SetNoticeFetcher(nullptr);
                       windowRan = dlg.Create(nullptr);
                       dlg.DestroyWindow();
                     },
                     {}, {}, {}});
      EXPECT_FALSE(app.InitInstance("QorIP"));
      reads = counted.Count();
    }
    EXPECT_TRUE(windowRan);
    // With no file there is nothing to read. With a file the start reads it once, and the defaults
    // are still added to it as a new block.
    EXPECT_EQ(reads, stored.empty() ? 0 : 1);
    const std::string settled = stored.empty() ? std::string(kDefaults) : stored + kDefaults;
    EXPECT_EQ(StoredText(), settled);
    EXPECT_EQ(g_Config.GetShowPanel(), "1");
    // The start claimed both instance names, and the next iteration must be able to claim them
    // again.
    platform::instance::ReleaseInstance(CQorIPApp::InstanceName());
    platform::instance::ReleaseInstance(CQorIPApp::kMutexName);
  }
}

TEST_F(QorIpAppStore, UndecodableStoreIsKeptToldOnceAndSavedOver) {
  // Encoding with a key one above the machine's makes the file impossible to decode with the
  // machine's key.
  const std::string bytes = EncodeText(MachineKey() + 1, "<KeySystem>1</KeySystem><0>");
  ASSERT_EQ(fs::WriteFile(StorePath(), bytes), fs::kOk);
  Host().ExpectMessageBox(kConfigUndecodablePanelText, kIdOk);
  LoadPanelStore(g_Config, true);
  // The original bytes are kept beside the store, and the store itself is overwritten with the
  // defaults.
  EXPECT_EQ(FileBytes(StorePath() + ".bad"), bytes);
  EXPECT_EQ(StoredText(), kDefaults);
  // A later load (after a rule edit) tells nothing more, and saving works.
  EXPECT_EQ(g_Config.Load(), 1);
  g_Config.SetSystem("1");
  EXPECT_EQ(g_Config.Save(), 1);
  EXPECT_EQ(StoredText(), std::string(kDefaults) + "<KeySystem>1</KeySystem><0>");
  EXPECT_EQ(Host().MessageBoxes().size(), 1u);
}

TEST_F(QorIpAppStore, CoverRepairFollowsTheStoredTraySetting) {
  install_.WriteProgramFile("QoripPanel", "tray");
  const struct {
    const char* what;
    std::string stored;  // empty: no store yet
  } cases[] = {
      {"the tray on", "<KeySystem>1</KeySystem><KeyShowPanel>1</KeyShowPanel><0>"},
      {"a new installation", ""},
  };
  // ShellOpens is not cleared between cases, so the expected count goes up by one each time.
  size_t opens = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rc = fs::DeleteFile(StorePath());
    ASSERT_TRUE(rc == fs::kOk || rc == fs::kFileNotFound) << rc.Text();
    if (!c.stored.empty()) WriteStore(c.stored);
    ResetStore();
    CQorIPApp app({[&](CQorIPApp&) { ADD_FAILURE() << "window opened"; }, {}, {},
                   [] { CQorRepair().RepairTray(); }});
    // With the tray on or with no store, the repair starts the tray program with -autorun, leaves
    // Word5 unset to 99 and the autorun entry present, and keeps the tray setting at 1.
    EXPECT_FALSE(app.InitInstance("QorIP /cover"));
    ASSERT_EQ(Host().ShellOpens().size(), ++opens);
    EXPECT_EQ(Host().ShellOpens().back().file, install_.ProgramDir() + "QoripPanel");
    EXPECT_EQ(Host().ShellOpens().back().parameters, "-autorun");
    EXPECT_NE(CIniReader(Build::Panel).ReadValue("System", "Word5"), "99");
    EXPECT_EQ(CHardware().RemoveTrayAutorun(), 1);
    EXPECT_EQ(g_Config.GetShowPanel(), "1");
  }
}

TEST_F(QorIpAppStore, CoverRepairTellsNothingAndLeavesAnUndecodableStoreToTheNextStart) {
  const std::string bytes = EncodeText(MachineKey() + 1, "<KeyShowPanel>0</KeyShowPanel><0>");
  ASSERT_EQ(fs::WriteFile(StorePath(), bytes), fs::kOk);
  CQorIPApp app({[&](CQorIPApp&) { ADD_FAILURE() << "window opened"; }, {}, {}, {}});
  // A cover start shows no box and does not overwrite the store; it only keeps a copy of it. The
  // tray setting in memory is the default 1, not the stored 0.
  app.InitInstance("QorIP /cover");
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_EQ(FileBytes(StorePath()), bytes);
  EXPECT_EQ(FileBytes(StorePath() + ".bad"), bytes);
  EXPECT_EQ(g_Config.GetShowPanel(), "1");
}
