// The main window on the test host, with stand-in pages, splash, update request and
// IIS restart, in a temporary installation.
#include "panel/qor_ip_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "common/chttp.h"
#include "common/ini_reader.h"
#include "common/program_paths.h"
#include "common/system_info.h"
#include "platform/ui/ui_hooks.h"
#include "panel/panel_globals.h"
#include "resources/panel_ids.h"
#include "resources/panel_main_ids.h"
#include "resources/panel_resources.h"
#include "tests/support/temp_install.h"
#include "tests/support/wait.h"
#include "tests/ui/ui_host_fixture.h"

namespace {

using namespace res::panel;

// Ids of the three page templates the fixture adds to the resources, one for each page override in
// TestMainDlg.
constexpr int kStubSystem = 9130, kStubRules = 9129, kStubLogs = 9131;

// Builds a child-style dialog template of 430 x 254 dialog units for the given id, so each
// overridden page can be created as a child of the main window.
ui::DialogTemplate StubPage(int id) {
  ui::DialogTemplate t;
  t.id = id;
  t.style = ui::dialog_style::kChild;
  t.cx = 430;
  t.cy = 254;
  t.fontFace = "宋体";
  return t;
}

// Replaces page creation, the splash, the update request and the IIS restart with overrides that
// count calls or record arguments. updateResult and updateReply decide what the next update
// request answers.
class TestMainDlg : public CQorIPDlg {
 public:
  int splashRuns = 0;
  int restarts = 0;
  int updateResult = CHttp::kDone;
  std::string updateReply;
  std::string requestedUrl;

 protected:
  std::unique_ptr<ui::Dialog> MakeSystemPage() override { return std::make_unique<ui::Dialog>(kStubSystem); }
  std::unique_ptr<ui::Dialog> MakeRulesPage() override { return std::make_unique<ui::Dialog>(kStubRules); }
  std::unique_ptr<ui::Dialog> MakeLogsPage() override { return std::make_unique<ui::Dialog>(kStubLogs); }
  void RunStartSplash() override { ++splashRuns; }
  // Keeps the URL for a later check, then hands back updateReply through the out parameter with
  // updateResult as the status.
  int RequestUpdate(const std::string& url, std::string& reply) override {
    requestedUrl = url;
    reply = updateReply;
    return updateResult;
  }
  void RestartIis() override { ++restarts; }
};

// Each test gets a temporary installation with a machine ini and the panel resources plus the
// three page templates. The IIS restart flag is set to 1, so a test can see the window's start
// clear it.
class QorIPDlgTest : public qortest::UiHostTest {
 protected:
  QorIPDlgTest() : m_resources(res::PanelResources()) {
    m_install.WriteMachineIni();
    // The templates are added before the set is given to the host, so the page overrides can find
    // their ids when the window creates them.
    for (int id : {kStubSystem, kStubRules, kStubLogs}) m_resources.AddDialog(StubPage(id));
    UseResources(m_resources);
    // The start-up test expects 0 after Create, which shows that opening the window consumes this
    // pending flag.
    g_Global.m_bNeedRestartIis = 1;
  }
  // Runs before any member is destroyed, so the window is gone before its dialog object, the
  // resources and the temporary installation are torn down.
  ~QorIPDlgTest() override { m_dlg.DestroyWindow(); }

  // Opens the window with the notice list the fetcher answers.
  void Open(int fetchResult = 0, const std::string& reply = std::string()) {
    // The lambda captures result and reply by value because it is called later on the notice
    // thread, after Open has returned.
    m_dlg.SetNoticeFetcher([fetchResult, reply](const std::string&, std::string& out) {
      out = reply;
      return fetchResult;
    });
    // A fatal assertion in this helper returns only from Open. The calling test keeps running
    // unless it checks for failure itself.
    ASSERT_TRUE(m_dlg.Create(nullptr));
  }
  // Runs the virtual clock until the notice thread has handed its result over.
  void WaitForNotices(size_t count) {
    // Advancing the virtual clock past the fetch delay starts the fetch. The fetch itself runs in
    // real time, so WaitFor keeps pumping RunPending until the thread's hand-over reaches the
    // window.
    Host().RunFor(CQorIPDlg::kNoticeFetchDelayMs);
    qortest::WaitFor([&] {
      Host().RunPending();
      return m_dlg.NoticeList().size() >= count;
    });
    // Catches both a WaitFor that gave up and a list that holds more than count items.
    ASSERT_EQ(m_dlg.NoticeList().size(), count);
  }

