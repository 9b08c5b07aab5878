// RunSettings: the in-memory copy of the one row of entete, loaded at start-up
// and after a load, stored by the parameters window.
#pragma once

#include <string_view>

namespace taviron {

class Database;

struct RunSettings {
  int Seuil = 6;           // access-count threshold
  bool Attente = false;    // "Latence": stored, read by no computation
  int Rowa = 0;            // 0 ROWA, 1 majority vote
  int Pot = 0;             // 0 potential clients, 1 all clients, -1 none
  bool Seuil_anc = false;  // best ancestor without threshold
  int Simul = 0;           // 0 strategies, 1 placements, 2 change
  int Prob = 0;            // change rate in percent
  int Nb_ecr = 1;          // reads turned into writes per campaign step

  bool operator==(const RunSettings&) const = default;
};

// The settings a new store starts with (the declared defaults).
RunSettings default_settings();
// A field of entete as its member holds it (a flag as 0 or 1), and set by
// name; StoreError for a name that is no field of entete.
int setting_value(const RunSettings& settings, std::string_view field);
void set_setting(RunSettings& settings, std::string_view field, int value);

// Reads the row of entete field by field; throws StoreError when there is none.
RunSettings load_settings(Database& db);
// Writes every field into the row of entete (creating it if missing).
void store_settings(Database& db, const RunSettings& settings);

}  // namespace taviron
