/*
 * Runs child programs for the runner and stops them when it is interrupted. Both ways of running
 * fork, redirect the child's output and hand the child to exec_child, while the parent waits and
 * turns the wait status into an exit code. The signal handler just sets g_stop; the parent's loops
 * test it, then stop and reap the children and throw UserError. stop_children_on_signals has to be
 * called before children are started, or a signal does not reach those tests.
 */
#include "cli/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>

#include "store/errors.h"

namespace taviron::cli {
namespace fs = std::filesystem;
namespace {

// Not reset here once set, so a run started after a signal stops its children at its first test.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void on_stop_signal(int) { g_stop = 1; }

// The pointers refer to the strings of argv, which must outlive the array and stay unchanged.
// execv needs the null pointer that ends it.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// In the child after fork: die with the parent, then run the program (in
// working_folder when one is given).
[[noreturn]] void exec_child(const std::vector<std::string>& argv, pid_t parent,
                             const fs::path& working_folder = {}) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have ended between fork and prctl, and then no death signal would come. A
  // changed parent pid shows that case.
  if (::getppid() != parent) ::_exit(127);
  if (!working_folder.empty() && ::chdir(working_folder.c_str()) != 0) {
    const char* msg = "dossier de travail inaccessible\n";
    (void)!::write(2, msg, std::strlen(msg));
    ::_exit(127);
  }
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  auto args = c_argv(argv);
  ::execv(args[0], args.data());
  // Reached only when execv failed, as it does not return on success. _exit leaves out the exit
  // handlers and stdio buffers copied from the parent.
  const char* msg = "exécution impossible du programme\n";
  (void)!::write(2, msg, std::strlen(msg));
  ::_exit(127);
}

// A child killed by SIGTERM (15) gives 128 + 15 = 143; a status that is neither an exit nor a kill
// gives -1.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Signals all the children before waiting for the first, so that they shut down side by side. The
// wait is repeated on EINTR, or a second signal would leave a child unreaped.
[[noreturn]] void stop_all(const std::vector<pid_t>& children, const std::string& message) {
  for (pid_t p : children) ::kill(p, SIGTERM);
  for (pid_t p : children) {
    int status;
    while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
    }
  }
  throw UserError(message);
}

[[noreturn]] void interrupted(const std::vector<pid_t>& children) { stop_all(children, "Interrompu"); }

}  // namespace

fs::path self_executable() { return fs::read_symlink("/proc/self/exe"); }

void stop_children_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking calls return EINTR
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

ProcessOutcome run_captured(const std::vector<std::string>& argv, const fs::path& working_folder) {
  int out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the pipe ends close at exec; the copies dup2 makes on 1 and 2 do not carry the
  // flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw UserError("Création de tube impossible");
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    throw UserError("Création de tube impossible");
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw UserError("Lancement impossible : " + argv.at(0));
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    exec_child(argv, parent, working_folder);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProcessOutcome r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  char buf[65536];
  // Both pipes are read in one loop, since a child blocked on a full pipe would never end the
  // other. End of file arrives because the parent has closed its own write ends.
  while (open_count > 0) {
    if (g_stop) {
      ::close(out_pipe[0]);
      ::close(err_pipe[0]);
      interrupted({pid});
    }
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      // Back to the top of the loop, where g_stop is tested.
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read too: data may remain in the pipe, and the read that returns 0 closes it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor, so the other stream goes on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw UserError("Attente impossible du processus " + std::to_string(pid));
    if (g_stop) interrupted({pid});
  }
  r.exit_code = exit_code_of(status);
  return r;
}

void run_pool(const std::vector<PoolTask>& tasks, int jobs,
              const std::function<void(std::size_t, int)>& done) {
  run_pool(
      tasks.size(), [&](std::size_t i) { return tasks[i]; }, jobs, done);
}

void run_pool(std::size_t count, const std::function<PoolTask(std::size_t)>& task_at, int jobs,
              const std::function<void(std::size_t, int)>& done) {
  if (jobs < 1) jobs = 1;
  std::map<pid_t, std::size_t> running;
  auto children = [&] {
    std::vector<pid_t> v;
    for (const auto& [p, i] : running) v.push_back(p);
    return v;
  };
  const pid_t parent = ::getpid();
  std::size_t next = 0;
  // Fills the free places, then waits for one child to end, which frees the next place.
  while (next < count || !running.empty()) {
    if (g_stop) interrupted(children());
    while (next < count && static_cast<int>(running.size()) < jobs) {
      const PoolTask t = task_at(next);
      int fd = ::open(t.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) stop_all(children(), "Écriture impossible : " + t.log.string());
      const pid_t pid = ::fork();
      if (pid < 0) {
        ::close(fd);
        stop_all(children(), "Lancement impossible : " + t.argv.at(0));
      }
      if (pid == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        exec_child(t.argv, parent);
      }
      ::close(fd);
      // Children end in any order, so the pid leads back to the task's index.
      running.emplace(pid, next++);
    }
    int status = 0;
    pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      throw UserError("Attente impossible des exécutions");
    }
    auto it = running.find(pid);
    // waitpid(-1) also reaps children the pool did not start; they are passed over.
    if (it == running.end()) continue;
    std::size_t index = it->second;
    // Erased before done runs, as the system may give the same pid to a later child.
    running.erase(it);
    done(index, exit_code_of(status));
  }
}

// An empty word becomes '' so that it remains an argument. Inside quotes a single quote closes
// them, is escaped and opens them again: it's becomes 'it'\''s'.
std::string shell_word(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./=,:+-") ==
          std::string::npos)
    return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace taviron::cli