  qortest::TempInstall m_install;
  ui::ResourceSet m_resources;
  TestMainDlg m_dlg;
};

// Builds one notice entry in the tagged form ParsePromoList reads. soft is the program filter, and
// colour is always present because entries without it are dropped.
std::string Item(const std::string& soft, const std::string& url, const std::string& title) {
  return "<soft>" + soft + "</soft><url>" + url + "</url><title>" + title + "</title><color>red</color>";
}

TEST_F(QorIPDlgTest, StartUpSetsUpWindowPagesAndRecord) {
  Open();
  EXPECT_EQ(m_dlg.splashRuns, 1);
  EXPECT_EQ(m_dlg.WindowText(), "Qor·网站访问控制系统 - V1.3.2");
  EXPECT_EQ(m_dlg.WindowRect().Width(), 670);
  EXPECT_EQ(m_dlg.WindowRect().Height(), 490);
  EXPECT_FALSE(m_dlg.IsMinimized());
  EXPECT_FALSE(m_dlg.IsItemVisible(kIdcLookupTest));
  EXPECT_EQ(m_dlg.ItemText(kIdcCloseText), "");
  EXPECT_EQ(m_dlg.IconId(), kIconProgram);
  EXPECT_EQ(g_Global.m_bNeedRestartIis, 0);
  EXPECT_EQ(g_ProgramDir, m_install.ProgramDir());
  // The system menu holds exactly two added entries: one with id 0, then the About command with
  // its label.
  ASSERT_EQ(m_dlg.SystemMenu().size(), 2u);
  EXPECT_EQ(m_dlg.SystemMenu()[0].first, 0);
  EXPECT_EQ(m_dlg.SystemMenu()[1], (std::pair<int, std::string>{kCmdAbout, "关于 Qor·网站访问控制系统(&A)..."}));
  EXPECT_TRUE(Host().HasTimer(m_dlg, CQorIPDlg::kNoticeTimer));
  // The start's title first, the final one after the pages.
  auto captions = Host().LogStartingWith("caption 102");
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions.front(), "caption 102 网站访问控制系统 - V1.3.2");

  // All three pages are created at start-up with the main window as their parent and share one
  // rectangle at (10, 88) of size 646 x 381. Only the system page is visible.
  ASSERT_EQ(m_dlg.CurrentPage(), m_dlg.SystemPage());
  for (ui::Dialog* page : {m_dlg.SystemPage(), m_dlg.RulesPage(), m_dlg.LogsPage()}) {
    ASSERT_TRUE(page->IsCreated());
    EXPECT_EQ(page->Parent(), &m_dlg);
    EXPECT_EQ(page->WindowRect(), ui::Rect::FromSize(10, 88, 646, 381));
  }
  EXPECT_TRUE(m_dlg.SystemPage()->IsVisible());
  EXPECT_FALSE(m_dlg.RulesPage()->IsVisible());
  EXPECT_FALSE(m_dlg.LogsPage()->IsVisible());

  // Start-up writes the record's version, a non-empty set time and the module directory.
  CIniReader record = RecordFileReader();
  EXPECT_EQ(record.ReadValue("qor", "version"), "1.3.2");
  EXPECT_FALSE(record.ReadValue("qor", "settime").empty());
  EXPECT_EQ(record.ReadValue("qor", "apppath"), GetModuleDir());
}

