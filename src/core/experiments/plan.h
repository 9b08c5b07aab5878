// Sweep plans: the JSON file that names, in the runner's own words, the
// values to try for each command's options and the seeds. Parsed and checked
// here before any run starts, then expanded into the list of runs; the
// runner's `balayage` and `rejouer` call it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taviron::experiments {

// One option of one runner command with the values to try, as runner text
// ("4", "0,1,2", "rowa"; "true"/"false" for a flag).
struct PlanOption {
  std::string command;  // "structure", "requetes", "parametres" or "campagne"
  std::string name;     // the option name without the dashes
  std::vector<std::string> values;
  bool flag = false;  // a flag: "true" adds --name, "false" leaves it out
};

// A parsed, checked plan. Options keep the order of the file.
struct Plan {
  std::vector<PlanOption> options;
  std::vector<std::string> simuler;     // strategies, run in order
  std::optional<std::string> campagne;  // campaign kind, when there is one
  std::vector<std::uint64_t> graines;
};

// Parses and checks a plan. Throws UserError with a French message naming the
// key and the value for: text that is not JSON, an unknown key or option, an
// empty list, a value the option does not accept, a missing seed list.
Plan parse_plan(const std::string& json_text);

// One value per option of the plan (same order as Plan::options).
using Combination = std::vector<std::string>;

// One run of a sweep: its combination, its seed, and the runner invocations
// (the words after the global options) that make it.
struct RunSpec {
  std::string id;  // stable: derived from the invocations and the seed
  Combination values;
  std::uint64_t graine = 0;
  std::vector<std::vector<std::string>> steps;
};

// Whether the plan gives values for that option of that command.
bool has_option(const Plan& plan, const std::string& command, const std::string& name);

// The indexes in Plan::options of the options with more than one value: the
// option columns of the result files.
std::vector<std::size_t> varying_options(const Plan& plan);

// Every combination (first option varying slowest) times every seed (fastest),
// in that order.
std::vector<RunSpec> expand_runs(const Plan& plan);

// The save folder number the sweep gives its campaigns.
inline constexpr int kCampaignFolder = 1;

}  // namespace taviron::experiments
