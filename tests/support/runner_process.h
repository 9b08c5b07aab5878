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

// Replaces the folder `to` with a recursive copy of `from`.
void copy_home(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace taviron::test
