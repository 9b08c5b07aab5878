// The runner as a child process for the crash tests: started with its
// output thrown away so that it can be killed mid-command, waited for, and
// program folders copied between runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace taviron::test {

// Starts taviron-cli with `words` as its arguments, standard input, output
// and error on /dev/null; returns its process id (the child exits 127 when
// the runner cannot be started).
pid_t spawn_runner(const std::vector<std::string>& words);

// Waits for the child `pid`: its exit code, or -1 when it did not exit (killed).
int wait_exit_code(pid_t pid);

// Kills the child `pid` and every process it started (the child leads its
// own process group), then waits until none of them is left.
void kill_group(pid_t pid);

// The suite's long mode, switched on by TAVIRON_ESSAIS_LONGS=1 in the
// environment: the crash tests then kill each command `long_count` times
// instead of `count`.
int kills_for_mode(int count, int long_count);

// Replaces the folder `to` with a recursive copy of `from`.
void copy_home(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace taviron::test
