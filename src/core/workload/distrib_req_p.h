// Tdistrib_req_f: the logic of the window "Distribution des requêtes" — the
// random workload generator dist_demande, "Distribuer", "Actualiser", the two
// request-count grids and the closing step. The desktop window and the runner
// commands `requetes`, `actualiser` and `comptes` drive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taviron {

class Tbd;
class Database;

// One row of the grid "requests per data item and client" (busiest first).
struct ItemClientCount {
  std::string dt;
  std::string client;
  std::int64_t nbre = 0;
  bool operator==(const ItemClientCount&) const = default;
};

// One row of the grid "requests per data item, kind and client".
struct ItemKindClientCount {
  std::string dt;
  std::string client;
  std::string rw;
  std::int64_t nbre = 0;
  bool operator==(const ItemKindClientCount&) const = default;
};

// Requests of demande per (Dt, client), by decreasing count, then Dt, then client.
std::vector<ItemClientCount> count_by_item_client(Database& db);
// Requests of demande per (Dt, rw, client), in that order.
std::vector<ItemKindClientCount> count_by_item_kind_client(Database& db);

class Tdistrib_req_f {
 public:
  explicit Tdistrib_req_f(Tbd& bd) : bd_(bd) {}

  // Showing the window: loads the two count grids (load_grids).
  void on_show();
  // The two count grids from demande. The window loads them when it shows and
  // after "Distribuer" and "Actualiser"; the steps themselves leave them as
  // they were, so a caller that does not show them does not count.
  void load_grids();
  // "Distribuer": dist_demande, then what "Actualiser" does. One transaction:
  // a refusal leaves every table as it was.
  void distribuer();
  // "Actualiser": suite_req.
  void actualiser();
  // Closing the window: nb_donne rebuilt from demande.
  void on_close();

  // The generator: mean_text must be a whole number m (else UserError
  // "Nombre invalide", thrown before anything is emptied) from 0 to
  // max_mean() (else UserError naming that bound, also before anything is
  // emptied), so that every start time fits the small-integer Debut. Empties demande,
  // resets Hr of every node to -1 and, when m × N > 0 (N clients on the last
  // level), draws m × N requests: client, gap 1..5 after the client's Hr,
  // kind (unless read_only) and item (unless single_item), in that order.
  // Each client's Hr ends at the start time of its last request.
  void dist_demande();
  // The largest mean accepted: start times 3 apart on average, doubled by
  // the replay, stay within the small-integer Debut.
  static std::int64_t max_mean();

  // Form values.
  std::string mean_text = "5";                           // "Nombre moyen de requêtes  par client"
  bool read_only = false;                                // "Lecture seule"
  bool single_item = false;                              // "Une seule donnée"
  std::vector<ItemClientCount> by_item_client;           // left grid
  std::vector<ItemKindClientCount> by_item_kind_client;  // middle grid

 private:
  Tbd& bd_;
};

}  // namespace taviron
