// The facts an experience.json manifest records about one program folder: the
// run settings, the tree, the workload, and the figures of the strategy runs
// and campaign scenarios; and the comparison of two manifests' figures. The
// runner's sweep runs and `rejouer` build and compare manifests with them.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "experiments/results.h"
#include "store/text_files.h"

namespace taviron {
class Database;
struct ScenarioSummary;
}  // namespace taviron

namespace taviron::experiments {

using Json = nlohmann::ordered_json;

// The name of the manifest file in a run or campaign folder.
inline constexpr const char* kManifestFile = "experience.json";

// {"programme": "taviron-cli", "version": the program's version, "commit":
// the commit it was built from (store/build_info)}: the start of every
// manifest.
Json manifest_header();

// {"reglages": the row of entete, "arbre": levels with node and replica
// counts and the data size, "charge": requests with reads and writes per
// item}, read from the store. Throws StoreError when a table is missing.
Json describe_home(Database& db);

// The row of one `simuler` strategy (scenario 0) from the result column it
// writes in interrog. Throws UserError on an unknown strategy.
ResultRow strategy_row(Database& db, const std::string& strategy);

// One row per strategy and scenario of a campaign of that kind ("strategies",
// "placements", "changement"): the times and the drift the campaign reported
// of each scenario (its means over every row and over the rows marked Pot
// "1", as its scenario file interrog_<n>.db holds them), in the campaign's
// order. Throws StoreError when a scenario lacks a strategy's means,
// UserError on an unknown kind.
std::vector<ResultRow> campaign_rows(const std::string& kind, const std::vector<ScenarioSummary>& scenarios);

Json rows_json(const std::vector<ResultRow>& rows);
// Throws UserError when the list is not made of result rows.
std::vector<ResultRow> rows_from_json(const Json& rows);

// The differences between the figures of two manifests: settings, tree,
// workload, each command's exit code, and every result row. Empty when every
// figure is the same. Each difference is a French sentence.
std::vector<std::string> figure_differences(const Json& recorded, const Json& replayed);

// "ligne L, colonne C" of a byte of a JSON text (the place a parse error
// gives), counted from 1: where the French message of a JSON file that
// cannot be read points.
std::string json_place(const std::string& text, std::size_t byte);

// Reads and parses a manifest; throws UserError when it is missing or not
// JSON (in French, with the place).
Json read_manifest(const std::filesystem::path& file);

using taviron::write_text_atomically;

// write_text_atomically of the manifest, indented.
void write_manifest(const std::filesystem::path& file, const Json& manifest);

}  // namespace taviron::experiments
