// preparer_dossier: the results folder of a campaign made ready — the
// scenario files of an earlier campaign removed, the run settings copied in.
// Shared by the strategy, placement and change campaigns.
#pragma once

#include <string_view>

namespace taviron {

class Tbd;

// True for the names the wildcard "interrog_*.db" matches.
bool matches_scenario_wildcard(std::string_view name);

// Deletes every regular file directly in save_dir whose name matches
// "interrog_*.db" (read-only ones too), then copies entete into
// save_dir/entete.db, replacing it atomically; a failed copy shows "db" and
// the campaign goes on. Returns the number of files deleted. A file that
// cannot be deleted throws UserError before the settings are copied.
int preparer_dossier(Tbd& bd);

}  // namespace taviron
