/*
 * Starts and tracks two background workers: one handles the request log and configuration each
 * pass, and one runs IP-library updates. Start waits for the Word8 setting before launching either
 * worker. Which workers are still running is kept as bits in m_running, guarded by m_mutex. Each
 * worker's proc clears its bit under that lock and wakes m_ended. WaitForWorkers and the
 * destructor use those bits to decide whether to join a thread or let it go. The log worker builds
 * one CRequestLog for its whole life and runs a pass only while it holds the system-wide instance
 * claim.
 */
#include "service/thread.h"

#include <system_error>

#include "common/config.h"
#include "common/ini_reader.h"
#include "platform/fs.h"
#include "platform/instance.h"
#include "common/file_probe.h"
#include "service/global.h"
#include "service/iplib_update.h"
#include "common/program_log.h"
#include "service/request_log.h"

namespace {
// One bit per worker in m_running. A set bit means the thread was started and its proc has not yet
// finished.
enum WorkerBit { kLogWorkerBit = 1, kUpdateWorkerBit = 2 };
}

CThread::CThread(CGlobal& global, CConfig& config, CIniReader& ini, CLog& log)
    : m_global(global), m_config(config), m_ini(ini), m_log(log) {}

// Under the lock, a clear bit means the proc has already cleared it and needs the mutex no more,
// so joining here cannot wait on this lock. A set bit is detached, not waited for.
CThread::~CThread() {
  // A worker still running here outlived the bounded wait; it ends with the process.
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto* t : {&m_logWorker, &m_updateWorker}) {
    if (!t->joinable()) continue;
    if (m_running & (t == &m_logWorker ? kLogWorkerBit : kUpdateWorkerBit)) t->detach();
    else t->join();
  }
}

// Sleep ends early on stop. Every caller except WatchConfiguration takes false as a stop and
// leaves.
bool CThread::Wait(int64_t ms) { return platform::clock::Sleep(ms, m_stop); }

int CThread::Start(platform::StopToken& stop) {
  m_stop = &stop;
  m_log.Write("主服务启动！", true);
  // Word8 is read up to kWord8Reads times, with a wait between reads. The service log is told only
  // on the first empty read, giving the total wait in whole seconds. The workers start even if
  // Word8 never appears.
  for (int read = 0; read < kWord8Reads; ++read) {
    if (!m_ini.GetWord8().empty()) break;
    if (read == 0)
      m_log.Write("设置文件[" + m_global.SettingsFilePath() + "]中没有[System]Word8，工作线程最迟" +
                      std::to_string(kWord8Reads * kWord8WaitMs / 1000) + "秒后启动",
                  true);
    if (!Wait(kWord8WaitMs)) return 0;
  }
  if (stop.StopRequested()) return 0;

  // Starting the threads while holding the lock means a worker that finishes at once blocks in its
  // proc until its bit is set here. Its clear therefore cannot come first and leave the bit stuck
  // on.
  std::lock_guard<std::mutex> lock(m_mutex);
  // A thread that cannot start throws std::system_error. Its bit stays clear, and the other worker
  // is still tried.
  try {
    m_logWorker = std::thread(&CThread::LogWorkerProc, this);
    m_running |= kLogWorkerBit;
  } catch (const std::system_error&) {
  }
  try {
    m_updateWorker = std::thread(&CThread::IpLibUpdateProc, this);
    m_running |= kUpdateWorkerBit;
  } catch (const std::system_error&) {
  }
  // Only the log worker decides the result; an update worker that failed to start still counts as
  // a start.
  return (m_running & kLogWorkerBit) ? 1 : 0;
}

