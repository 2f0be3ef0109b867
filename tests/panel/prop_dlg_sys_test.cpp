// The system page on the test host, in a temporary installation with stand-in
// programs; the download answers and the process checks are scripted.
#include "panel/prop_dlg_sys.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>

#include "common/daily_log.h"
#include "common/iis_sites.h"
#include "common/ini_reader.h"
#include "common/tag_text.h"
#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/ui/ui_hooks.h"
#include "resources/panel_sys_ids.h"
#include "tests/panel/sys_page_fixture.h"
#include "tests/support/update_server.h"
#include "tests/support/wait.h"
#include "common/update_endpoint.h"
#include "platform/iis.h"

namespace {

using namespace res::panel;

// Replaces the page's download and its running-program lookup with answers a test sets before
// Create and reads after Finish. The download thread writes urls and updatingDuringRequest and
// takes from replies, so those fields are only safe to read once the threads have been joined.
class ScriptedSysPage : public CPropDlgSys {
 public:
  // Joins before the members go, because a download thread still running would otherwise write
  // into a destroyed urls or replies.
  ~ScriptedSysPage() override { JoinThreads(); }
  // One reply is taken per request, front first; when the queue is empty the request gets result 2
  // and no text.
  std::deque<std::pair<int, std::string>> replies;
  // Every URL asked, in order, recorded before any branch so that real requests are counted too.
  std::vector<std::string> urls;
  // The count FindProgram gives for the service program; 0 makes the page report on opening that
  // the service was stopped.
  int serviceRuns = 1;
  int trayRuns = 1;
  // The global updating flag as the last request saw it, so a test can show that the flag was set
  // while the request ran.
  bool updatingDuringRequest = false;
  // While set, a request waits until release is asked (or the page stops it).
  bool hold = false;
  // Signalled by the test with RequestStop to let a held request go on.
  platform::StopToken release;
  // The real request instead of the script.
  bool real = false;

  using CPropDlgSys::JoinThreads;

