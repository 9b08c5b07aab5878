// The request files of a save folder: "&Sauvegarde" (copie_requetes) writes
// the workload, the sequence, the settings and the potential clients into
// save_dir; "Charger requête" (charger_requete) makes one saved scenario the
// current sequence and workload. Called by the menu, the save-folder dialog
// in mode "r" and the runner.
#pragma once

#include <filesystem>

namespace taviron {

class Tbd;
class SaveSet;

// demande, interrog, entete and client_pot -> save_dir/<table>.db as one set
// (FileSet): all four new, or, when one cannot be written (message "db" for
// each), none and UserError naming the files and the folder.
void copie_requetes(Tbd& bd);
// Stages the four request files into `dir` as part of a larger set.
void stage_requetes(SaveSet& set, const std::filesystem::path& dir);

// What charger_requete did.
enum class RequeteLoad {
  outside_save_dir,  // not directly in save_dir, or a path with "." or "..": nothing done, no message
  bad_name,          // not interrog_<n>.db: message, nothing changed
  invalid_file,      // not a readable copy of interrog: message, nothing changed
  loaded,
};

// "Charger requête" on the file chosen in the open-file dialog. The file is
// checked before anything changes. Then it is copied into the data folder
// (message: its name, on failure), save_dir/demande.db is loaded into demande
// (messages name+"db" on failure; the current workload is kept), interrog
// takes the scenario's rows, demande takes the requests of interrog up to
// first + last (first: Debut of interrog's first row, last: Debut of
// demande's last row) with Debut counted again from first, and nb_donne is
// rebuilt — interrog and demande in one transaction.
RequeteLoad charger_requete(Tbd& bd, const std::filesystem::path& chosen);

}  // namespace taviron
