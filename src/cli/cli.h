// The runner's command registry and argument handling. Each cmd_*.cpp file
// registers its subcommands with TAVIRON_CLI_COMMAND; main.cpp prepares the
// store, runs the start-up steps and dispatches.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {
class Tbd;
}

namespace taviron::cli {

struct OptionDef {
  std::string name;  // without the leading "--"
  bool takes_value;
  std::string help;
};

// The arguments of one subcommand, checked against its option list.
class Args {
 public:
  Args(std::vector<std::string> words, const std::vector<OptionDef>& defs);
  bool flag(const std::string& name) const;
  // The value of an option given once; when given several times, the last one.
  std::optional<std::string> value(const std::string& name) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> values(const std::string& name) const;
  // Whether the option was given, as a flag or with a value.
  bool given(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> flags_;
  std::vector<std::string> positional_;
};

struct Command {
  std::string name;     // "structure", or "simuler" with positional words after it
  std::string usage;    // one line after the name: "--niveaux N [...]"
  std::string summary;  // what it does, in a sentence
  std::vector<OptionDef> options;
  std::function<int(Tbd&, const Args&, std::ostream& out)> run;
  bool transactional = true;  // run inside one transaction, rolled back on error
  // Not transactional, but its changes are one save or load commit: that
  // commit also writes the command's journal entry (write_bookkeeping).
  bool records_at_commit = false;
  bool read_only = false;      // only reads: a shared lock, start-up writes nothing
  bool repairs = false;        // can mend a damaged store: runs after a failed start-up
  std::size_t positional = 0;  // words allowed besides the options ("simuler cascade": 1)
  std::string undone = {};     // what a failure leaves undone, for the runner's last line
  // Prints its lines as they come (flushed), not once the command succeeded:
  // after a failure the lines of the work already kept stay printed.
  bool streams = false;
  // Options that make one invocation a reader as read_only does (an export).
  std::vector<std::string> read_only_with = {};
  // Set for commands that drive other runner invocations and open no store of
  // their own: main runs it instead of `run`, before any lock or store.
  std::function<int(const Args&, std::ostream& out)> run_alone = nullptr;
};

// The options of a runner command as the option table declares them.
std::vector<OptionDef> declared_options(std::string_view command);

// Adds a command to the registry; returns true so it can seed a static.
bool register_command(Command command);
const std::vector<Command>& commands();

// Helpers for option values: whole numbers and comma lists, refused with the
// program's messages.
// A response time as the runner prints it: "%.6f s", or "-" without a value.
std::string seconds_text(const std::optional<double>& v);

int int_option(const Args& args, const std::string& name, int fallback);
// A seed: decimal digits only, within 64 bits; UserError otherwise.
std::uint64_t parse_seed(const std::string& text);
std::vector<int> int_list(const std::string& text, const std::string& what);

}  // namespace taviron::cli

#define TAVIRON_CLI_CONCAT2(a, b) a##b
#define TAVIRON_CLI_CONCAT(a, b) TAVIRON_CLI_CONCAT2(a, b)
#define TAVIRON_CLI_COMMAND(...) \
  static const bool TAVIRON_CLI_CONCAT(registered_, __LINE__) = ::taviron::cli::register_command(__VA_ARGS__)