 protected:
  // On the download's thread.
  int HttpGet(const std::string& url, std::string& reply, const platform::StopToken* stop) override {
    // Recorded first, so that the stall test's real request still shows up in urls.
    urls.push_back(url);
    updatingDuringRequest = g_bIpLibUpdating;
    // With real set, hold and replies play no part and the base request does all the work.
    if (real) return CPropDlgSys::HttpGet(url, reply, stop);
    // The wait is bounded by 20000, so a test that forgets to signal release still ends.
    if (hold) release.WaitForStop(20000);
    // Result 2 is what the download cases treat as a network failure, which is why an empty script
    // reads as a network that is down.
    if (replies.empty()) return 2;
    auto [r, text] = replies.front();
    replies.pop_front();
    reply = text;
    return r;
  }
  // Only an exact match on the service's file name gets serviceRuns; any other name, including the
  // tray program, gets trayRuns.
  int FindProgram(const std::string& exeName) override {
    return exeName == "qoripsvc.exe" ? serviceRuns : trayRuns;
  }
};

// A library the table reads, n bytes long (the "*" after its record make no record).
std::string Code(size_t n) {
  // This record is 18 characters, so Code(101) is the record followed by 83 '*'. A length below 18
  // would cut the record itself, and every call here passes at least 100.
  std::string text = "16777216|255|1|0|0";
  text.resize(n, '*');
  return text;
}

// Each test gets the tool program written into the installation, so StubArgs can show the
// arguments the page passed to it. Both library addresses are set to test hosts that the scripted
// HttpGet never contacts.
class PropDlgSysTest : public qortest::SysPageTest {
 protected:
  PropDlgSysTest() {
    WriteStub("QoripTools");
    g_Global.m_strIpLibUrl1 = "http://one.test/ip";
    g_Global.m_strIpLibUrl2 = "http://two.test/ip";
  }
  // The tray setting is saved as hidden, so opening the page starts no tray program unless a test
  // turns it back on. The ASSERT only returns from this helper, so a failed save still lets the
  // test body go on.
  void StoreSwitch(const char* system) {
    g_Config.SetSystem(system);
    g_Config.SetShowPanel("0");
    ASSERT_EQ(g_Config.Save(), 1);
  }
  // Opens the page with a current library, so that the first check asks nothing.
  void Open(ScriptedSysPage& page, const std::string& word30 = "2026-12-01 10:00:00") {
    m_install.WriteProgramFile("iplib.db", "1|2|CN|11|0");
    CIniReader(Build::Panel).SetWord30(word30);
    ASSERT_TRUE(page.Create());
  }
  // The download's thread has ended and what it posted has run.
  void Finish(ScriptedSysPage& page) {
    // Joining first means everything the thread posted is already queued; RunPending then runs it
    // on the window thread, where the page changes its controls.
    page.JoinThreads();
    Host().RunPending();
  }
  std::string OpLog() {
    std::string text;
    // A daily log that does not exist yet counts as empty, so an empty result means nothing was
    // logged.
    const auto rc = platform::fs::ReadFile(DailyLogPath(g_LogDir), text);
    EXPECT_TRUE(rc == platform::fs::kOk || rc == platform::fs::kFileNotFound) << rc.Text();
    return text;
  }
};

// RunFor(2000) lets the page's delayed first check run. With the switch off, the page tells the
// tool to unload the filter but saves nothing: the apply stamp deleted beforehand stays absent and
// the operation log stays empty.
TEST_F(PropDlgSysTest, OpeningWithTheSwitchOffUnloadsTheFilterWithoutSaving) {
  StoreSwitch("0");
  const std::string stamp = m_install.ProgramDir() + "iis/apply.db";
  ASSERT_EQ(platform::fs::DeleteFile(stamp), platform::fs::kOk);
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  EXPECT_EQ(StubArgs("QoripTools"), "-unload_isapi\n");
  EXPECT_EQ(page.ItemText(kIdcSysMasterSwitch), "系统总开关（已关闭）");
  EXPECT_EQ(page.IsItemChecked(kIdcSysMasterSwitch), 0);
  EXPECT_EQ(page.ColorsOf(page.Item(kIdcSysMasterSwitch)).text, ui::Rgb(255, 0, 0));
  EXPECT_FALSE(platform::fs::Exists(stamp));
  EXPECT_EQ(OpLog(), "");
  EXPECT_EQ(page.ItemText(kIdcSysIpLibTime), "IP库时间：2026-12-01 10:00:00");
  EXPECT_TRUE(Host().MessageBoxes().empty());
}

// The click sends the load command after the earlier unload, saves the switch and version, and
// sets the restart flag. A second CConfig using the same key reads the file back, which proves the
// change reached the disk and is not only held in g_Config.
TEST_F(PropDlgSysTest, TurningTheSwitchOnSavesLoadsTheFilterAndAsksForARestart) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  ASSERT_TRUE(page.Click(kIdcSysMasterSwitch));
  EXPECT_EQ(StubArgs("QoripTools"), "-unload_isapi\n-load_isapi\n");
  EXPECT_EQ(page.ItemText(kIdcSysMasterSwitch), "系统总开关（已开启）");
  EXPECT_EQ(page.ColorsOf(page.Item(kIdcSysMasterSwitch)).text, ui::Rgb(11, 109, 18));
  EXPECT_TRUE(page.IsItemEnabled(kIdcSysMasterSwitch));
  EXPECT_EQ(g_Global.m_bNeedRestartIis.load(), 1);
  EXPECT_NE(OpLog().find("[保存]开启网站访问控制系统"), std::string::npos);
  CConfig reread;
  reread.SetModuleDir(m_install.ProgramDir());
  reread.SetKey(g_Config.GetKey());
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.GetSystem(), "1");
  EXPECT_EQ(reread.GetSystemVersion(), "1.3.2");
  // The restart hint is refreshed on a timer rather than at the click, so the test has to advance
  // the host before it checks the hint.
  Host().RunFor(500);
  EXPECT_EQ(page.ItemText(kIdcSysRestartHint), "配置变更，需要重启IIS立即生效");
}

