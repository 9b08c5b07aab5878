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
// is open; a `structure` command (a new tree) starts the journal again.
// Returns the entry's number. Throws StoreError.
std::int64_t record_command(Database& db, const Json& entry);

// Once, by a writer at start-up: the entries of data/journal.jsonl (up to a
// line cut by a crash) become rows, unless the store already holds some,
// then the file is removed. Throws UserError when it is a folder or cannot
// be removed.
void migrate_journal_file(Database& db, const std::filesystem::path& data_folder);

// Writes experience.json into a campaign's results folder: the commands that
// made the program folder's state with the campaign's own entry last (the
// runner passes its journal; the desktop, which keeps none, only the
// campaign, with origin "bureau"), the facts noted before the campaign
// (describe_home), the figures of its scenarios (campaign_rows) and its
// duration. Throws UserError or StoreError when it cannot be written.
void write_campaign_manifest(const std::filesystem::path& folder, const std::string& kind,
                             const CampaignOutcome& outcome, const Json& commands, const Json& facts_before,
                             std::optional<std::uint64_t> seed, double seconds, const std::string& origin);

// The origin of a manifest written by a desktop campaign: its commands are
// not known, so it cannot be replayed.
inline constexpr const char* kDesktopOrigin = "bureau";

}  // namespace taviron::experiments
