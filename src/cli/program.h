// The runner's whole invocation, shared by taviron-cli's main and the
// benchmark of whole commands: options, store, start-up steps, command.
#pragma once

#include <string>
#include <vector>

namespace taviron::cli {

// Runs taviron-cli with the words after the program name: global options,
// the command and its options. Prints the command's output on standard output
// once it succeeded, messages and failures on standard error. Returns the
// process exit code (0 success, 1 failure, 2 no command); never throws.
int run_program(const std::vector<std::string>& words);

}  // namespace taviron::cli
