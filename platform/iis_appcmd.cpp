#include "platform/iis_appcmd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>  // std::chrono clocks; <chrono> itself has a literal with no GBK form
#include <vector>

#include "platform/faults.h"
#include "platform/process.h"
#include "platform/unique_fd.h"
#include "platform/textconv.h"

extern char** environ;

namespace platform::iis {

AppcmdRun RunAppcmd(const std::string& program, const std::string& parameters, long long timeoutMs) {
  AppcmdRun run;
  // As the OS takes them; what the tool prints comes back as the system's text.
  std::vector<std::string> all{GbkToUtf8(program)};
  for (auto& a : process::SplitCommandLine(parameters)) all.push_back(GbkToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (faults::CodeFor(faults::Kind::Start, program) != 0) return run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  UniqueFd out(fds[0]), in(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.Get(), 1);
  // A group of its own: at the bound the tool ends together with what it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, all[0].c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child writes: the read below ends when it has gone.
  in.Reset();
  if (rc != 0) return run;
  run.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  auto remainingMs = [&] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  };
  // Its group is ended, before the tool is reaped, so that the group id cannot have
  // passed to another process yet.
  auto endGroup = [&] { kill(-pid, SIGKILL); };
  bool open = true;
  while (open) {
    pollfd p{out.Get(), POLLIN, 0};
    int ready = poll(&p, 1, remainingMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // deadline
    char buf[4096];
    ssize_t n = read(out.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) open = false;
    else run.output.append(buf, static_cast<size_t>(n));
  }
  out.Reset();
  run.output = Utf8ToGbk(run.output);
  // The output was still open at the bound: whatever holds it (the tool, or a process
  // it started that outlived it) is ended.
  if (open) endGroup();
  const bool ended = open;

  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return run;
    if (remainingMs() == 0) {
      // A tool that hangs must not hang its caller, nor leave what it started.
      endGroup();
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      run.timedOut = true;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exitCode = WEXITSTATUS(status);
  } else if (ended) {
    run.timedOut = true;
  }
  return run;
}

}  // namespace platform::iis
