// The menu commands that start a strategy run, headless: each runs what its
// menu item runs (initialiser first where it applies, the protocol chosen by
// Rowa, the copies into the result columns) in one transaction, so a failure
// changes nothing. The desktop program wraps them with its windows; the
// runner's `simuler` calls them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "strategies/optimum_search.h"
#include "strategies/run_frame.h"

namespace taviron {

class Tbd;
class Database;
class UserPort;
struct Strategy;

// Average of a result column of interrog over every request with a value and
// over the requests of potential clients (their client and item in client_pot).
struct Averages {
  std::optional<double> all;
  std::optional<double> pot;
  std::int64_t all_count = 0;
  std::int64_t pot_count = 0;
};

struct CommandResult {
  std::string strategy;  // the menu caption without "&"
  std::string column;    // the result column written
  RunOutcome outcome;
  std::string timing;  // best ancestor under "Simulation des stratégies": the end message
  // The averages of column as the run left the tables, computed from the
  // run's own rows; empty when the run stopped or held rows it cannot judge
  // in memory (then average_response reads them from the store).
  std::optional<Averages> averages = {};
};

// "Tombée en cascade", "Meilleur client": initialiser, then the run.
CommandResult simuler_cascade(Tbd& bd);
CommandResult simuler_client(Tbd& bd);
// "Père commun": seuil_cousins when given (checked: not above Seuil, else
// UserError), otherwise asked with demander_seuil_cousins; then initialiser
// and the run.
CommandResult simuler_commun(Tbd& bd, std::optional<int> seuil_cousins = std::nullopt);
// "Meilleur Ancêtre": progress_begin(100, 10, kProgressText,
// kAncestorProgressLabel), the run, then
// progress_end(); with_timing adds the end - start - elapsed message (returned,
// not shown).
CommandResult simuler_ancetre(Tbd& bd, bool with_timing);
// "Simulation Brute de l'état actuel (statique)": Repale of demande and interrog.
CommandResult simuler_brute(Tbd& bd);
// "Optimum (petits arbres)": for each item the exhaustive search over every
// non-empty set of nodes (refused above kOptimumMaxCandidates nodes), the
// placement and the pricing, Repopt of interrog. progress_begin(100, 1,
// kOptimumProgressText, kOptimumProgressLabel) and progress_position in
// percent on the port, then
// progress_end(); control.progress is called as well. A stop throws
// UserError(kOptimumStopped) and changes nothing.
CommandResult simuler_optimum(Tbd& bd, const SearchControl& control = {});
inline constexpr const char* kOptimumProgressText = "RECHERCHE DE L'OPTIMUM EN COURS.   PATIENTEZ  S.V.P.";
// What the progress bar of each run counts.
inline constexpr const char* kAncestorProgressLabel = "Meilleur ancêtre";
inline constexpr const char* kOptimumProgressLabel = "Optimum";
// Fills distrib with the saved tree of a fixed placement: the caller passes
// the save folders' procedure (remplir), which this folder does not see.
using TreeLoader = std::function<void(Tbd& bd, const std::string& suffix)>;
// "Placement-1" (which = 1: load_tree "_4", Repale) and "Placement-2" (which =
// 2: load_tree "_5", Repale2), inside the run's transaction.
CommandResult simuler_placement(Tbd& bd, int which, const TreeLoader& load_tree);

// What a run by name may be given: the cousins threshold of "commun" (asked
// when empty), the end message of "ancetre", the loader of the fixed
// placements, the progress and stop of "optimum".
struct RunRequest {
  std::optional<int> seuil_cousins;
  bool with_timing = true;
  TreeLoader load_tree;
  SearchControl search = {};
};
// The strategy named by the runner's word (the strategy table), run by its
// algorithm. UserError for an unknown word.
CommandResult simuler(Tbd& bd, std::string_view runner, const RunRequest& request);
// A strategy's run on a frame already read, as a campaign's phase 1 makes
// it: initialiser first for a search that starts from one replica per item,
// the static pricing into the strategy's column for the others (a fixed
// placement already in the frame).
struct FrameRun {
  const Strategy* strategy = nullptr;
  int seuil = 0;
  int seuil_cousins = 0;
  UserPort* progress = nullptr;  // ProgressBar2 of the best ancestor, or none
};
RunOutcome run_on_frame(RunFrame& frame, const FrameRun& run);
// StoreError when a row of the strategy table has no algorithm here, or an
// algorithm no row.
void check_algorithms();

inline constexpr const char* kProgressText = "EXECUTION EN COURS.   PATIENTEZ  S.V.P.............";

// The averages of a result column read from the store, in one pass over
// interrog. StoreError for a column that is not a result column of interrog.
Averages average_response(Database& db, const std::string& column);
// The averages of the frame's result column once the frame has written it
// (Rep copied into it on every row), from its rows in memory and in the same
// order as the store sums them; nullopt when a row holds a Rep that is no
// number, a requester that is no client, or interrog was not read in rowid
// order, or client_pot has an empty client or item.
std::optional<Averages> run_averages(RunFrame& frame);

}  // namespace taviron