TEST_F(QorIPDlgTest, RecordKeepsItsStartTimeAndFollowsAMovedProgram) {
  {
    CIniReader record = RecordFileReader();
    record.WriteValue("1.0.0", "version", "qor");
    record.WriteValue("2020-01-02 03:04:05", "settime", "qor");
    record.WriteValue("/old/place/", "apppath", "qor");
  }
  Open();
  CIniReader record = RecordFileReader();
  EXPECT_EQ(record.ReadValue("qor", "version"), "1.3.2");
  // The set time written earlier is kept, while the version and the program path are overwritten
  // with the current ones.
  EXPECT_EQ(record.ReadValue("qor", "settime"), "2020-01-02 03:04:05");
  EXPECT_EQ(record.ReadValue("qor", "apppath"), m_install.ProgramDir());
}

TEST_F(QorIPDlgTest, ExactlyOnePageIsShownAtATime) {
  Open();
  // Pairs a tab button with the accessor of the page it should show. Clicking rules twice in a row
  // checks that re-clicking the shown tab keeps that page.
  struct Step {
    int button;
    ui::Dialog* (CQorIPDlg::*page)() const;
  };
  const Step steps[] = {{kIdcRulesTab, &CQorIPDlg::RulesPage},  {kIdcRulesTab, &CQorIPDlg::RulesPage},
                        {kIdcLogsTab, &CQorIPDlg::LogsPage},    {kIdcSystemTab, &CQorIPDlg::SystemPage},
                        {kIdcLogsTab, &CQorIPDlg::LogsPage},    {kIdcRulesTab, &CQorIPDlg::RulesPage}};
  for (const Step& s : steps) {
    EXPECT_TRUE(m_dlg.Click(s.button));
    // Calls the stored member-function pointer on the window to get the page expected for this
    // step.
    ui::Dialog* wanted = (m_dlg.*s.page)();
    EXPECT_EQ(m_dlg.CurrentPage(), wanted);
    for (ui::Dialog* page : {m_dlg.SystemPage(), m_dlg.RulesPage(), m_dlg.LogsPage()})
      EXPECT_EQ(page->IsVisible(), page == wanted) << s.button;
  }
}

TEST_F(QorIPDlgTest, EscapeEnterAndF1NeverClose) {
  Open();
  for (ui::Key key : {ui::Key::Escape, ui::Key::Enter, ui::Key::F1}) {
    // Each key is accepted, yet none of them ends the dialog.
    EXPECT_TRUE(Host().PressKey(m_dlg, key));
    EXPECT_FALSE(m_dlg.HasEnded());
  }
  // Keys from inside a page reach the window too.
  EXPECT_TRUE(Host().PressKey(*m_dlg.SystemPage(), ui::Key::Escape));
  EXPECT_FALSE(m_dlg.HasEnded());
}

// The fixture's pending flag was cleared by start-up, so closing neither asks a question nor
// restarts and ends with kIdOk.
TEST_F(QorIPDlgTest, CloseButtonWithNothingPendingClosesAtOnce) {
  Open();
  EXPECT_TRUE(m_dlg.Click(kIdcCloseButton));
  EXPECT_TRUE(m_dlg.HasEnded());
  EXPECT_EQ(m_dlg.Result(), kIdOk);
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_EQ(m_dlg.restarts, 0);
}