TEST_F(PropDlgSysTest, AFailedSaveTurnsTheSwitchBackAndSaysSo) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  {
    // While the guard lives, every call that changes a path containing config.db fails. The guard
    // leaves scope before the checks, so they read the files normally.
    platform::faults::Guard faults;
    faults.When([](const platform::faults::Call& c) {
      return c.Changes() && c.path.find("config.db") != std::string_view::npos ? platform::faults::Fault::Fail(28) : platform::faults::Fault{};
    });
    Host().ExpectMessageBox("发生错误，保存失败！", kIdOk);
    page.Click(kIdcSysMasterSwitch);
  }
  EXPECT_EQ(page.IsItemChecked(kIdcSysMasterSwitch), 0);
  EXPECT_EQ(page.ItemText(kIdcSysMasterSwitch), "系统总开关（已关闭）");
  EXPECT_EQ(g_Config.GetSystem(), "0");
  EXPECT_EQ(g_Global.m_bNeedRestartIis.load(), 0);
  EXPECT_EQ(OpLog(), "");
}

// The library exists but its stored time is empty, so the label shows a dash and the offer still
// comes. After 1900 there is no box and at 2000 there is one, which places the check at two
// seconds after opening.
TEST_F(PropDlgSysTest, AnEmptyLibraryTimeOffersTheDownloadEvenWithALibrary) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page, "");
  EXPECT_EQ(page.ItemText(kIdcSysIpLibTime), "IP库时间：-");
  Host().RunFor(1900);
  EXPECT_TRUE(Host().MessageBoxes().empty());
  Host().ExpectMessageBox("IP库不存在或IP库时间不正确", kIdCancel);
  Host().RunFor(100);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  EXPECT_EQ(Host().MessageBoxes()[0].caption, "通知");
  // Cancelling the offer sends no request.
  EXPECT_TRUE(page.urls.empty());
  // The check runs once only.
  Host().RunFor(5000);
  EXPECT_EQ(Host().MessageBoxes().size(), 1u);
}

// adsi=0 in the machine settings makes the administration check fail. Both boxes come from the
// first check: the stopped-service question first and the administration error second.
TEST_F(PropDlgSysTest, AStoppedServiceAndAFailingAdministrationAreReported) {
  m_install.WriteMachineIni("adsi=0\n");
  StoreSwitch("0");
  ScriptedSysPage page;
  page.serviceRuns = 0;
  Open(page);
  Host().ExpectMessageBox("系统进程被停止", kIdCancel);
  Host().ExpectMessageBox("ADSI检测发生错误", kIdOk);
  Host().RunFor(2000);
  ASSERT_EQ(Host().MessageBoxes().size(), 2u);
  EXPECT_EQ(Host().MessageBoxes()[1].caption, "组件错误");
}

// libraryPresent false deletes the library after opening, so the page opens with one but downloads
// without one. box is what the single box shown must contain, link is the update link's text
// afterwards, written says whether the library and its time were replaced, and requests is how
// many URLs were asked, where 2 means the second address was tried.
struct DownloadCase {
  const char* name;
  bool libraryPresent;
  std::vector<std::pair<int, std::string>> replies;
  const char* box;  // part of the one message shown
  const char* link;
  bool written;
  size_t requests;
};

