// Trestor_f, the logic of the load dialog "Chargement": its root sauv/, the
// confinement of its folder list, the folders it refuses, and "OK"
// (charger_dossier, the settings and nb_donne); the caller then sets the menu
// states that follow Simul (menu_states_after_load). The desktop dialog and the runner's `charger structure`
// call it.
#pragma once

#include <filesystem>

namespace taviron {

class Tbd;

// Copies save_dir's distrib.db and niveau.db into the store (message "db" for
// each file not loaded), demande.db, interrog.db and entete.db ("fichier
// requete innexistant" for each), then, when the entete now in the store has
// Simul = 1, distrib_4.db and distrib_5.db into the data folder ("db" each).
// Each table is replaced in one transaction, each file atomically.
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
  // Otherwise save_dir := folder, charger_dossier, the eight run settings
  // from entete, data_size_mb from niveau, nb_donne rebuilt; returns true.
  bool ok(const std::filesystem::path& folder);

 private:
  Tbd& bd_;
  std::filesystem::path root_;
};

}  // namespace taviron