TEST_F(QorIPDlgTest, CloseButtonOffersThePendingIisRestart) {
  struct Case {
    int answer;
    int restarts;
    int pendingAfter;
  };
  // Yes restarts once and clears the flag. No leaves the flag at 1 and restarts nothing.
  for (const Case c : {Case{kIdYes, 1, 0}, Case{kIdNo, 0, 1}}) {
    TestMainDlg dlg;
    dlg.SetNoticeFetcher(nullptr);
    ASSERT_TRUE(dlg.Create(nullptr));
    // Set after Create, because creating the window clears the flag.
    g_Global.m_bNeedRestartIis = 1;
    // Registers the button the host answers when a box with this text appears.
    Host().ExpectMessageBox("需要立即重启IIS吗？", c.answer);
    dlg.Click(kIdcCloseButton);
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_EQ(dlg.restarts, c.restarts);
    EXPECT_EQ(g_Global.m_bNeedRestartIis, c.pendingAfter);
    ASSERT_FALSE(Host().MessageBoxes().empty());
    EXPECT_EQ(Host().MessageBoxes().back().caption, "Qor");
    EXPECT_EQ(Host().MessageBoxes().back().flags, unsigned(kMbYesNo | kMbIconQuestion));
    dlg.DestroyWindow();
  }
}

TEST_F(QorIPDlgTest, TheCloseTextAndOkClose) {
  // Sending either command id ends the dialog, the same way the close button does.
  for (int id : {kIdcCloseText, int(kIdOk)}) {
    TestMainDlg dlg;
    dlg.SetNoticeFetcher(nullptr);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.SendCommand(id);
    EXPECT_TRUE(dlg.HasEnded()) << id;
    dlg.DestroyWindow();
  }
}

TEST_F(QorIPDlgTest, AboutCommandOpensTheAboutBoxIgnoringTheLowBits) {
  Open();
  // The second command sets the three low bits, and it must still be handled as About.
  for (int command : {kCmdAbout, kCmdAbout | 0x7}) {
    std::string version;
    // Reads the version line, then presses OK so the modal About box returns to SysCommand.
    Host().WhenShown(kDlgAbout, [&](ui::Dialog& d) {
      version = d.ItemText(kIdcAboutVersion);
      d.SendCommand(kIdOk);
    });
    m_dlg.SysCommand(command);
    EXPECT_EQ(version, "版本号：V1.3.2") << command;
  }
  // Other commands open nothing.
  m_dlg.SysCommand(0xF020);
  // Only the two About boxes from the loop are logged as created. The other system command opened
  // nothing.
  EXPECT_EQ(Host().LogStartingWith("create 100").size(), 2u);
}

TEST_F(QorIPDlgTest, LinksOpenTheirAddresses) {
  Open();
  // The guide link opens a fixed address with the "open" verb.
  m_dlg.Click(kIdcGuideLink);
  // Before any notice is shown the notice line opens the default address.
  m_dlg.Click(kIdcNoticeLink);
  ASSERT_EQ(Host().ShellOpens().size(), 2u);
  EXPECT_EQ(Host().ShellOpens()[0].file, "http://www.qorip.example/help/guide/");
  EXPECT_EQ(Host().ShellOpens()[0].verb, "open");
  EXPECT_EQ(Host().ShellOpens()[1].file, m_dlg.DefaultNoticeAddress());
  EXPECT_FALSE(m_dlg.DefaultNoticeAddress().empty());
  // Only the three links get the hand cursor; the title keeps the default cursor.
  for (int id : {kIdcGuideLink, kIdcNoticeLink, kIdcUpdateLink}) EXPECT_EQ(m_dlg.OnSetCursor(id), ui::Cursor::Hand);
  EXPECT_EQ(m_dlg.OnSetCursor(kIdcMainTitle), ui::Cursor::Default);
}