// "current" answers with the time written without its blank, the same form the URL carries, and
// with a library present the update is refused as already current. The missing-library case is
// written even though its time matches the stored one. A code of 100 bytes is refused and one of
// 101 is accepted. An untagged first answer makes the page ask the second address, whose answer is
// then judged only by its tags, so an untagged "[error]" text there is reported as a failed fetch.
TEST_F(PropDlgSysTest, DownloadOutcomes) {
  const std::string stored = "2026-12-01 10:00:00";
  const std::string good = "<QorIpTime>2026-12-09 08:00:00</QorIpTime><QorIpCode>" + Code(101) + "</QorIpCode>";
  const DownloadCase cases[] = {
      {"current", true, {{1, "<QorIpTime>2026-12-0110:00:00</QorIpTime><QorIpCode>" + Code(200) + "</QorIpCode>"}},
       "IP库版本已经最新", "[完毕]", false, 1},
      {"missing library never counts as current", false,
       {{1, "<QorIpTime>2026-12-01 10:00:00</QorIpTime><QorIpCode>" + Code(101) + "</QorIpCode>"}},
       "IP库从 2026-12-01 10:00:00 到 2026-12-01 10:00:00 更新完毕！", "[更新]", true, 1},
      {"new library", true, {{1, good}}, "IP库从 2026-12-01 10:00:00 到 2026-12-09 08:00:00 更新完毕！", "[更新]", true, 1},
      {"code of 100 characters", true,
       {{1, "<QorIpTime>2026-12-09</QorIpTime><QorIpCode>" + Code(100) + "</QorIpCode>"}}, "IP库获取数据失败：",
       "[更新]", false, 1},
      {"server error text", true, {{1, "[error]busy</Qor"}}, "发生错误，错误信息：busy</Qor", "[更新]", false, 1},
      {"first untagged, second error judged by tags", true, {{1, "nothing"}, {1, "[error]busy"}},
       "IP库获取数据失败：[error]busy", "[更新]", false, 2},
      {"first untagged, second good", true, {{1, "nothing"}, {1, good}}, "更新完毕", "[更新]", true, 2},
      {"network down", true, {{2, "x"}, {2, "x"}}, "网络错误无法获取，错误信息：x", "[更新]", false, 2},
  };
  StoreSwitch("0");
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSysPage page;
    Open(page, stored);
    Host().RunFor(2000);
    if (!c.libraryPresent) {
      ASSERT_EQ(platform::fs::DeleteFile(m_install.ProgramDir() + "iplib.db"), platform::fs::kOk);
    }
    // Replies are queued after the two-second check so that the check cannot consume them.
    for (const auto& r : c.replies) page.replies.push_back(r);
    const size_t boxes = Host().MessageBoxes().size();
    Host().ExpectMessageBox(c.box, kIdOk);
    ASSERT_TRUE(page.Click(kIdcSysUpdateIpLib));
    Finish(page);
    ASSERT_EQ(Host().MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(page.urls.size(), c.requests);
    EXPECT_TRUE(page.updatingDuringRequest);
    EXPECT_FALSE(g_bIpLibUpdating);
    EXPECT_EQ(page.ItemText(kIdcSysUpdateIpLib), c.link);
    EXPECT_TRUE(page.IsItemEnabled(kIdcSysUpdateIpLib));
    // The tm parameter carries the stored time with its blank removed, or nothing at all when the
    // library is missing.
    const std::string version = c.libraryPresent ? "2026-12-0110:00:00" : "";
    EXPECT_EQ(page.urls[0].rfind("http://one.test/ip?f=ui&t=qorip&tm=" + version + "&tk=", 0), 0u);
    // The URL is the prefix, then the version, then "&tk=" and exactly 11 further characters. Only
    // their number is checked.
    EXPECT_EQ(page.urls[0].size(), std::string("http://one.test/ip?f=ui&t=qorip&tm=&tk=").size() + version.size() + 11);
    std::string lib;
    // The library can be read afterwards only if the download wrote it or it was there before.
    EXPECT_EQ(platform::fs::ReadFile(m_install.ProgramDir() + "iplib.db", lib).Ok(), c.written || c.libraryPresent);
    const std::string word30 = CIniReader(Build::Panel).GetWord30();
    if (c.written) {
      // A written library is the QorIpCode text byte for byte. The QorIpTime text becomes the
      // stored time, the label and the global at once.
      EXPECT_EQ(lib, GetTagValue(c.replies.back().second, "<QorIpCode>", "</QorIpCode>"));
      EXPECT_EQ(word30, GetTagValue(c.replies.back().second, "<QorIpTime>", "</QorIpTime>"));
      EXPECT_EQ(page.ItemText(kIdcSysIpLibTime), "IP库时间：" + word30);
      EXPECT_EQ(g_Global.m_strIpLibTime, word30);
    } else {
      EXPECT_EQ(lib, c.libraryPresent ? "1|2|CN|11|0" : "");
      EXPECT_EQ(word30, stored);
    }
    // Each case gets a fresh page; its destructor joins its threads before the next case opens
    // another.
    page.DestroyWindow();
  }
}

