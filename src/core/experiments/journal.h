// The journal of a program folder: the runner commands that changed it since
// its tree was generated, each with its seed and its answer, kept in
// data/journal.jsonl. The runner appends to it after every command that
// succeeded; a campaign's manifest starts from it, so that `rejouer` can
// rebuild the folder from nothing. One JSON object per line, so an entry is
// appended without reading the others.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "experiments/manifest.h"

namespace taviron {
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
// there is none; a line that cannot be read (cut by a crash) ends the list.
Json read_journal(const std::filesystem::path& data_folder);

// One journal entry; graine as draws_json gives it.
Json journal_entry(const std::vector<std::string>& words, const Json& graine, const std::string& answer);

// Appends the entry as one line; a `structure` command (a new tree) starts
// the journal again. Throws UserError when it cannot be written.
void record_command(const std::filesystem::path& data_folder, const Json& entry);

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
