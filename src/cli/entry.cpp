// taviron-cli's entry point: the whole run is run_program.
#include <string>
#include <vector>

#include "cli/program.h"

int main(int argc, char** argv) {
  return taviron::cli::run_program(std::vector<std::string>(argv + 1, argv + argc));
}