// Only writes to paths containing "iplib" fail. The stored time keeps its old value as well, so
// the time is not saved when the library cannot be written.
TEST_F(PropDlgSysTest, AFailedLibraryWriteKeepsTheOldLibraryAndVersion) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  page.replies.push_back({1, "<QorIpTime>2026-12-09</QorIpTime><QorIpCode>" + Code(300) + "</QorIpCode>"});
  {
    platform::faults::Guard faults;
    faults.When([](const platform::faults::Call& c) {
      return c.Changes() && c.path.find("iplib") != std::string_view::npos ? platform::faults::Fault::Fail(28) : platform::faults::Fault{};
    });
    Host().ExpectMessageBox("发生错误，保存失败！", kIdOk);
    page.Click(kIdcSysUpdateIpLib);
    Finish(page);
  }
  EXPECT_EQ(m_install.ReadProgramFile("iplib.db"), "1|2|CN|11|0");
  EXPECT_EQ(CIniReader(Build::Panel).GetWord30(), "2026-12-01 10:00:00");
  EXPECT_EQ(page.ItemText(kIdcSysUpdateIpLib), "[更新]");
}

// With the tray shown but its program not running, Create starts it once with -autorun before any
// host time has passed. Hiding it saves the setting, writes 99 to Word5, and removes the autorun,
// so a later removal returns 0 here but 1 in the failed-save test below.
TEST_F(PropDlgSysTest, HidingTheTrayWithoutATrayProgramWritesWord5AndRemovesAutorun) {
  StoreSwitch("0");
  g_Config.SetShowPanel("1");
  ASSERT_EQ(g_Config.Save(), 1);
  ScriptedSysPage page;
  page.trayRuns = 0;
  Open(page);
  // Shown but not running: the page starts it and sets its autorun value.
  ASSERT_EQ(Host().ShellOpens().size(), 1u);
  EXPECT_EQ(Host().ShellOpens()[0].parameters, "-autorun");
  EXPECT_EQ(page.IsItemChecked(kIdcSysShowTray), 1);
  Host().RunFor(2000);
  page.Click(kIdcSysShowTray);
  EXPECT_EQ(g_Config.GetShowPanel(), "0");
  EXPECT_EQ(CIniReader(Build::Panel).ReadValue("System", "Word5"), "99");
  EXPECT_EQ(CHardware().RemoveTrayAutorun(), 0);
}

// When the config save fails, the checkbox, the stored setting, Word5 and the autorun entry all
// stay as they were.
TEST_F(PropDlgSysTest, AFailedTraySaveLeavesBoxTrayAndAutorunAsTheyWere) {
  StoreSwitch("0");
  g_Config.SetShowPanel("1");
  ASSERT_EQ(g_Config.Save(), 1);
  ScriptedSysPage page;
  page.trayRuns = 0;
  Open(page);
  Host().RunFor(2000);
  {
    platform::faults::Guard faults;
    faults.When([](const platform::faults::Call& c) {
      return c.Changes() && c.path.find("config.db") != std::string_view::npos ? platform::faults::Fault::Fail(28) : platform::faults::Fault{};
    });
    Host().ExpectMessageBox("发生错误，保存失败！", kIdOk);
    page.Click(kIdcSysShowTray);
  }
  EXPECT_EQ(page.IsItemChecked(kIdcSysShowTray), 1);
  EXPECT_EQ(g_Config.GetShowPanel(), "1");
  EXPECT_EQ(CIniReader(Build::Panel).ReadValue("System", "Word5"), "");
  EXPECT_EQ(CHardware().RemoveTrayAutorun(), 1);
}

