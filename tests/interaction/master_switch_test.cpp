// The system page's master switch clicked on and off as a person does: the switch
// shows its state, the store holds it with a new change stamp for the service, and
// the toolbox registers the filter with IIS and takes it out again.
#include "tests/interaction/panel_session.h"

#include "common/update_endpoint.h"
#include "platform/iis.h"
#include "platform/process.h"
#include "resources/panel_main_ids.h"
#include "resources/panel_sys_ids.h"
#include "tests/support/update_server.h"

namespace {

using namespace res::panel;
using qortest::Journey;
using qortest::PanelSession;
namespace iis = platform::iis;

std::string LoadOrder() {
  iis::Object filters;
  if (iis::Object::Open("IIS://LocalHost/W3SVC/Filters", filters) != iis::kOk) return "?";
  iis::Value v;
  if (filters.Get("FilterLoadOrder", v) != iis::kOk) return "?";
  return v.AsText();
}

struct Seen {
  std::string system, loadOrder, shown;
  bool stamp = false;
};

TEST(MasterSwitchTest, OnAndOffReachStoreStampAndIis) {
  PanelSession s;
  s.Install().WriteMachineIni("os_major=5\nos_minor=2\n");
  const std::string inetsrv = s.Install().MachineRoot() + "Windows/System32/inetsrv/";
  ASSERT_EQ(platform::fs::MakeDirs(inetsrv), platform::fs::kOk);
  const std::string appcmd = qortest::InstallProgram("appcmd", inetsrv);
  ASSERT_EQ(platform::process::RunAndWaitArgs(appcmd, {"qor-seed", "iis6"}, 20000).exitCode, 0);
  ASSERT_FALSE(qortest::InstallProgram("QoripTools", s.Install().ProgramDir()).empty());
  s.Install().WriteProgramFile("iis/qorip.dll", "MZ");

  auto& user = s.User();
  qortest::QuietPanel panel;
  std::string orderBefore;
  Seen on, off;
  auto ready = [&] {
    return panel.SystemPage() && panel.SystemPage()->IsVisible() && user.LooksEnabled(*panel.SystemPage(), kIdcSysMasterSwitch);
  };
  auto look = [&](Seen& seen) {
    const auto stored = s.ReadStore();
    seen.system = stored.system;
    seen.stamp = s.Exists("iis/apply.db");
    seen.loadOrder = LoadOrder();
    seen.shown = user.Text(*panel.SystemPage(), kIdcSysMasterSwitch);
    (void)platform::fs::DeleteFile(s.Install().ProgramDir() + "iis/apply.db");  // may not be there yet
  };
  Journey j;
  j.Then("system page", [&] { return s.PanelReady(panel) && ready(); },
         [&] {
           orderBefore = LoadOrder();
           (void)platform::fs::DeleteFile(s.Install().ProgramDir() + "iis/apply.db");  // may not be there yet
           user.Click(*panel.SystemPage(), kIdcSysMasterSwitch);
         })
      .Then("switched on", ready,
            [&] {
              look(on);
              user.Click(*panel.SystemPage(), kIdcSysMasterSwitch);
            })
      .Then("switched off", [&] { return ready() && user.Ready(panel, kIdcCloseButton); },
            [&] {
              look(off);
              user.Click(panel, kIdcCloseButton);
            });
  ASSERT_EQ(s.RunToTheEnd(j, panel), "");

  EXPECT_EQ(orderBefore, "sspifilt,Compression");
  EXPECT_EQ(on.system, "1");
  EXPECT_TRUE(on.stamp);
  EXPECT_EQ(on.loadOrder, "sspifilt,Compression,qorip");
  EXPECT_EQ(on.shown, "系统总开关（已开启）");
  EXPECT_EQ(off.system, "0");
  EXPECT_TRUE(off.stamp);
  EXPECT_EQ(off.loadOrder, "sspifilt,Compression");
  EXPECT_EQ(off.shown, "系统总开关（已关闭）");
}

// [更新] against an endpoint that takes the request and never answers: the link says
// the download runs, and the close box ends it and the panel at once, without asking
// the second address and without a word.
TEST(MasterSwitchTest, TheCloseBoxEndsAStalledDownload) {
  PanelSession s;
  const std::string lib = s.Install().Base() + "served.txt";
  ASSERT_EQ(platform::fs::WriteFile(lib, "16777216|255|1|0|0" + std::string(200, '*')), platform::fs::kOk);
  qortest::UpdateServer server(s.Install(), {"--iplib", lib, "--stall", "silent"});
  const std::string base = server.Base();
  ASSERT_FALSE(base.empty());
  g_Global.m_strIpLibUrl1 = g_Global.m_strIpLibUrl2 = base + endpoint::IpLibPath();
  auto& user = s.User();
  qortest::QuietPanel panel;
  std::string shown;
  bool linkOff = false;
  Journey j;
  j.Then("system page", [&] { return s.PanelReady(panel) && user.Ready(*panel.SystemPage(), kIdcSysUpdateIpLib); },
         [&] { user.Click(*panel.SystemPage(), kIdcSysUpdateIpLib); })
      .Then("download under way", [&] { return !server.Requests().empty() && user.Ready(panel, kIdcCloseButton); },
            [&] {
              shown = panel.SystemPage()->ItemText(kIdcSysUpdateIpLib);
              linkOff = !user.LooksEnabled(*panel.SystemPage(), kIdcSysUpdateIpLib);
              user.Click(panel, kIdcCloseButton);
            });
  ASSERT_EQ(s.RunToTheEnd(j, panel), "");
  EXPECT_EQ(shown, "[更新中..]");
  EXPECT_TRUE(linkOff);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(g_bIpLibUpdating);
}

}  // namespace
