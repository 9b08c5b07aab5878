// Sweep plans: the JSON file that names, in the runner's own words, the
// values to try for each command's options and the seeds. Parsed and checked
// here before any run starts (the runner's own limits, read from the option
// table, and the limits one value sets for another, as a tree's levels for
// its replica levels), then expanded one run at a time into the runner
// invocations of each run; the runner's `balayage` and `rejouer` call it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace taviron::experiments {

// One option of one runner command with the values to try, as runner text
// ("4", "0,1,2", "rowa"; "true"/"false" for a flag).
struct PlanOption {
  std::string command;  // "structure", "requetes", "parametres", "simuler" or "campagne"
  std::string name;     // the option name without the dashes
  std::vector<std::string> values;
  bool flag = false;  // a flag: "true" adds --name, "false" leaves it out
  // `nb-repliq`, given once per item: the item ("2") whose counts the values
  // are; the runner's word is then ITEM=counts.
  std::string item;
  // An option of one `simuler` entry: that strategy ("commun").
  std::string strategy;

  // The option as the plan names it: "seuil", "nb-repliq.2".
  std::string label() const;
};

// What a fixed placement of the plan holds: the run's initial placement
// (the one `structure` and `parametres` left), or the one a strategy leaves.
inline constexpr const char* kInitialPlacement = "initial";

// A parsed, checked plan. Options keep the order of the file.
struct Plan {
  std::vector<PlanOption> options;
  std::vector<std::string> simuler;     // strategies, in the order of the file
  std::optional<std::string> campagne;  // campaign kind, when there is one
  std::vector<std::uint64_t> graines;
  // "sauver": each fixed placement used ("placement1") and what it holds
  // (kInitialPlacement or a strategy of `simuler`).
  std::map<std::string, std::string> sauver;
};

// The most runs a plan may expand to.
inline constexpr std::uint64_t kMaxRuns = 100000;

// Parses and checks a plan. Throws UserError with a French message naming the
// key and the value for: text that is not JSON, a key given twice, an unknown
// key or option, an empty list, a value the runner's option refuses (with
// the option's own message), a combination the runner would refuse (replica
// levels or node counts the tree does not have, a cousins threshold above
// the access threshold), a fixed placement used without "sauver", a missing
// seed list, and more than kMaxRuns runs — counted from the lengths of the
// lists, before any run is built.
Plan parse_plan(const std::string& json_text);

// One value per option of the plan (same order as Plan::options).
using Combination = std::vector<std::string>;

// One run of a sweep: its combination, its seed, and the runner invocations
// (the words after the global options) that make it.
struct RunSpec {
  std::string id;  // derived from what the run does and the seed, whatever the order of the plan's keys
  Combination values;
  std::uint64_t graine = 0;
  std::vector<std::vector<std::string>> steps;
};

// Whether the plan gives values for that option of that command.
bool has_option(const Plan& plan, const std::string& command, const std::string& name);

// The indexes in Plan::options of the options with more than one value: the
// option columns of the result files.
std::vector<std::size_t> varying_options(const Plan& plan);

// The number of runs of the plan: every combination times every seed (at
// most kMaxRuns for a plan parse_plan accepted).
std::uint64_t run_count(const Plan& plan);

// The run of rank k (0 <= k < run_count): combinations with the first option
// varying slowest, seeds fastest. Built alone, so a sweep never holds every
// run in memory.
RunSpec run_at(const Plan& plan, std::uint64_t k);

// Every run, in rank order (run_at of 0, 1, ...).
std::vector<RunSpec> expand_runs(const Plan& plan);

// "seuil 3, coherence rowa, graine 21": what tells a run apart from the
// others of its plan, for messages.
std::string run_description(const Plan& plan, const RunSpec& run);

// The save folder number the sweep gives its campaigns.
inline constexpr int kCampaignFolder = 1;
// The structure folder (sauv/struct/N) where a run keeps its initial state,
// from which each strategy of `simuler` and the campaign start.
inline constexpr int kInitialStateFolder = 1;

}  // namespace taviron::experiments
