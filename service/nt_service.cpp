/*
 * Runs the program as a service through platform::scm. HandleCommandLine covers version, install
 * and uninstall. Otherwise StartDispatcher hands control to the service manager, which calls
 * ServiceMain. ServiceMain registers ControlHandler, initializes through OnInit, waits for the
 * configuration, starts the workers, runs until a stop arrives, waits for the workers and reports
 * Stopped. m_status is shared between ServiceMain and the control handler under m_statusMutex. The
 * event source is registered lazily under m_eventMutex.
 */
#include "service/nt_service.h"

#include <cstdio>

#include "common/config.h"
#include "platform/gbk.h"
#include "platform/registry.h"
#include "service/global.h"
#include "common/program_log.h"
#include "service/thread.h"

namespace reg = platform::registry;
namespace scm = platform::scm;
using platform::eventlog::EventType;

namespace {
constexpr uint32_t kTypesSupported = 7;
constexpr size_t kMaxDescriptionBytes = 259;
// Stored in win32ExitCode when OnInit fails; main returns that field as the process exit code.
constexpr uint32_t kInitFailedExitCode = 1064;
}  // namespace

// The name is cut to 63 bytes. The service starts out as Stopped, runs in its own process and
// accepts only the stop control.
CNTService::CNTService(const std::string& serviceName, CGlobal& global, CConfig& config, CThread& thread, CLog& log)
    : m_name(gbk::CutBytes(serviceName, 63)), m_global(global), m_config(config), m_thread(thread), m_log(log) {
  m_status.serviceType = scm::kOwnProcess;
  m_status.state = scm::State::Stopped;
  m_status.controlsAccepted = scm::kAcceptStop;
}

// Holding the lock keeps deregistration from overlapping a LogEvent call on another thread.
CNTService::~CNTService() {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  m_eventSource.Deregister();
}

// Only the first argument is examined, matched case-insensitively with either '-' or '/', so "/I"
// installs. The result is 1 when the argument was handled and 0 otherwise, including for an empty
// list, in which case main starts the dispatcher.
int CNTService::HandleCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return 0;
  const std::string& arg = args[0];
  const char* name = m_name.c_str();
  auto is = [&arg](const char* word) { return gbk::EqualsNoCase(arg, std::string("-") + word) ||
                                              gbk::EqualsNoCase(arg, std::string("/") + word); };
  if (is("v")) {
    std::printf("%s Version %d.%d\n", name, kMajorVersion, kMinorVersion);
    std::printf("The service is %s installed\n", IsInstalled() ? "currently" : "not");
    return 1;
  }
  if (is("i")) {
    if (IsInstalled()) std::printf("%s is already installed\n", name);
    else if (Install()) std::printf("%s installed\n", name);
    else std::printf("%s failed to install. Error %d\n", name, m_lastError);
    return 1;
  }
  if (is("u")) {
    if (!IsInstalled()) std::printf("%s is not installed\n", name);
    else if (Uninstall())
      std::printf("%s removed. (You must delete the file (%s) yourself.)\n", name, m_programPath.c_str());
    else std::printf("Could not remove %s. Error %d\n", name, m_lastError);
    return 1;
  }
  return 0;
}

// Returns false both when the service is absent and when the manager cannot be opened.
bool CNTService::IsInstalled() {
  // Looking needs nothing beyond opening: no state is created or changed.
  scm::Manager manager;
  if (manager.Open() != scm::kOk) return false;
  scm::Service service;
  return manager.OpenService(m_name, service) == scm::kOk;
}

