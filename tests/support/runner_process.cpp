/*
 * Forks and execs the runner in a process group of its own, so that a signal sent to the negated
 * pid reaches the whole group, and turns wait statuses into exit codes.
 */
#include "support/runner_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace taviron::test {

pid_t spawn_runner(const std::vector<std::string>& words) {
  std::vector<std::string> args = {TAVIRON_CLI_PATH};
  args.insert(args.end(), words.begin(), words.end());
  pid_t pid = fork();
  if (pid == 0) {
    // Its own process group: a kill of the group reaches what it starts.
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Parent and child both set the group because either may run first: a kill sent just after the
  // return must already find it.
  setpgid(pid, pid);
  return pid;
}

void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  // The leader is reaped first: as a zombie it would still count in the group and keep the probe
  // below succeeding.
  wait_exit_code(pid);
  // The children the group's leader started are reaped by init.
  for (int i = 0; i < 5000 && ::kill(-pid, 0) == 0; ++i) usleep(1000);
}

int kills_for_mode(int count, int long_count) {
  const char* v = std::getenv("TAVIRON_ESSAIS_LONGS");
  return v && std::string(v) == "1" ? long_count : count;
}

int wait_exit_code(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copy_home(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace taviron::test