TEST_F(PropDlgSysTest, RestartingIisClearsTheHintWhenItEnds) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  // Setting the global flag directly shows that the hint follows the flag on the next refresh,
  // whatever set it.
  g_Global.m_bNeedRestartIis = 1;
  Host().RunFor(500);
  ASSERT_EQ(page.ItemText(kIdcSysRestartHint), "配置变更，需要重启IIS立即生效");
  // Answering No restarts nothing and leaves the button enabled.
  Host().ExpectMessageBox("是否重启IIS服务？", kIdNo);
  page.Click(kIdcSysRestartIis);
  EXPECT_TRUE(page.IsItemEnabled(kIdcSysRestartIis));
  Host().ExpectMessageBox("是否重启IIS服务？", kIdYes);
  page.Click(kIdcSysRestartIis);
  EXPECT_EQ(page.ItemText(kIdcSysRestartIis), "重启中..");
  EXPECT_FALSE(page.IsItemEnabled(kIdcSysRestartIis));
  // Until the restart thread ends and its post has run, the button stays disabled and shows that
  // the restart is running.
  page.JoinThreads();
  Host().RunPending();
  EXPECT_TRUE(page.IsItemEnabled(kIdcSysRestartIis));
  EXPECT_EQ(page.ItemText(kIdcSysRestartIis), "重启IIS");
  EXPECT_EQ(g_Global.m_bNeedRestartIis.load(), 0);
  // The flag is already clear, but the hint only empties on the next refresh.
  Host().RunFor(500);
  EXPECT_EQ(page.ItemText(kIdcSysRestartHint), "");
}

// With the tool removed, and the tray and service programs never written into this installation,
// the report lists the three failures in a fixed order: IIS, tray, service. Each failure names the
// full missing path. The record file gets the version, the program folder and a set time.
TEST_F(PropDlgSysTest, RepairReportListsEveryFailingStepInOrderAndWritesTheRecord) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  ASSERT_EQ(platform::fs::DeleteFile(m_install.ProgramDir() + "QoripTools"), platform::fs::kOk);
  for (const char* f : {"iis/config.db", "iis/config.ini", "iis/qorip64.dll", "iis/qorip.dll"})
    m_install.WriteProgramFile(f, "x");
  const std::string dir = m_install.ProgramDir();
  Host().ExpectMessageBox("软件修复完毕，修复报告如下：", kIdOk);
  page.Click(kIdcSysRepair);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  EXPECT_EQ(Host().MessageBoxes()[0].text,
            "软件修复完毕，修复报告如下："
            "\n\n· 修复IIS辅助设置发生错误：IIS操作文件[" + dir + "QoripTools]不存在，修复失败。"
            "\n\n· 修复托盘图标发生错误：托盘文件[" + dir + "QoripPanel]不存在，修复托盘失败。"
            "\n\n· 修复系统服务发生错误：关键文件：" + dir + "qoripsvc 不存在，无法修复。");
  EXPECT_EQ(Host().MessageBoxes()[0].caption, "完成");
  EXPECT_TRUE(page.IsItemEnabled(kIdcSysRepair));
  CIniReader record = RecordFileReader();
  EXPECT_EQ(record.ReadValue("qor", "version"), "1.3.2");
  EXPECT_EQ(record.ReadValue("qor", "apppath"), dir);
  EXPECT_FALSE(record.ReadValue("qor", "settime").empty());
  EXPECT_NE(OpLog().find("[操作]修复网站访问控制系统。"), std::string::npos);
}