TEST_F(QorIPDlgTest, ColoursOfTitleStaticsButtonsAndTheWindow) {
  Open();
  // The title gets white transparent text. The notice link is transparent with no text colour or
  // brush. Tab buttons are painted with the background bitmap. The window itself, passed as null,
  // also gets a pattern brush.
  const ui::ControlColors title = m_dlg.ColorsOf(m_dlg.Item(kIdcMainTitle));
  ASSERT_TRUE(title.hasText);
  EXPECT_EQ(title.text, ui::Rgb(255, 255, 255));
  EXPECT_TRUE(title.transparent);
  const ui::ControlColors link = m_dlg.ColorsOf(m_dlg.Item(kIdcNoticeLink));
  EXPECT_TRUE(link.transparent);
  EXPECT_FALSE(link.hasText);
  EXPECT_EQ(link.pattern, nullptr);
  const ui::ControlColors button = m_dlg.ColorsOf(m_dlg.Item(kIdcRulesTab));
  EXPECT_TRUE(button.transparent);
  EXPECT_EQ(button.pattern, ui::LoadBitmap(kBmpBackground));
  EXPECT_NE(m_dlg.ColorsOf(nullptr).pattern, nullptr);
  auto painted = Host().PaintDialog(m_dlg);
  ASSERT_FALSE(painted.empty());
  // rfind with position 0 tests that the first painted record begins with "pattern", meaning the
  // background is drawn first.
  EXPECT_EQ(painted.front().rfind("pattern", 0), 0u) << painted.front();
}

// --- notices ---

