// Trep_sauv_f, the logic of the save-folder dialog "Dossier de sauvegarde":
// its root by save_mode and Rowa, the confinement of its folder list, "Nouveau
// dossier" and "OK" (copie_structure, and copie_requetes in results mode). The
// desktop dialog and the runner's `sauver structure` call it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace taviron {

class Tbd;

// Copies distrib and niveau from the store into save_dir (distrib.db,
// niveau.db), and when Simul = 1 the two fixed placements data/distrib_4.db
// and data/distrib_5.db (a missing one shows "db" and is left out), all as one
// set: every file new, or, when one cannot be written ("db" for each), none
// and UserError.
void copie_structure(Tbd& bd);

class Trep_sauv_f {
 public:
  explicit Trep_sauv_f(Tbd& bd) : bd_(bd) {}

  // The root: sauv/struct when save_mode is structure, else sauv/result/vote when
  // Rowa = 1, else sauv/result/rowa. Creates it when missing (the folder list
  // opens on it) and returns it.
  std::filesystem::path on_show();
  const std::filesystem::path& root() const { return root_; }

  // The folder the list may show: `folder` itself when it lies at or below the
  // root, the root otherwise.
  std::filesystem::path confine(const std::filesystem::path& folder) const;

  // "Nouveau dossier": asks for a number with an empty input box, then
  // nouveau_dossier(answer). A cancelled box does nothing.
  void nouveau_dossier();
  // With the answer given: not a decimal number -> "répertoire invalide";
  // otherwise save_dir := root/<number> at once (kept whatever follows); an
  // existing folder -> "Ce répertoire existe déja.\rChoisissez un autre S.V.P.";
  // else the folder is created, or UserError "Impossible de créer <path>".
  // Returns whether the folder was created.
  bool nouveau_dossier(const std::string& answer);

  // "OK" on the list's folder: refused (false, nothing done) when the folder
  // is the root, lies outside it or does not exist. Otherwise the structure
  // files, and the request files when save_mode is results, are written into the
  // folder as one set, then save_dir := folder; returns true: the dialog
  // closes. A set that cannot be written throws UserError, with nothing
  // written and save_dir unchanged.
  bool ok(const std::filesystem::path& folder);

 private:
  Tbd& bd_;
  std::filesystem::path root_;
};

}  // namespace taviron
