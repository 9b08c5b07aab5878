// Tdistrib_req_f: the logic of the window "Distribution des requêtes" — the
// random workload generator dist_demande, "Distribuer", "Actualiser", the two
// request-count grids and the closing step. The desktop window and the runner
// commands `requetes`, `actualiser` and `comptes` drive it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "workload/request_generator.h"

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

// Both counts of demande from one scan: the two lists above, in their orders
// (texts in the engine's binary order, an empty Dt before every other).
struct RequestCounts {
  std::vector<ItemClientCount> by_item_client;
  std::vector<ItemKindClientCount> by_item_kind_client;
};
RequestCounts count_requests(Database& db);

// The clients a generation draws over: the last level of niveau, L followed
// by 1 .. Nb_noeud. With ancestors, each one's chain of fathers read from
// distrib (UserError for a client that is not a node of the tree).
std::vector<WorkloadClient> workload_clients(Database& db, bool with_ancestors);

// The clients' clocks after a new demande: Hr of every node -1, then each
// client's last start time on its distrib rows (identifier letter case aside).
void write_client_clocks(Database& db, const std::map<std::string, std::int64_t>& last_start);

class Tdistrib_req_f {
 public:
  explicit Tdistrib_req_f(Tbd& bd) : bd_(bd) {}
  Tbd& bd() { return bd_; }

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
  // emptied), and the choice fields must hold valid choices (choices() and
  // check_choices). Draws m × N requests (N clients on the last level) with
  // draw_requests; a start time beyond kMaxDemandeDebut refuses the whole
  // draw with the replay limit's message, nothing changed. Then empties
  // demande, resets Hr of every node to -1 and writes the requests; each
  // client's Hr ends at the start time of its last request.
  void dist_demande();
  // The choices the fields hold, each checked against its runner option's
  // declaration (UserError "Nombre invalide" or the option's refusal).
  // "Lecture seule" is a write share of 0, whatever the share field says.
  GeneratorChoices choices() const;

  // The largest mean accepted: start times 3 apart on average, doubled by
  // the replay, stay within the small-integer Debut.
  static std::int64_t max_mean();

  // Form values.
  std::string mean_text = "5";  // "Nombre moyen de requêtes  par client"
  bool read_only = false;       // "Lecture seule"
  bool single_item = false;     // "Une seule donnée"
  // The generator's choice fields, by caption (above).
  std::string writes_text = "50";
  std::string zipf_items_text = "0";
  std::string zipf_clients_text = "0";
  std::string hot_clients_text = "0";
  std::string hot_share_text = "0";
  std::string locality_text = "0";
  Arrivals arrivals = Arrivals::uniforme;
  std::vector<ItemClientCount> by_item_client;           // left grid
  std::vector<ItemKindClientCount> by_item_kind_client;  // middle grid

 private:
  Tbd& bd_;
};

// The generator's text fields of "Distribution des requêtes", each with the
// `requetes` option that gives it in the runner and a sweep plan, and the
// caption the window shows beside it (a refusal of the field's text names the
// option's range). The runner and the window both read this list.
struct ChoiceField {
  const char* option;
  const char* caption;
  std::string Tdistrib_req_f::*text;
};
inline const ChoiceField kChoiceFields[] = {
    {"ecritures", "Part des écritures (%)", &Tdistrib_req_f::writes_text},
    {"zipf-donnees", "Zipf des données (exposant)", &Tdistrib_req_f::zipf_items_text},
    {"zipf-clients", "Zipf des clients (exposant)", &Tdistrib_req_f::zipf_clients_text},
    {"clients-chauds", "Clients chauds (nombre)", &Tdistrib_req_f::hot_clients_text},
    {"part-chaude", "Part des clients chauds (%)", &Tdistrib_req_f::hot_share_text},
    {"localite", "Reprise de la donnée (%)", &Tdistrib_req_f::locality_text},
};
// The arrivals box: its caption and the text of each choice, in the order of Arrivals.
inline constexpr const char* kCaptionArrivals = "Arrivées";
inline constexpr const char* kArrivalsTexts[] = {"uniformes (1 à 5)", "Poisson (moyenne 3)"};

}  // namespace taviron
