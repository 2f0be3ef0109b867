// The detailed log viewer on a day of a few hundred lines, opened from the log page
// with a double click: tabs by type (the last ones reached with the strip's arrows),
// paging with the links and the keys, numbers of three digits shown whole in their
// narrow column, the keyword search (typed in capitals), the detail box, and deleting
// the day from the day list's menu; before that, the log page's settings saved, once
// with a day count of "abc" and once into a config.db that cannot be written. It runs
// in a program folder named in Latin letters and in one named in Chinese, whose paths
// show, log and store as GBK text.
#include "tests/interaction/panel_session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "common/program_paths.h"
#include "platform/clock.h"
#include "platform/faults.h"
#include "resources/panel_log_ids.h"
#include "resources/panel_main_ids.h"

namespace {

using namespace res::panel;
using qortest::Hand;
using qortest::Journey;
using qortest::PanelSession;

std::string DayName(int daysBack) {
  const platform::LocalTime t = platform::clock::ToLocal(platform::clock::Now() - daysBack * 86400);
  char buf[32];
  std::snprintf(buf, sizeof buf, "log/qor%04d-%02d-%02d.log", t.year, t.month, t.day);
  return buf;
}

// 320 lines, a quarter each of 区域, IP, URL and 蜘蛛; the IP lines carry addresses
// 10.0.0.0 to 10.0.0.79.
std::string DayOfLines() {
  const char* kinds[] = {"区域", "IP", "URL", "蜘蛛"};
  std::string text;
  for (int i = 0; i < 320; ++i) {
    text += "2026-12-9 10:00:" + std::to_string(i % 60) + "\t" + kinds[i % 4] + "\t拦截访问\t10.0.0." +
            std::to_string(i / 4) + "\t北京市\n";
  }
  return text;
}


struct Seen {
  std::string allTab, ipTab, lastTab, status3, first3, last3, statusIp2, detailText, heading, question;
  std::string dayAfter, typedKeyword, typedStatus;
  // The deletion age as the box shows it after saving "abc"; the log switch after a
  // save that could not be written.
  std::string savedDays, logOnAfterFailure;
  int checkAfterFailure = -1;
  int rowsIp2 = -1, keywordRows = -1, keywordMatches = 0, arrowDark = -1, daysAfter = -1;
  bool lastTabChosen = false;
};

class LogViewerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LogViewerTest, TabsPagingSearchDetailAndDeletingADay) {
  PanelSession s(GetParam());
  const std::string today = s.Install().ProgramDir() + DayName(0);
  s.Install().WriteProgramFile(DayName(0), DayOfLines());
  s.Install().WriteProgramFile(DayName(1), "2026-12-8 9:00:00\tIP\t拦截访问\t10.1.1.1\t上海市\n");
  auto& user = s.User();
  qortest::QuietPanel panel;
  auto viewer = [&user]() -> ui::Dialog& { return *user.Find(kDlgLogShow); };
  auto entries = [&user, viewer] { return user.RowCount(viewer(), kIdcShowEntries); };
  Seen seen;
  std::optional<platform::faults::Guard> unwritable;
  Journey j;
  j.Then("main window", [&] { return s.PanelReady(panel); },
         [&] { user.Click(panel, kIdcLogsTab); })
      .Then("log list",
            [&] { return user.Ready(*panel.LogsPage(), kIdcLogList) && user.RowCount(*panel.LogsPage(), kIdcLogList) == 2; },
            [&] {
              user.Type(*panel.LogsPage(), kIdcLogDelDays, "abc");
              user.Click(*panel.LogsPage(), kIdcLogSave);
            })
      .Then("saved", [&] { return user.BoxShows() && user.BoxCaption() == "Qor"; },
            [&] {
              user.AnswerBox("确定");
              seen.savedDays = user.Text(*panel.LogsPage(), kIdcLogDelDays);
              // config.db cannot be written: the switch turned off is not saved.
              unwritable.emplace();
              unwritable->When([](const platform::faults::Call& c) {
                return c.path.find("config.db") != std::string_view::npos && c.Changes()
                           ? platform::faults::Fault::Fail(EACCES)
                           : platform::faults::Fault{};
              });
              user.Click(*panel.LogsPage(), kIdcLogOn);
              user.Click(*panel.LogsPage(), kIdcLogSave);
            })
      .Then("save failed", [&] { return user.BoxShows() && user.BoxCaption() == "错误"; },
            [&] {
              user.AnswerBox("确定");
              unwritable.reset();
              seen.logOnAfterFailure = g_Config.GetLogOn();
              seen.checkAfterFailure = panel.LogsPage()->IsItemChecked(kIdcLogOn);
            })
      .Then("log list again", [&] { return !user.BoxShows() && user.Ready(*panel.LogsPage(), kIdcLogList); },
            [&] { user.DoubleClickRow(*panel.LogsPage(), kIdcLogList, 0); })
      .Then("viewer filled", [&] { return user.Showing(kDlgLogShow) && entries() == 50; },
            [&] {
              seen.allTab = user.TabText(viewer(), kIdcShowTabs, 0);
              seen.ipTab = user.TabText(viewer(), kIdcShowTabs, 2);
              seen.lastTab = user.TabText(viewer(), kIdcShowTabs, 10);
              seen.arrowDark = PanelSession::PixelsDarkerThan(user.ScrollButton(viewer(), kIdcShowTabs, true), 160);
              seen.lastTabChosen = user.ClickTab(viewer(), kIdcShowTabs, 10) && entries() == 0;
              user.ClickTab(viewer(), kIdcShowTabs, 0);
              user.Click(viewer(), kIdcShowNext);
              user.Click(viewer(), kIdcShowNext);
            })
      .Then("page 3", [&] { return viewer().ItemText(kIdcShowStatus).find("页码:3/7") == 0; },
            [&] {
              seen.heading = viewer().ItemText(kIdcShowEntriesCaption);
              seen.status3 = viewer().ItemText(kIdcShowStatus);
              seen.first3 = user.CellText(viewer(), kIdcShowEntries, 0, 0);
              seen.last3 = user.CellText(viewer(), kIdcShowEntries, 49, 0);
              user.ClickTab(viewer(), kIdcShowTabs, 2);
              user.ClickRow(viewer(), kIdcShowEntries, 0);
              user.Press(viewer(), Hand::PageDown);
            })
      .Then("IP page 2", [&] { return viewer().ItemText(kIdcShowStatus).find("页码:2/2") == 0; },
            [&] {
              seen.statusIp2 = viewer().ItemText(kIdcShowStatus);
              seen.rowsIp2 = entries();
              user.Type(viewer(), kIdcShowKeyword, "IP");
            })
      .Then("typed IP", [&] { return user.Text(viewer(), kIdcShowKeyword).size() == 2; },
            [&] {
              seen.typedKeyword = user.Text(viewer(), kIdcShowKeyword);
              seen.typedStatus = viewer().ItemText(kIdcShowStatus);
              user.Press(viewer(), Hand::Home);
              user.Press(viewer(), Hand::Delete);
              user.Press(viewer(), Hand::Delete);
              user.Type(viewer(), kIdcShowKeyword, "10.0.0.7");
            })
      .Then("keyword", [&] { return viewer().ItemText(kIdcShowStatus) == "页码:1/1。显示第1-11条,总11条."; },
            [&] {
              seen.keywordRows = entries();
              for (int r = 0; r < seen.keywordRows; ++r)
                seen.keywordMatches += user.CellText(viewer(), kIdcShowEntries, r, 4).find("10.0.0.7") == 0;
              user.DoubleClickRow(viewer(), kIdcShowEntries, 0);
            })
      .Then("detail box", [&] { return user.BoxShows() && user.BoxCaption() == "Qor详细日志(摁下Ctrl+C可复制文字内容)"; },
            [&] {
              seen.detailText = user.BoxText();
              user.AnswerBox("确定");
            })
      .Then("day menu", [&] { return !user.BoxShows(); },
            [&] { user.RightClickRow(viewer(), kIdcShowDays, 0); })
      .Then("menu", [&] { return user.MenuShows(); }, [&] { user.ChooseMenu("删除当天日志"); })
      .Then("delete question", [&] { return user.BoxShows() && user.BoxCaption() == "Qor"; },
            [&] {
              seen.question = user.BoxText();
              user.AnswerBox("是(&Y)");
            })
      // The operation log (on by the defaults the start gave the store) writes the
      // deletion into a new file of the day.
      .Then("reloaded",
            [&] {
              return s.Install().ReadProgramFile(DayName(0)).find("删除日志") != std::string::npos &&
                     user.RowCount(viewer(), kIdcShowDays) == 2;
            },
            [&] {
              seen.daysAfter = user.RowCount(viewer(), kIdcShowDays);
              seen.dayAfter = s.Install().ReadProgramFile(DayName(0));
              user.CloseBox(viewer());
            })
      .Then("viewer closed", [&] { return !user.Find(kDlgLogShow) && user.Ready(panel, kIdcCloseButton); },
            [&] { user.Click(panel, kIdcCloseButton); });
  ASSERT_EQ(s.RunToTheEnd(j, panel), "");

