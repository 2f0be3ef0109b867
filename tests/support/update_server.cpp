/*
 * Runs the build's qorupdate as a child process for a test and reads what it leaves under the
 * install base: the port it bound, its request log and its standard output. The constructor spawns
 * it on port 0 with a port file; Base() then polls that file, Requests() parses the log, and
 * WaitExit() or the destructor reaps the child, the destructor killing it first when nothing has
 * reaped it. QueryValue pulls one key out of a request target's query string.
 */
#include "tests/support/update_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/fs.h"
#include "tests/support/fake_program.h"
#include "tests/support/wait.h"

// posix_spawn takes the environment explicitly; passing environ lets the child inherit the
// variables the test has set.
extern char** environ;

namespace qortest {

namespace fs = platform::fs;

UpdateServer::UpdateServer(const TempInstall& install, std::vector<std::string> args, bool logged)
    : m_portFile(install.Base() + "port"), m_logFile(install.Base() + "requests.log"),
      m_outFile(install.Base() + "qorupdate.out") {
  (void)fs::DeleteFile(m_portFile);
  (void)fs::DeleteFile(m_logFile);
  // Port 0 lets the system pick a free port, which the server writes to the port file; the stale
  // port and log files deleted above keep Base() and Requests() from reading an earlier run's.
  std::vector<std::string> head = {BinDir() + "qorupdate", "--port", "0", "--port-file", m_portFile};
  if (logged) head.insert(head.end(), {"--log", m_logFile, "--idle-timeout", "60"});
  // The fixed options go before the caller's, so argv[0] is the program path.
  args.insert(args.begin(), head.begin(), head.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive until posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t out;
  posix_spawn_file_actions_init(&out);
  // The child's descriptor 1 goes to m_outFile, truncated, so Printed() sees only this run.
  posix_spawn_file_actions_addopen(&out, 1, m_outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A failed spawn leaves m_pid at -1, which Base() and the destructor check.
  if (posix_spawn(&m_pid, argv[0], &out, nullptr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&out);
}

UpdateServer::~UpdateServer() {
  // Kill then wait, so no child outlives the test; skipped once WaitExit has reaped it.
  if (m_pid > 0 && !m_reaped) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

std::string UpdateServer::Base() {
  std::string port;
  // Written whole by a rename.
  WaitFor([&] { return m_pid > 0 && fs::ReadFile(m_portFile, port) == fs::kOk && !port.empty(); }, 10000);
  // After 10 s without a port the empty string signals failure.
  return port.empty() ? "" : "http://127.0.0.1:" + port;
}

std::vector<std::string> UpdateServer::Requests() const {
  std::string text;
  (void)fs::ReadFile(m_logFile, text);
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    // Only lines starting with "GET " count, and the prefix is dropped, e.g. "GET /lib?v=1" gives
    // "/lib?v=1".
    if (line.rfind("GET ", 0) == 0) out.push_back(line.substr(4));
    pos = nl + 1;
  }
  return out;
}

std::string UpdateServer::Printed() const {
  std::string text;
  (void)fs::ReadFile(m_outFile, text);
  return text;
}

int UpdateServer::WaitExit() {
  int status = 0;
  // A child is reaped only once; a second call, no end within 10 s, or an end by signal all give
  // -1.
  if (m_reaped || !WaitChildEnd(m_pid, &status, 10000)) return -1;
  m_reaped = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string QueryValue(const std::string& target, const std::string& key) {
  size_t q = target.find('?');
  // A target with no '?' has no keys.
  if (q == std::string::npos) return "<none>";
  // Wrapping the query in '&' on both sides lets every key be found as "&key=", so a key that ends
  // another key does not match: target "/x?ab=1&b=2", key "b" gives query "&ab=1&b=2&", needle
  // "&b=" found at 5, start 8, value "2".
  std::string query(1, '&');
  query.append(target, q + 1, std::string::npos).append(1, '&');
  std::string needle(1, '&');
  needle.append(key).append(1, '=');
  size_t at = query.find(needle);
  if (at == std::string::npos) return "<none>";
  size_t start = at + key.size() + 2;
  return query.substr(start, query.find('&', start) - start);
}

}  // namespace qortest