// Returns false, with m_lastError set for the printed message, only when opening the manager or
// creating the service fails.
bool CNTService::Install() {
  scm::Manager manager;
  if (int err = manager.Open()) {
    m_lastError = err;
    return false;
  }
  scm::Config config;
  config.name = m_name;
  config.displayName = m_name;
  config.imagePath = m_programPath;
  config.serviceType = scm::kOwnProcess;
  config.startType = scm::kAutoStart;
  config.errorControl = 1;
  config.account = "LocalSystem";
  if (int err = manager.CreateService(config)) {
    m_lastError = err;
    return false;
  }

  reg::Key eventKey;
  // The program itself is registered as the message file of an event source named after the
  // service.
  int eventErr = reg::CreateKey(platform::eventlog::KeyPath() + "\\" + m_name, eventKey);
  if (eventErr == reg::kOk) {
    eventErr = eventKey.SetString("EventMessageFile", m_programPath, true);
    if (eventErr == reg::kOk) eventErr = eventKey.SetDword("TypesSupported", kTypesSupported);
  }
  // The service exists now; an event source that could not be registered only costs
  // readable event texts, so the install still counts.
  reg::Key serviceKey;
  int descriptionErr = reg::CreateKey(scm::ServiceKeyPath(m_name), serviceKey);
  if (descriptionErr == reg::kOk)
    descriptionErr =
        serviceKey.SetString("Description", gbk::CutBytes(m_global.ServiceDescription(), kMaxDescriptionBytes));
  if (eventErr != reg::kOk)
    std::printf("Warning: the event log source of %s could not be registered. Error %d\n", m_name.c_str(), eventErr);
  if (descriptionErr != reg::kOk)
    std::printf("Warning: the description of %s could not be written. Error %d\n", m_name.c_str(), descriptionErr);
  LogEvent(EventType::Information, kEventInstalled, {m_name});
  return true;
}

bool CNTService::Uninstall() {
  scm::Manager manager;
  if (int err = manager.Open()) {
    m_lastError = err;
    return false;
  }
  scm::Service service;
  if (int err = manager.OpenService(m_name, service)) {
    m_lastError = err;
    return false;
  }
  if (int err = service.Delete()) {
    m_lastError = err;
    LogEvent(EventType::Error, kEventRemoveFailed, {m_name});
    return false;
  }
  LogEvent(EventType::Information, kEventRemoved, {m_name});
  return true;
}

// Registration is retried on every call until it succeeds. At most the first three texts are
// reported, and any others are dropped.
void CNTService::LogEvent(EventType type, uint32_t id, const std::vector<std::string>& texts) {
  std::lock_guard<std::mutex> lock(m_eventMutex);
  if (!m_eventSource.IsRegistered() && m_eventSource.Register(m_name) != platform::eventlog::kOk) return;
  std::vector<std::string> strings;
  for (const auto& t : texts) {
    if (strings.size() < 3) strings.push_back(t);
  }
  m_eventSource.Report(type, 0, id, strings);
}

// Returns 1 on success. On failure it returns 0 and keeps the error in m_lastError.
int CNTService::StartDispatcher() {
  int err = scm::RunDispatcher(m_name, [this](const std::vector<std::string>& args) { ServiceMain(args); });
  if (err != scm::kOk) {
    m_lastError = err;
    return 0;
  }
  return 1;
}

// Start-pending is set before the handler exists; ReportLocked holds back every report until
// m_handlerRegistered is set. If registration fails, the method returns without any final report.
void CNTService::ServiceMain(const std::vector<std::string>&) {
  {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_status.state = scm::State::StartPending;
  }
  if (scm::RegisterControlHandler(m_name, [this](uint32_t code) { ControlHandler(code); }) != scm::kOk) {
    LogEvent(EventType::Error, kEventHandlerNotRegistered);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_handlerRegistered = true;
  }
  if (Initialize()) {
    // The workers need the store; a stop during the retries ends the wait. What the
    // service waits for is told once, so that a missing store is not a silent service.
    for (bool told = false; !m_config.Load(); told = true) {
      if (!told)
        m_log.Write("等待配置文件[" + m_global.ConfigFilePath() + "]，每" +
                        std::to_string(kConfigRetryMs / 1000) + "秒读一次，读到后启动工作线程",
                    true);
      // Wait returning false ends the retries, so a stop request is honored even while the
      // configuration is missing.
      if (!Wait(kConfigRetryMs)) break;
    }
    // When the stop arrived during the wait, the workers are never started, but WaitForWorkers
    // still runs.
    if (!m_stop.StopRequested()) {
      m_thread.Start(m_stop);
      Run();
    }
    WaitForWorkers();
  }
  m_log.Write("主服务停止！", true);
  std::lock_guard<std::mutex> lock(m_statusMutex);
  m_status.state = scm::State::Stopped;
  m_status.checkPoint = 0;
  m_status.waitHint = 0;
  ReportLocked();
  // Once this is set, ReportLocked sends nothing more, so a late control call cannot replace the
  // Stopped report.
  m_finalStopReported = true;
}