  EXPECT_EQ(seen.allTab, "总数(320)");
  EXPECT_EQ(seen.ipTab, "IP(80)");
  EXPECT_EQ(seen.lastTab, "其 他(0)");
  EXPECT_TRUE(seen.lastTabChosen);
  // The strip is too narrow for eleven tabs: its right arrow shows.
  EXPECT_GT(seen.arrowDark, 0);
  EXPECT_EQ(seen.status3.rfind("页码:3/7。显示第101-150条,总320条.", 0), 0u) << seen.status3;
  EXPECT_EQ(seen.first3, "101");
  EXPECT_EQ(seen.last3, "150");
  EXPECT_EQ(seen.savedDays, "0");
  EXPECT_EQ(seen.logOnAfterFailure, "1");
  EXPECT_EQ(seen.checkAfterFailure, 1);
  EXPECT_EQ(seen.rowsIp2, 30);
  // Typed as it came, in lower case, and searched so.
  EXPECT_EQ(seen.typedKeyword, "ip");
  EXPECT_EQ(seen.typedStatus, "页码:1/2。显示第1-50条,总80条.");
  EXPECT_EQ(seen.keywordRows, 11);  // 10.0.0.7 and 10.0.0.70 to 79
  EXPECT_EQ(seen.keywordMatches, seen.keywordRows);
  EXPECT_EQ(seen.detailText.rfind("序号:1\n\n时间:", 0), 0u) << seen.detailText;
  EXPECT_EQ(seen.daysAfter, 2);
  EXPECT_EQ(seen.heading.rfind(today + " 的日志条数 320,", 0), 0u) << seen.heading;
  EXPECT_EQ(seen.question, "确定要删除[" + today + "]的所有日志吗？删除后将不可恢复！");
  EXPECT_NE(seen.dayAfter.find("\t[删除]删除日志：" + today + "("), std::string::npos) << seen.dayAfter;
  EXPECT_EQ(RecordFileReader().ReadValue(kRecordSection, "apppath"), s.Install().ProgramDir());
  EXPECT_EQ(std::count(seen.dayAfter.begin(), seen.dayAfter.end(), '\n'), 1) << seen.dayAfter;
  EXPECT_TRUE(s.Exists(DayName(1)));
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, LogViewerTest, ::testing::Values("prog/", "网站/prog/"),
                         [](const auto& info) { return info.index == 0 ? std::string("Latin") : std::string("Chinese"); });

}  // namespace