TEST_F(PropDlgSysTest, TheSiteCountArrivesFromItsThread) {
  // The expected count comes from the same site query the page uses, not from the seed's argument.
  // The page counts the sites on its own thread, so join and RunPending come before the label is
  // read.
  ASSERT_EQ(platform::iis::Seed(6), platform::iis::kOk);
  StringList comments, folders, users, states;
  const int sites = GetIisSiteInfo(comments, folders, users, states);
  ASSERT_GT(sites, 0);
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  page.JoinThreads();
  Host().RunPending();
  EXPECT_EQ(page.ItemText(kIdcSysSiteCount), "网站个数：" + std::to_string(sites) + " 个");
}

TEST_F(PropDlgSysTest, ColoursCursorAndSeparator) {
  StoreSwitch("0");
  ScriptedSysPage page;
  Open(page);
  Host().RunFor(2000);
  EXPECT_EQ(page.ColorsOf(page.Item(kIdcSysRestartHint)).text, ui::Rgb(255, 0, 0));
  EXPECT_EQ(page.ColorsOf(page.Item(kIdcSysUpdateIpLib)).text, ui::Rgb(0, 0, 255));
  EXPECT_TRUE(page.ColorsOf(page.Item(kIdcSysOsName)).transparent);
  EXPECT_EQ(page.OnSetCursor(kIdcSysUpdateIpLib), ui::Cursor::Hand);
  EXPECT_NE(page.OnSetCursor(kIdcSysOsName), ui::Cursor::Hand);
  bool line = false;
  // The paint log is matched as text: some operation has to mention both a line and 430.
  for (const std::string& op : Host().PaintDialog(page))
    if (op.find("line") != std::string::npos && op.find("430") != std::string::npos) line = true;
  EXPECT_TRUE(line);
}

}  // namespace

