// The service side: the dispatcher that a service's process runs, its control
// handler and its status reports.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/scm.h"
#include "platform/scm_names.h"
#include "platform/scm_wire.h"
#include "platform/unique_fd.h"
#include "platform/textconv.h"

namespace platform::scm {

namespace {

// Process-wide state shared by the dispatcher's loop, the worker thread running main and any
// thread calling RegisterControlHandler or SetStatus; g_d is its one instance.
struct Dispatcher {
  std::mutex mutex;  // guards everything below and every write to fd
  // Set once the handshake with the supervisor succeeds and cleared when RunDispatcher returns;
  // while false, RegisterControlHandler and SetStatus answer 1063.
  bool active = false;
  UniqueFd fd;
  // Wakes the dispatcher's thread when main returns or Stopped is reported, so that
  // it can block on its socket instead of looking round on a timer.
  UniqueFd wake;
  std::string name;
  ControlHandler handler;
  bool handlerSet = false;
  // The status last reported, StartPending at first; Admit judges each control by it and every "R"
  // reply carries it.
  Status last;
  // Set by a Stopped report; together with a lost connection it ends the loop without waiting for
  // main.
  bool stoppedReported = false;
};

Dispatcher g_d;

// Caller holds the mutex; once fd has been reset after the connection was lost, this returns false
// and reports are dropped.
bool SendLocked(const std::string& line) { return g_d.fd && wire::SendLine(g_d.fd.Get(), line); }

// Adds 1 to the eventfd counter; the descriptor is nonblocking, so this never blocks.
void WakeLocked() {
  if (!g_d.wake) return;
  const uint64_t one = 1;
  (void)!::write(g_d.wake.Get(), &one, sizeof one);
}

// Until fd has data or wake is signalled (its count is taken), at most timeoutMs (< 0:
// no limit).
void WaitFor(int fd, int wake, int64_t timeoutMs) {
  // poll ignores a negative fd, which lets the lost-connection branch wait on wake alone; a
  // timeout of -1 waits without limit.
  pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  // Only the wake counter is drained here; socket data is left for the line reader.
  if (::poll(p, 2, static_cast<int>(timeoutMs)) > 0 && p[1].revents) {
    uint64_t count;
    (void)!::read(wake, &count, sizeof count);
  }
}

// Which controls reach the handler, by the last reported status.
int Admit(uint32_t code, const Status& st) {
  // Order matters: range first, then a stopped service refuses all, then interrogate and custom
  // codes always pass; e.g. stop while StartPending gives 1061, stop while Running with
  // controlsAccepted 0 gives 1052.
  if (code == 0 || code > kLastCustomControl) return kInvalidParameter;
  if (st.state == State::Stopped) return kServiceNotActive;
  if (code >= kFirstCustomControl || code == kControlInterrogate) return kOk;
  bool pending = st.state == State::StartPending || st.state == State::StopPending;
  switch (code) {
    case kControlStop:
      if (pending) return kCannotAcceptControl;
      return (st.controlsAccepted & kAcceptStop) ? kOk : kInvalidServiceControl;
    case kControlPause:
    case kControlContinue:
      if (pending) return kCannotAcceptControl;
      return (st.controlsAccepted & kAcceptPauseContinue) ? kOk : kInvalidServiceControl;
    // Unlike stop and pause, shutdown is not refused in a pending state.
    case kControlShutdown:
      return (st.controlsAccepted & kAcceptShutdown) ? kOk : kInvalidServiceControl;
    default:
      return kInvalidServiceControl;
  }
}

// The handler is copied under the lock and called outside it, so it may call SetStatus without
// deadlock; the reply is sent afterwards and carries any status the handler reported.
void Deliver(uint32_t code) {
  ControlHandler handler;
  int rc;
  {
    std::lock_guard<std::mutex> lock(g_d.mutex);
    // Before a handler is registered every control gets 1061.
    rc = g_d.handlerSet ? Admit(code, g_d.last) : kCannotAcceptControl;
    if (rc == kOk) handler = g_d.handler;
  }
  if (rc == kOk && handler) handler(code);
  std::lock_guard<std::mutex> lock(g_d.mutex);
  (void)SendLocked("R " + std::to_string(rc) + " " + wire::FormatStatus(g_d.last));
}

}  // namespace

int RunDispatcher(const std::string& serviceName, const ServiceMain& main) {
  const char* socketEnv = std::getenv(wire::kSocketEnv);
  const char* serviceEnv = std::getenv(wire::kServiceEnv);
  if (!socketEnv || !*socketEnv || !serviceEnv) return kNotStartedByManager;
  std::string socketName = socketEnv, started = Utf8ToGbk(serviceEnv);
  // Programs this service starts are not services of the manager.
  ::unsetenv(wire::kSocketEnv);
  ::unsetenv(wire::kServiceEnv);
  if (!names::Same(started, serviceName)) return kNotStartedByManager;
  {
    std::lock_guard<std::mutex> lock(g_d.mutex);
    if (g_d.active) return kNotStartedByManager;
  }

  UniqueFd fd(wire::Connect(socketName));
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd || !wake) return kNotStartedByManager;
  wire::LineReader reader(fd.Get());
  std::vector<std::string> f;
  std::string line;
  // Handshake: "H name pid" out, then a line starting "A" with the start arguments, waited for at
  // most the scaled kStartWaitMs.
  if (!wire::SendLine(fd.Get(), wire::JoinFields({"H", serviceName, std::to_string(::getpid())})) ||
      reader.Read(line, wire::ProcessWaitMs(kStartWaitMs)) != 1 || !wire::SplitFields(line, f) || f[0] != "A")
    return kNotStartedByManager;
  std::vector<std::string> args(f.begin() + 1, f.end());
  // With no arguments from the supervisor, main still gets the service name as argument 0.
  if (args.empty()) args.push_back(serviceName);