// timeoutMs is spent in steps of stepMs, while each real wait lasts the scaled step, at least 1
// ms. onStep runs with the lock released, so it may call WorkersEnded. Workers that ended are
// joined, and the result is true only when none runs.
bool CThread::WaitForWorkers(int64_t timeoutMs, int64_t stepMs, const std::function<void()>& onStep) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const int64_t step = platform::clock::ScaledMs(stepMs < 1 ? 1 : stepMs);
  for (int64_t waited = 0; m_running != 0 && waited < timeoutMs; waited += stepMs) {
    if (m_ended.wait_for(lock, std::chrono::milliseconds(step < 1 ? 1 : step), [this] { return m_running == 0; }))
      break;
    if (onStep) {
      lock.unlock();
      onStep();
      lock.lock();
    }
  }
  if (!(m_running & kLogWorkerBit) && m_logWorker.joinable()) m_logWorker.join();
  if (!(m_running & kUpdateWorkerBit) && m_updateWorker.joinable()) m_updateWorker.join();
  return m_running == 0;
}

bool CThread::WorkersEnded() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running == 0;
}

unsigned CThread::LogWorkerProc(void* param) {
  auto* self = static_cast<CThread*>(param);
  self->RunLogWorker();
  {
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_running &= ~kLogWorkerBit;
  }
  self->m_ended.notify_all();
  return 0;
}

unsigned CThread::IpLibUpdateProc(void* param) {
  auto* self = static_cast<CThread*>(param);
  self->RunIpLibUpdate();
  {
    std::lock_guard<std::mutex> lock(self->m_mutex);
    self->m_running &= ~kUpdateWorkerBit;
  }
  self->m_ended.notify_all();
  return 0;
}

void CThread::RunLogWorker() {
  // The region tables and the IP library are read once per worker life; a stop asked
  // meanwhile cuts the read short.
  CRequestLog requestLog(m_global.ProgramDir(), m_stop);
  // The instance claim is tried every pass until it is acquired, then kept until the loop ends.
  // Only its holder runs request-log passes, while configuration and status checks run every pass.
  bool ownsRequestLog = false;
  while (!m_stop->StopRequested()) {
    if (!ownsRequestLog)
      ownsRequestLog = platform::instance::ClaimInstance(kLogWorkerLockName, platform::instance::Scope::SystemOnly) ==
                       platform::instance::Claim::Acquired;
    if (ownsRequestLog) requestLog.ProcessPass(m_stop);
    WatchConfiguration();
    ReportSystemStatus();
    if (!Wait(kPassWaitMs)) break;
  }
  if (ownsRequestLog) platform::instance::ReleaseInstance(kLogWorkerLockName);
}

void CThread::WatchConfiguration() {
  const std::string stamp = m_global.ProgramDir() + "iis/apply.db";
  if (!FileExists(stamp, false)) return;
  // The stamp goes first, so a save during the reload brings another reload. One that
  // cannot go brings a reload every pass: told once, until a delete works again.
  const platform::fs::Result gone = platform::fs::DeleteFile(stamp);
  if (!gone.Ok() && !m_stampStuck)
    m_log.Write("配置变更标记[" + stamp + "]删除失败：" + gone.Text(), true);
  m_stampStuck = !gone.Ok();
  m_config.Load();
  m_global.ReadSystemSwitch(m_config);
  // The wait's result is not used; a stop during it is seen at the loop's next check.
  Wait(kReloadWaitMs);
}

void CThread::ReportSystemStatus() {
  // Switch "1" gives status 1; any other value, empty included, gives switch 0 and status 3.
  const bool on = m_config.GetSystem() == "1";
  m_global.SetSystemSwitch(on ? 1 : 0);
  m_global.ReportStatus(on ? 1 : 3, "");
}

void CThread::RunIpLibUpdate() {
  // Two waits come before the first update. Each round reloads the configuration so the switch is
  // current, and while the switch is not "1" the round only waits.
  if (!Wait(kUpdateFirstWaitMs) || !Wait(kUpdateSecondWaitMs)) return;
  while (!m_stop->StopRequested()) {
    m_config.Load();
    if (m_config.GetSystem() != "1") {
      if (!Wait(kUpdateSwitchOffWaitMs)) break;
      continue;
    }
    UpdateIpLibOnce(m_global.ProgramDir(), m_global.DownloadHost(), m_global.DownloadPath(), m_ini, nullptr, &m_log,
                    m_stop);
    if (!Wait(kUpdateIntervalMs)) break;
  }
}