// checkPoint and waitHint are reset, and win32ExitCode becomes 0 or kInitFailedExitCode. Running
// is reported only on success.
int CNTService::Initialize() {
  SetStatus(scm::State::StartPending);
  const bool ok = OnInit();
  {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_status.win32ExitCode = ok ? 0 : kInitFailedExitCode;
    m_status.checkPoint = 0;
    m_status.waitHint = 0;
  }
  if (!ok) {
    LogEvent(EventType::Error, kEventInitFailed);
    return 0;
  }
  LogEvent(EventType::Information, kEventStarted);
  m_running.store(true);
  SetStatus(scm::State::Running);
  return 1;
}

void CNTService::WaitForWorkers() {
  // STOPPED only once the workers are done, so no append is cut off and a next
  // service process never meets this one on the request log.
  uint32_t checkPoint = 0;
  // Each step of the bounded join reports StopPending with a checkpoint that rises 1, 2, 3 and so
  // on, and a wait hint of twice the step. This tells the manager that the stop is still
  // progressing.
  m_thread.WaitForWorkers(kWorkerJoinMs, kWorkerJoinStepMs, [this, &checkPoint] {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_status.state = scm::State::StopPending;
    m_status.checkPoint = ++checkPoint;
    m_status.waitHint = static_cast<uint32_t>(2 * kWorkerJoinStepMs);
    ReportLocked();
  });
}

// Stop reports StopPending before OnStop runs and before the token is set. Every code ends with a
// report of the current status, which is also the answer to Interrogate. A code below
// kFirstCustomControl that reaches the default, or one refused by OnCustomControl, is logged as an
// error.
void CNTService::ControlHandler(uint32_t code) {
  switch (code) {
    case scm::kControlStop:
      SetStatus(scm::State::StopPending);
      OnStop();
      m_stop.RequestStop();
      LogEvent(EventType::Information, kEventStopReceived);
      break;
    case scm::kControlPause:
      OnPause();
      break;
    case scm::kControlContinue:
      OnContinue();
      break;
    case scm::kControlInterrogate:
      OnInterrogate();
      break;
    case scm::kControlShutdown:
      OnShutdown();
      break;
    default:
      if (code < scm::kFirstCustomControl || !OnCustomControl(code)) LogEvent(EventType::Error, kEventBadControl);
      break;
  }
  std::lock_guard<std::mutex> lock(m_statusMutex);
  ReportLocked();
}

void CNTService::SetStatus(scm::State state) {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  m_status.state = state;
  ReportLocked();
}

// The caller must hold m_statusMutex.
void CNTService::ReportLocked() {
  if (!m_handlerRegistered || m_finalStopReported) return;
  scm::SetStatus(m_status);
}

// Returns a copy taken under the lock; main reads win32ExitCode from it once the dispatcher
// returns.
scm::Status CNTService::Status() const {
  std::lock_guard<std::mutex> lock(m_statusMutex);
  return m_status;
}

void CNTService::Run() {
  while (IsRunning()) Wait(5000);
}
