// One experiment run: the runner invocations of a sweep run or of a manifest,
// each a child process on the same program folder with the same seed, and the
// manifest that records them with their answers and figures. Called by
// `balayage --executer` and `rejouer`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "experiments/manifest.h"

namespace taviron::cli {

using Steps = std::vector<std::vector<std::string>>;

// The line `simuler` prints when its strategy stopped: this start, the
// reason, then ", " and what was not done.
inline constexpr const char* kStoppedLineStart = "  arrêt : ";
inline constexpr const char* kStopNoPotentialClient = "aucun client potentiel";

using StepSeeds = std::vector<std::optional<std::uint64_t>>;

// Runs every step (the words after the global options) as
// `taviron-cli --home HOME [--seed S] WORDS...` in the folder HOME, in order
// (S: the step's own seed when step_seeds gives one per step, none for a
// step given none, else `seed`), and returns the
// manifest: program version, seed (or "horloge"), the settings, tree and
// workload as they stand before the campaign (without one, before the first
// strategy run), each command
// with its exit code, output and duration, the figures of every `simuler`
// and `campagne` step, and the elapsed time; before_step(k), when given,
// runs before step k. Throws UserError naming the
// step and its message when a step fails; the folder is left as it is.
experiments::Json run_steps(const std::filesystem::path& home, std::optional<std::uint64_t> seed,
                            const Steps& steps, const StepSeeds& step_seeds = {},
                            const std::function<void(std::size_t)>& before_step = {});

// The steps recorded in a manifest with the seed of each (nothing for a
// step that drew nothing: it runs without one). Throws UserError in French
// when the manifest is not an object with a list of commands, each a list of
// words, when it has none, or when one drew from the clock (it cannot be
// replayed).
Steps manifest_steps(const experiments::Json& manifest, StepSeeds& seeds);

// Refuses, naming the command, any step that a replay or a sweep run may not
// run: a word that is no runner command, a command that starts other
// invocations (`rejouer`, `balayage`, its `--executer`), `--home` or
// `--seed` (the run sets them), an option the command does not take, and a
// file or folder argument (a text option such as --csv, --dossier,
// --importer, or `charger requete FICHIER`) that is absolute or climbs out
// with "..". run_steps runs each step in the program folder, so what
// passes stays inside it.
void check_replay_steps(const Steps& steps);

// The copies of what the manifest's `charger structure` commands loaded
// (its "chargements", the folders FOLDER/chargement/<k>), by step index.
// Throws UserError, before anything runs, when the first command is a load
// without its copy (nothing the replay runs before could make the folder),
// or when a listed copy is missing or is a link.
std::map<std::size_t, std::filesystem::path> loaded_copies(const experiments::Json& manifest,
                                                           const std::filesystem::path& folder,
                                                           const Steps& steps);

// Puts a copy in place as the load found it: TARGET holds exactly its files.
void restore_loaded_copy(const std::filesystem::path& copy, const std::filesystem::path& target);

// The seed recorded in a manifest; nothing for "horloge".
std::optional<std::uint64_t> manifest_seed(const experiments::Json& manifest);

// The campaign folder of a program folder after `campagne ... --dossier N`:
// the save folder the runner kept, else sauv/result/<rowa|vote>/N.
std::filesystem::path campaign_folder(const std::filesystem::path& home, const std::string& dossier);

}  // namespace taviron::cli
