// Trestor_f, the logic of the load dialog "Chargement": its root sauv/, the
// confinement of its folder list, the folders it refuses, and "OK"
// (charger_dossier, the settings and nb_donne); the caller then sets the menu
// states that follow Simul (menu_states_after_load). The desktop dialog and the runner's `charger structure`
// call it.
#pragma once

#include <filesystem>

namespace taviron {

class Tbd;

// Loads the save folder `folder`: distrib.db and niveau.db into the store,
// demande.db, interrog.db and entete.db, then, when the settings the load
// leaves have Simul = 1, distrib_4.db and distrib_5.db into the data folder.
// A missing file shows its message ("db", "fichier requete innexistant") and
// its table is kept; a folder without any of the five throws UserError. Every present file is read and
// checked first (read_saved_table, the tree, the clients against it); one that fails shows its message and
// throws UserError naming the file, the row and the reason, with nothing changed. Then the tables, nb_donne
// and the data folder's placements are replaced together: one transaction, one FileSet.
void charger_dossier(Tbd& bd, const std::filesystem::path& folder);
// charger_dossier on save_dir.
void charger_dossier(Tbd& bd);

class Trestor_f {
 public:
  explicit Trestor_f(Tbd& bd) : bd_(bd) {}

  // The root is sauv/ of the program folder; returns it.
  std::filesystem::path on_show();
  const std::filesystem::path& root() const { return root_; }

  // `folder` when it lies at or below the root, the root otherwise.
  std::filesystem::path confine(const std::filesystem::path& folder) const;

  // True for the folders that hold save folders rather than a save: the
  // root, every folder directly below it (struct, result) and the protocol
  // folders rowa and vote below those; also for any folder outside the root.
  bool refused(const std::filesystem::path& folder) const;

  // "OK" on the list's folder: false when refused or missing (nothing done).
  // Otherwise charger_dossier (its UserError passes through, with nothing
  // changed, save_dir included), then save_dir := folder, the eight run
  // settings from entete, data_size_mb from niveau; returns true.
  bool ok(const std::filesystem::path& folder);

 private:
  Tbd& bd_;
  std::filesystem::path root_;
};

}  // namespace taviron