// Two codes that pass the size test but cannot be used are refused with their reason, a blank line
// and a reference, under an error caption. The library, its time and the link all stay as before,
// and the updating flag is cleared.
TEST_F(PropDlgSysTest, ALibraryTheTableCannotReadIsRefusedWithItsReason) {
  StoreSwitch("0");
  struct Case {
    const char* name;
    std::string code;
    const char* reason;
  } cases[] = {
      {"zero bytes", Code(150) + std::string(50, '\0') + "garbage", "IP库数据含有空字节"},
      {"no record", std::string(300, 'Q') + "|" + std::string(300, 'Z'), "IP库数据中没有可用的记录"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSysPage page;
    Open(page);
    Host().RunFor(2000);
    page.replies.push_back({1, "<QorIpTime>2026-12-09</QorIpTime><QorIpCode>" + c.code + "</QorIpCode>"});
    Host().ExpectMessageBox(std::string("IP库获取数据失败：") + c.reason + "\n\n参考：", kIdOk);
    const size_t boxes = Host().MessageBoxes().size();
    ASSERT_TRUE(page.Click(kIdcSysUpdateIpLib));
    Finish(page);
    ASSERT_EQ(Host().MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(Host().MessageBoxes().back().caption, "错误");
    EXPECT_EQ(m_install.ReadProgramFile("iplib.db"), "1|2|CN|11|0");
    EXPECT_EQ(CIniReader(Build::Panel).GetWord30(), "2026-12-01 10:00:00");
    EXPECT_EQ(page.ItemText(kIdcSysUpdateIpLib), "[更新]");
    EXPECT_FALSE(g_bIpLibUpdating);
    page.DestroyWindow();
  }
}

// Create is called without Open, so there is no library and the two-second check will offer the
// download; the service is also reported stopped. hold keeps the user's request open while that
// offer comes.
TEST_F(PropDlgSysTest, TheFirstChecksOfferDuringARunningDownloadLeavesItAlone) {
  StoreSwitch("0");
  ScriptedSysPage page;
  page.serviceRuns = 0;
  // No library: two seconds after opening, the page offers the download.
  ASSERT_TRUE(page.Create());
  const std::string good = "<QorIpTime>2026-12-09 08:00:00</QorIpTime><QorIpCode>" + Code(101) + "</QorIpCode>";
  page.replies.push_back({1, good});
  page.hold = true;
  // The user starts the download first; the offer comes while it runs, and is taken.
  Host().ExpectMessageBox("IP库不存在或IP库时间不正确", kIdOk);
  // The user's click starts the held download before the offer, so the offer's own request has to
  // be refused without touching the running download's flag or link.
  ASSERT_TRUE(page.Click(kIdcSysUpdateIpLib));
  Host().RunFor(2500);
  EXPECT_TRUE(g_bIpLibUpdating && !page.IsItemEnabled(kIdcSysUpdateIpLib) &&
              page.ItemText(kIdcSysUpdateIpLib) == "[更新中..]")
      << "the offer's refused request ended the running download's state";
  // The service question waits for the download's end.
  EXPECT_EQ(Host().MessageBoxes().size(), 1u);
  Host().ExpectMessageBox("更新到 2026-12-09 08:00:00 完毕", kIdOk);
  Host().ExpectMessageBox("系统进程被停止", kIdCancel);
  // Releasing lets the single scripted reply complete. The success box comes before the service
  // question, and no box reports a network error, which an extra request against the empty queue
  // would cause.
  page.release.RequestStop();
  Finish(page);
  ASSERT_EQ(Host().MessageBoxes().size(), 3u);
  for (const auto& box : Host().MessageBoxes()) EXPECT_EQ(box.text.find("网络错误"), std::string::npos) << box.text;
  EXPECT_EQ(page.urls.size(), 1u);
  EXPECT_EQ(m_install.ReadProgramFile("iplib.db"), Code(101));
  EXPECT_EQ(page.ItemText(kIdcSysUpdateIpLib), "[更新]");
  EXPECT_TRUE(page.IsItemEnabled(kIdcSysUpdateIpLib));
  EXPECT_FALSE(g_bIpLibUpdating);
}

// A server that takes the request and never answers, or answers a byte at a time: the
// link says the download runs, and closing the page ends the transfer at once, without
// a word and without asking the second address (which a timed-out first would do).
TEST_F(PropDlgSysTest, ClosingDuringAStalledDownloadEndsItAtOnce) {
  StoreSwitch("0");
  // The real server serves 300 bytes that would be a valid library, so an unchanged library
  // afterwards shows the transfer was cut rather than finished.
  const std::string lib = m_install.Base() + "served.txt";
  ASSERT_EQ(platform::fs::WriteFile(lib, Code(300)), platform::fs::kOk);
  for (const char* mode : {"silent", "trickle"}) {
    SCOPED_TRACE(mode);
    qortest::UpdateServer server(m_install, {"--iplib", lib, "--stall", mode});
    const std::string base = server.Base();
    ASSERT_FALSE(base.empty());
    // Both addresses point at the same server, so a retry on the second address would show up as a
    // second request there.
    g_Global.m_strIpLibUrl1 = base + endpoint::IpLibPath();
    g_Global.m_strIpLibUrl2 = base + endpoint::IpLibPath();
    ScriptedSysPage page;
    page.real = true;
    Open(page);
    Host().RunFor(2000);
    const size_t boxes = Host().MessageBoxes().size();
    ASSERT_TRUE(page.Click(kIdcSysUpdateIpLib));
    EXPECT_EQ(page.ItemText(kIdcSysUpdateIpLib), "[更新中..]");
    EXPECT_FALSE(page.IsItemEnabled(kIdcSysUpdateIpLib));
    EXPECT_TRUE(g_bIpLibUpdating);
    // The page is closed only once the server holds the request, so the close happens while the
    // transfer is still open.
    ASSERT_TRUE(qortest::WaitFor([&] { return !server.Requests().empty(); }));
    page.DestroyWindow();
    Host().RunPending();
    EXPECT_EQ(Host().MessageBoxes().size(), boxes);
    EXPECT_EQ(page.urls.size(), 1u);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(g_bIpLibUpdating);
    EXPECT_EQ(m_install.ReadProgramFile("iplib.db"), "1|2|CN|11|0");
  }
}