TEST(ParsePromoListTest, KeepsItemsForThisProgramOnly) {
  struct Case {
    const char* name;
    std::string reply;
    StringList kept;
  };
  // The reply is split on "##" inside qorads tags. An item is kept when its soft list has "*" or
  // this program's name and no "!" exclusion of it. Items without a colour are dropped, and so are
  // the empty and 7-character pieces. Everything is lower-cased.
  const std::string a = Item("*", "http://a.example/", "first");
  const std::string b = Item("qorsms,other", "http://b.example/", "second");
  const Case cases[] = {
      {"no list tags", a + "##" + b, {}},
      {"every program and this one", "<qorads>" + a + "##" + b + "</qorads>", {a, b}},
      {"excluded", "<qorads>" + Item("*,!qorsms", "u", "t") + "##" + a + "</qorads>", {a}},
      {"another program", "<qorads>" + Item("othersms", "u", "t") + "</qorads>", {}},
      {"missing colour", "<qorads><soft>*</soft><url>u</url><title>t</title></qorads>", {}},
      {"short pieces dropped", "<qorads>##1234567##" + a + "</qorads>", {a}},
      {"lower-cased on arrival", "<QORADS><SOFT>*</SOFT><URL>U</URL><TITLE>Big</TITLE><COLOR>x</COLOR></QORADS>",
       {Item("*", "u", "big").substr(0, 0) + "<soft>*</soft><url>u</url><title>big</title><color>x</color>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CQorIPDlg::ParsePromoList(c.reply), c.kept) << c.name;
}

TEST_F(QorIPDlgTest, NoticesRotateInOrderAndStartOver) {
  const std::string reply = "<qorads>" + Item("*", "http://a.example/", "first 一") + "##" +
                            Item("qorsms", "http://b.example/", "second") + "</qorads>";
  // Both items pass the filter: the first through "*", the second through its program name.
  Open(1, reply);
  WaitForNotices(2);
  // The first rotation comes 3000 ms after the start.
  Host().RunFor(CQorIPDlg::kNoticeTimerMs - CQorIPDlg::kNoticeFetchDelayMs);
  // Titles are shown upper-cased (the Chinese character is unchanged), and the third step wraps
  // back to the first item.
  const char* titles[] = {"FIRST 一", "SECOND", "FIRST 一"};
  const char* urls[] = {"http://a.example/", "http://b.example/", "http://a.example/"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m_dlg.ItemText(kIdcNoticeLink), titles[i]) << i;
    EXPECT_EQ(m_dlg.NoticeAddress(), urls[i]) << i;
    Host().RunFor(CQorIPDlg::kNoticeTimerMs);
  }
  // The loop's last clock step moved on one more rotation, to the second item, so the link opens
  // that item's address.
  m_dlg.Click(kIdcNoticeLink);
  ASSERT_FALSE(Host().ShellOpens().empty());
  EXPECT_EQ(Host().ShellOpens().back().file, "http://b.example/");
}

TEST_F(QorIPDlgTest, AFailedOrEmptyNoticeListShowsTheDefaultNotice) {
  // Counts what other threads hand to the window's thread: with nothing to show, the
  // notice thread's hand-over is the only sign that its fetch is done.
  struct CountingHost : ui::TestHost {
    // Recorded when the host is built on the test's thread. Posts from any other thread are then
    // counted as the notice thread's hand-over.
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<int> posts{0};
    void Post(std::function<void()> fn) override {
      ui::TestHost::Post(std::move(fn));
      if (std::this_thread::get_id() != window) ++posts;
    }
  } host;
  host.SetFailureHandler([](const std::string& m) { ADD_FAILURE() << platform::GbkToUtf8(m); });
  // Both fetch results come with a reply that has no list, so each must end with an empty list.
  for (int fetch : {0, 1}) {
    TestMainDlg dlg;
    dlg.SetNoticeFetcher([fetch](const std::string&, std::string& out) {
      out = "nothing here";
      return fetch;
    });
    ASSERT_TRUE(dlg.Create(nullptr));
    const int before = host.posts;
    host.RunFor(CQorIPDlg::kNoticeFetchDelayMs);
    // The fetch runs in real time, so this polls until the hand-over is posted before pumping it
    // and running one rotation.
    ASSERT_TRUE(qortest::WaitFor([&] { return host.posts > before; }));
    host.RunPending();
    host.RunFor(CQorIPDlg::kNoticeTimerMs);
    EXPECT_TRUE(dlg.NoticeList().empty());
    EXPECT_EQ(dlg.ItemText(kIdcNoticeLink), dlg.DefaultNoticeTitle()) << fetch;
    EXPECT_EQ(dlg.NoticeAddress(), dlg.DefaultNoticeAddress());
    EXPECT_EQ(dlg.DefaultNoticeTitle(), "欢迎使用Qor网站访问控制系统");
    dlg.DestroyWindow();
  }
}

// --- update check ---

TEST_F(QorIPDlgTest, UpdateCheckReportsEveryKindOfReply) {
  struct Case {
    int result;
    std::string reply;
    std::string text;
    std::string caption;
    unsigned icon;
  };
  // Describe contains "<p>" and "|", and both become "\r\n" in the message.
  const std::string newer = "<Version>1.4.0</Version><Describe>a<p>b|c</Describe><UpdateUrl>x</UpdateUrl>";
  const Case cases[] = {
      {CHttp::kNetworkError, "x", "网络连接失败！请检查您的计算机能否访问网络。", "错误", kMbIconError},
      {CHttp::kFailed, "", "发生错误！\n\n错误信息：", "错误", kMbIconWarning},
      {CHttp::kDone, "[error]busy[error]", "发生错误！\n\n错误信息：busy", "错误", kMbIconWarning},
      {CHttp::kDone, "[error]" + newer, "发生错误！\n\n错误信息：" + newer, "错误", kMbIconWarning},
      {CHttp::kDone, newer, "发现新版本。\n\n新版本号：1.4.0\n\n升级描述：a\r\nb\r\nc\n\n请注意升级。", "提示",
       kMbIconInformation},
      {CHttp::kDone, "<Version>1.3.2</Version></UpdateUrl>", "目前版本已经是最新版本，暂不需要升级。", "提示",
       kMbIconInformation},
      {CHttp::kDone, "<Version>1.10.0</Version></UpdateUrl>", "目前版本已经是最新版本，暂不需要升级。", "提示",
       kMbIconInformation},
      {CHttp::kDone, "一二三四五六七八九十abc", "数据错误：一二三四五六七八九十", "提示", kMbIconInformation},
      {CHttp::kDone, "a一二三四五六七八九十", "数据错误：a一二三四五六七八九", "提示", kMbIconInformation},
  };
  Open();
  // Set after Open, so the start-up does not overwrite it.
  g_Global.m_strUpdateUrl = "http://u.example/update.php";
  for (const Case& c : cases) {
    m_dlg.updateResult = c.result;
    m_dlg.updateReply = c.reply;
    Host().ExpectMessageBox(c.text, kIdOk);
    m_dlg.Click(kIdcUpdateLink);
    ASSERT_FALSE(Host().MessageBoxes().empty());
    const auto& box = Host().MessageBoxes().back();
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.flags, c.icon);
    EXPECT_TRUE(m_dlg.IsItemEnabled(kIdcUpdateLink));
  }
  // The request adds t, f and the current version as query parameters to the configured address.
  EXPECT_EQ(m_dlg.requestedUrl, "http://u.example/update.php?t=qorip&f=ui&v=1.3.2");
  // The link was off while the request ran.
  EXPECT_FALSE(Host().LogStartingWith("enable 102 1116 0").empty());
}

TEST_F(QorIPDlgTest, LookupTestShowsTheStartOfTheUnscrambledLibrary) {
  // A 150-byte library file, so the message can show only part of it.
  m_install.WriteProgramFile("iplib.db", std::string(150, 'a'));
  Open();
  Host().ExpectMessageBox("时间 ", kIdOk);
  m_dlg.OnLookupTest();
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  const std::string& text = Host().MessageBoxes()[0].text;
  EXPECT_EQ(text.rfind("时间 0 毫秒,", 0), 0u);
  // The text is the timing prefix followed by exactly 100 characters taken from the library.
  EXPECT_EQ(text.size(), std::string("时间 0 毫秒,").size() + 100);
  EXPECT_EQ(Host().MessageBoxes()[0].caption, "QorIP");
}

TEST_F(QorIPDlgTest, ClosingDoesNotWaitForARunningNoticeFetch) {
  // The promises and the flag are held in shared_ptrs that the fetcher copies, so they stay alive
  // after the dialog object is destroyed.
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> startedNow = started->get_future();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> returnedNow = returned->get_future();
  {
    TestMainDlg dlg;
    // A fetch that hangs until the test lets it go (or gives up after a while).
    dlg.SetNoticeFetcher([=](const std::string&, std::string&) {
      started->set_value();
      // The wait has a limit, so a test that fails can still release the thread instead of leaving
      // it blocked.
      opened.wait_for(std::chrono::seconds(5));
      finished->store(true);
      returned->set_value();
      return 0;
    });
    ASSERT_TRUE(dlg.Create(nullptr));
    Host().RunFor(CQorIPDlg::kNoticeFetchDelayMs);
    // Destroying only after the fetch has begun ensures that closing happens while the fetch is
    // running.
    ASSERT_EQ(startedNow.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    dlg.DestroyWindow();
  }
  // The window and its object are gone while the fetch still hangs.
  EXPECT_FALSE(finished->load());
  gate->set_value();
  // Waits until the fetcher has returned, then pumps anything the thread posted afterwards.
  returnedNow.wait();
  Host().RunPending();
}

}  // namespace

namespace {

// The window with the real pages, as the program runs it.
class RealPagesDlg : public CQorIPDlg {
 protected:
  void RunStartSplash() override {}
};

TEST_F(QorIPDlgTest, TheRealPagesAreCreatedFromTheirTemplates) {
  RealPagesDlg dlg;
  dlg.SetNoticeFetcher(nullptr);
  ASSERT_TRUE(dlg.Create(nullptr));
  const int templates[] = {kDlgSystemPage, kDlgRulesPage, kDlgLogsPage};
  ui::Dialog* pages[] = {dlg.SystemPage(), dlg.RulesPage(), dlg.LogsPage()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pages[i]->IsCreated()) << templates[i];
    EXPECT_EQ(pages[i]->TemplateId(), templates[i]);
    // Only the first page, the system page, is visible after Create.
    EXPECT_EQ(pages[i]->IsVisible(), i == 0);
  }
  dlg.DestroyWindow();
}

}  // namespace