  // Raw descriptors kept for poll, since the UniqueFds move into g_d; they stay open until the
  // reset after join.
  const int socketFd = fd.Get(), wakeFd = wake.Get();
  {
    std::lock_guard<std::mutex> lock(g_d.mutex);
    g_d.active = true;
    g_d.fd = std::move(fd);
    g_d.wake = std::move(wake);
    g_d.name = serviceName;
    g_d.handler = nullptr;
    g_d.handlerSet = false;
    g_d.last = Status{};
    g_d.last.state = State::StartPending;
    g_d.last.processId = ::getpid();
    g_d.stoppedReported = false;
  }

  std::atomic<bool> mainDone{false};
  // Captures args and mainDone by reference; the join below keeps them alive.
  std::thread worker([&] {
    main(args);
    mainDone.store(true);
    std::lock_guard<std::mutex> lock(g_d.mutex);
    WakeLocked();
  });

  bool lost = false;
  int64_t lostAt = 0;
  for (;;) {
    bool stopped;
    {
      std::lock_guard<std::mutex> lock(g_d.mutex);
      stopped = g_d.stoppedReported;
    }
    if (mainDone.load() || (stopped && lost)) break;
    if (lost) {
      // Without a manager nobody will stop this process: it ends by itself or is ended.
      int64_t left = lostAt + wire::ProcessWaitMs(kStopWaitMs) - wire::SteadyMs();
      if (left <= 0) std::_Exit(static_cast<int>(kProcessAborted));
      WaitFor(-1, wakeFd, left);
      continue;
    }
    // 0 is taken as no full line yet, below 0 as the connection gone.
    int r = reader.ReadAvailable(line);
    if (r == 0) {
      WaitFor(socketFd, wakeFd, -1);
      continue;
    }
    if (r < 0) {
      // fd is reset so later reports stop; the handler gets a stop only if Admit would accept one
      // by the last status.
      lost = true;
      lostAt = wire::SteadyMs();
      ControlHandler handler;
      {
        std::lock_guard<std::mutex> lock(g_d.mutex);
        g_d.fd.Reset();
        if (g_d.handlerSet && Admit(kControlStop, g_d.last) == kOk) handler = g_d.handler;
      }
      if (handler) handler(kControlStop);
      continue;
    }
    // Lines other than "C <code>" are ignored; a code that is not a number parses as 0, which
    // Admit refuses with 87.
    if (wire::SplitFields(line, f) && f.size() == 2 && f[0] == "C")
      Deliver(static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10)));
  }
  worker.join();

  // Clearing active lets a later RunDispatcher run in this process.
  std::lock_guard<std::mutex> lock(g_d.mutex);
  g_d.fd.Reset();
  g_d.wake.Reset();
  g_d.active = false;
  g_d.handlerSet = false;
  g_d.handler = nullptr;
  return kOk;
}

int RegisterControlHandler(const std::string& serviceName, ControlHandler handler) {
  std::lock_guard<std::mutex> lock(g_d.mutex);
  if (!g_d.active) return kNotStartedByManager;
  if (!names::Same(serviceName, g_d.name)) return kServiceDoesNotExist;
  g_d.handler = std::move(handler);
  g_d.handlerSet = true;
  return kOk;
}

int SetStatus(const Status& status) {
  std::lock_guard<std::mutex> lock(g_d.mutex);
  if (!g_d.active) return kNotStartedByManager;
  if (!g_d.handlerSet) return kInvalidHandle;
  g_d.last = status;
  // processId is always this process, whatever the caller passed.
  g_d.last.processId = ::getpid();
  if (status.state == State::Stopped) {
    g_d.stoppedReported = true;
    WakeLocked();
  }
  (void)SendLocked("S " + wire::FormatStatus(g_d.last));
  return kOk;
}

}  // namespace platform::scm
