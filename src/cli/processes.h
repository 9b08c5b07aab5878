// Child processes of the runner: one invocation with its output captured, and
// a pool that keeps up to N children running. Used by `balayage` (one child
// per run) and by the run of a manifest's commands (one child per command).
// A child dies with its parent, and SIGINT/SIGTERM of the parent stop them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace taviron::cli {

// The path of the running executable.
std::filesystem::path self_executable();

struct ProcessOutcome {
  int exit_code = -1;  // 128 + the signal when the child was killed
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments and waits for it, capturing standard output
// and error; in working_folder when one is given (a relative path the child
// is given then names a file there). Throws UserError when it cannot be
// started, or when the runner is interrupted (the child is stopped first).
ProcessOutcome run_captured(const std::vector<std::string>& argv,
                            const std::filesystem::path& working_folder = {});

struct PoolTask {
  std::vector<std::string> argv;
  std::filesystem::path log;  // standard output and error of the child
};

// Runs every task with at most `jobs` running at once; calls done(index,
// exit code) in this process as each one ends. Throws UserError when the
// runner is interrupted, after stopping and reaping every running child.
void run_pool(const std::vector<PoolTask>& tasks, int jobs,
              const std::function<void(std::size_t, int)>& done);
// The same over `count` tasks made one at a time as each starts: a long list
// of runs is never held whole.
void run_pool(std::size_t count, const std::function<PoolTask(std::size_t)>& task_at, int jobs,
              const std::function<void(std::size_t, int)>& done);

// Installs the SIGINT/SIGTERM handlers the two calls above rely on to stop
// their children.
void stop_children_on_signals();

// Quotes a word for a POSIX shell when it needs it.
std::string shell_word(const std::string& word);

}  // namespace taviron::cli
