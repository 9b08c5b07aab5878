// The journal of a program folder: the runner commands that changed it since
// its tree was generated, each with its seed and its answer, kept in
// data/journal.json. The runner appends to it after every command that
// succeeded; a campaign's manifest starts from it, so that `rejouer` can
// rebuild the folder from nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "experiments/manifest.h"

namespace taviron::experiments {

// The entries of the journal, oldest first ({"commande": [words], "graine":
// N or "horloge", "code": 0, "sortie": text}); an empty list when there is
// none or it cannot be read.
Json read_journal(const std::filesystem::path& data_folder);

// One journal entry.
Json journal_entry(const std::vector<std::string>& words, std::optional<std::uint64_t> seed,
                   const std::string& answer);

// Appends the entry; a `structure` command (a new tree) starts the journal
// again. The file is replaced whole (written beside it, then renamed).
// Throws UserError when it cannot be written.
void record_command(const std::filesystem::path& data_folder, const Json& entry);

}  // namespace taviron::experiments
