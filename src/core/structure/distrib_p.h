// Tdistrib_f: the logic of the structure window "Distribution Noeuds et
// Répliques" — the level table, the node and replica counts, generation of
// every node with its father, bandwidth and random initial replicas, and the
// layout. The desktop window and `taviron-cli structure` both drive it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/messages.h"

namespace taviron {

class Tbd;

class Tdistrib_f {
 public:
  explicit Tdistrib_f(Tbd& bd) : bd_(bd) {}

  // Showing the window: "4-Terminer" disabled.
  void on_show();

  // Leaving "Nombre de niveaux": sets level_count, or throws UserError with
  // "nombre invalide" or "Le nombre des niveaux doit être compris entre 2 et 9".
  void leave_level_count(const std::string& text);
  // Step 1: rebuilds niveau with the default counts for level_count levels.
  void build_levels();
  // Double-click on the Repliq cell of a level: flips "O"/"N"; the client
  // level is never changed. Returns whether the flag changed.
  bool toggle_repliq(int niveau);
  // Sets a level's Repliq flag to "O" (on) or off it with the double-clicks
  // toggle_repliq makes: an empty flag goes "N" then "O"; off turns "O" into
  // "N" and leaves an empty or "N" flag as it is. Returns false, nothing
  // changed, for the client level or a level that does not exist.
  bool set_repliq(int niveau, bool on);
  // Step 2: empties distrib, checks the node counts (UserError on a bad one),
  // computes the maximum and minimum replica totals, enables "4-Terminer".
  void distribute_nodes();
  // Leaving "Nombre de répliques": sets replica_total or throws UserError.
  void leave_replica_count(const std::string& text);
  // Step 3: spreads replica_total replicas of item 1 over the "O" levels.
  void distribute_replicas();
  // Leaving "Taille des données (Mo)": returns the text in normal form, or
  // throws UserError("Nombre invalide"), or kMsgSizeRange for a size of 0 or
  // less (a free or negative transfer).
  std::string leave_size(const std::string& text);
  // Step 4: generates every node, the root and the layout, in one
  // transaction. Returns the message to show (" vous devez sauvegarder cette structure").
  // Refuses, before anything changes, a size the size field would refuse and
  // a view_width outside 1..kMaxViewWidth (check_view_width).
  std::string finish();

  // Node generation of one level (its niveau row), deepest levels first.
  void distr_noeuds(int niveau);
  // Recomputes X and Y of every node from the levels' Initial and Decalage.
  static void distr_pixel(Tbd& bd);

  // Form values.
  int level_count = 4;
  int replicable_nodes = 0;
  int replicated_levels = 0;
  int replica_total = 0;
  int next_ordre = 1;
  int level_bandwidth = 1000;
  int maximum = 0;            // shown under "Le nombre maximal de répliques"
  int minimum = 0;            // shown under "Le nombre minimal de répliques"
  bool counts_shown = false;  // step 2 has filled the two labels
  bool finish_enabled = false;
  bool variable_bandwidth = false;  // "bande variable"
  std::string replica_count_text;   // the "Nombre de répliques" field
  std::string size_text = "1000";   // the "Taille des données (Mo)" field

 private:
  Tbd& bd_;
};

// Messages of the structure window.
inline constexpr const char* kMsgInvalidNumberLower = "nombre invalide";
inline constexpr const char* kMsgNodeCount = "le nombre des noeuds doit etre superieur ou egal à ";
inline constexpr const char* kMsgNodeCountMax = "le nombre des noeuds doit etre inferieur ou egal à 99";
inline constexpr const char* kMsgReplicaRange =
    "Le nombre de réplique doit être compris entre la valeur minimale et maximale";
inline constexpr const char* kMsgSaveStructure = " vous devez sauvegarder cette structure";

// Largest number of nodes on one level (identifiers have three characters).
inline constexpr int kMaxNodesPerLevel = 99;

// The node counts "Créer les niveaux" gives levels 0..level_count before any
// edit (index = level): 1 at the root, 2^d below, capped at
// kMaxNodesPerLevel with a cap that shrinks on trees of more than 6 levels.
std::vector<int> default_node_counts(int level_count);

// The refusal of the node counts of levels 0.. (index = level) that
// "Générer les noeuds" would give: each level must have more nodes than the
// one above and at most kMaxNodesPerLevel; nothing when they are accepted.
std::optional<std::string> node_counts_refusal(const std::vector<int>& counts);

// The refusal of an item's replica count above the nodes of its level
// (`structure --nb-repliq`, a sweep plan).
std::string item_count_refusal(const std::string& item, int level);

// Widest view a generation accepts: the last client's X, 4 + (width - 48),
// must fit the small-integer column X (32767).
inline constexpr int kMaxViewWidth = 32767 - 4 + 48;

// Refuses (UserError naming the bounds) a view width outside 1..kMaxViewWidth.
void check_view_width(int width);

// The width a tree is spread over, from the window's width and the number
// of clients: the window less 48 pixels, or 64 pixels per client gap when
// that is wider.
int spread_width(int window_width, int clients);

// Initial and Decalage of one level of niveau for `node_count` nodes over
// bd.ctx.view_width: the clients from the left edge, the root centred, the
// other levels evenly with equal margins.
void set_level_spacing(Tbd& bd, int niveau, int node_count);

}  // namespace taviron
