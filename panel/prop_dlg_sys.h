#pragma once
// The "system" page of the main window: the master switch, the tray program switch,
// what the machine and the installation look like, IIS and service restarts, repair
// and the IP library download.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "panel/xp_button.h"
#include "platform/clock.h"
#include "platform/ui/dialog.h"

class CPropDlgSys : public ui::Dialog {
 public:
  CPropDlgSys();
  ~CPropDlgSys() override;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnTimer(int id) override;
  void OnCtlColor(const ui::Control* control, ui::ControlColors& colors) override;
  ui::Cursor OnSetCursor(int id) override;
  bool OnEraseBackground(ui::Painter& painter) override;
  void OnPaint(ui::Painter& painter) override;
  void OnDestroy() override;

  void OnMasterSwitch();
  void OnRestartIis();
  void OnRestartService();
  void OnRepair();
  void OnShowTrayIcon();
  void OnUpdateIpLib();

  int m_bSystemOn = 0;
  int m_bShowTray = 0;
  std::string m_strIpLibText;

 protected:
  // The download request (CHttp::Request's contract), on the download's own thread; a
  // stop asked through stop ends it at once.
  virtual int HttpGet(const std::string& url, std::string& reply, const platform::StopToken* stop);
  // 1 when a process of that program runs (CHardware::FindProcess).
  virtual int FindProgram(const std::string& exeName);
  // Waits for the page's worker threads (tests, and the page's end).
  void JoinThreads();

 private:
  void RefreshItem(int id);
  void ShowSystemInfo();
  void ToggleMasterSwitch(bool save);
  void CheckInstallation();
  void CheckServiceAndIis();
  void ShowRestartHint();
  // Runs fn on the window thread unless the page has gone by then.
  void PostWhileAlive(std::function<void()> fn);
  static int CountSitesThread(CPropDlgSys* page);
  static int RestartIisThread(CPropDlgSys* page);
  void EndRestartIis();
  void EndUpdateIpLib(const char* linkText);
  // What the download's thread brings back to the window thread.
  struct Download {
    int result = 0;
    std::string reply;
    bool second = false;  // the second address was asked
    std::string secondUrl;
  };
  static void DownloadThread(CPropDlgSys* page, std::string firstUrl, std::string secondUrl);
  void TakeDownload(const Download& d);
  // Ends a running transfer at once and waits for its thread.
  void StopDownload();

  CXPButton m_btnRestartIis;
  CXPButton m_btnRestartService;
  CXPButton m_btnRepair;
  std::thread m_siteThread;
  std::thread m_restartThread;
  // The download runs here, so that the window stays free to close meanwhile.
  std::thread m_downloadThread;
  platform::StopToken m_stopDownload;
  std::string m_strDownloadOld, m_strDownloadVersion;  // Word30 as stored, and as sent
  // The first checks that wait for the download their offer started.
  std::function<void()> m_afterDownload;
  std::shared_ptr<std::atomic<bool>> m_alive;
  bool m_bDownloading = false;  // a download runs (window thread only)
};
