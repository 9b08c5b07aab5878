// The journal of a program folder: the runner commands that changed it since
// its tree was generated, each with its seed and its answer, kept as the rows
// of the store's table journal and written in the same commit as the tables
// the command changed. A campaign's manifest starts from it, so that
// `rejouer` can rebuild the folder from nothing. Earlier versions kept it in
// data/journal.jsonl, which a writer's start moves into the store once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "experiments/manifest.h"

namespace taviron {
class Database;
struct CampaignOutcome;
class RandomSource;
}  // namespace taviron

namespace taviron::experiments {

// The "graine" of a command that drew no random number: it replays without a
// seed.
inline constexpr const char* kNoDraw = "aucune";
// The "graine" of a command that drew from the clock: it cannot be replayed.
inline constexpr const char* kClockDraw = "horloge";

// What a command's draws were: "aucune" when it drew nothing, else its seed,
// or "horloge" without one.
Json draws_json(const RandomSource& random);

// The entries of the journal, oldest first ({"commande": [words], "graine":
// N, "horloge" or "aucune", "code": 0, "sortie": text}); an empty list when
// there is none; a row that is not an entry ends the list.
Json read_journal(Database& db);
// The same from the store of a program folder's data folder, opened
// read-only (a finished child runner's home); empty when it has none.
Json read_journal(const std::filesystem::path& data_folder);

// One journal entry; graine as draws_json gives it.
Json journal_entry(const std::vector<std::string>& words, const Json& graine, const std::string& answer);

// Adds the entry after the others, inside the caller's transaction when one
// is open; a command that makes a new tree (`structure`, `new_tree`) starts
// the journal again (the runner removes data/chargement once that commit is
// done). Returns the entry's number. Throws StoreError.
std::int64_t record_command(Database& db, const Json& entry, bool new_tree);

// Once, by a writer at start-up: the entries of data/journal.jsonl (up to a
// line cut by a crash) become rows, unless the store already holds some,
// then the file is removed. Throws UserError when it is a folder or cannot
// be removed.
void migrate_journal_file(Database& db, const std::filesystem::path& data_folder);

// The folder of the copies of what `charger structure` commands loaded:
// data/chargement/<k> holds the save folder that the journal's entry k (0
// for the first) loaded, as it was when it loaded it; beside a campaign's
// manifest, FOLDER/chargement/<k> the one of its command k. A new tree
// removes data/chargement with the journal it starts again.
inline constexpr const char* kLoadedCopies = "chargement";

// Keeps a copy of the regular files of the folder a `charger structure`
// loaded (a link is not followed), for the journal entry about to be
// appended to the store's journal (called inside the load's commit, before
// record_command). Throws UserError or filesystem_error when it cannot be
// written.
void keep_loaded_folder(Database& db, const std::filesystem::path& data_folder,
                        const std::filesystem::path& loaded);

// Whether the words are a `charger structure` command.
bool loads_structure(const std::vector<std::string>& words);
// The value of --dossier in the words (either spelling); empty when none.
std::string folder_option(const std::vector<std::string>& words);

// Copies the regular files of `from` into `to`, made anew through a staging
// folder renamed into place (hard links where the file system allows them:
// saved files are replaced, never rewritten in place); returns their names in
// order.
std::vector<std::string> copy_regular_files(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Writes experience.json into a campaign's results folder: the commands that
// made the program folder's state with the campaign's own entry last (the
// runner passes its journal; the desktop, which keeps none, only the
// campaign, with origin "bureau"), the facts noted before the campaign
// (describe_home), the figures of its scenarios (campaign_rows) and its
// duration. For each `charger structure` among the commands, the copy of
// what it loaded (data/chargement/<k> of data_folder) goes beside the
// manifest as FOLDER/chargement/<k>, and "chargements" lists them (command
// number from 1, folder, files), so that `rejouer` puts each back where its
// command loads it.
// Throws UserError or StoreError when it cannot be written.
void write_campaign_manifest(const std::filesystem::path& folder, const std::string& kind,
                             const CampaignOutcome& outcome, const Json& commands, const Json& facts_before,
                             std::optional<std::uint64_t> seed, double seconds, const std::string& origin,
                             const std::filesystem::path& data_folder = {});

// The origin of a manifest written by a desktop campaign: its commands are
// not known, so it cannot be replayed.
inline constexpr const char* kDesktopOrigin = "bureau";

}  // namespace taviron::experiments
