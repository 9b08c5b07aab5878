// The request generator behind "Distribuer": how each request's client, start
// time, kind and data item are drawn — uniformly as the window always did, or
// with a write share, Zipf popularity of items or clients, a hot subtree of
// clients, repeats of a client's last item, and Poisson arrivals. It works in
// memory on the client list it is given; Tdistrib_req_f::dist_demande reads
// the tree, calls it and writes demande; the workload benchmark calls it alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taviron {

class RandomSource;

// How the gap between two requests of one client is drawn.
enum class Arrivals {
  uniforme,  // 1 to 5, equally likely
  poisson,   // an exponential of mean 3, rounded to the nearest whole number, at least 1
};

// The generator's choices. The defaults draw the uniform workload, with
// exactly the draws it always made.
struct GeneratorChoices {
  int write_percent = 50;    // share of writes, 0 to 100
  double zipf_items = 0;     // Zipf exponent of the items 1..4 (0: equally likely)
  double zipf_clients = 0;   // Zipf exponent of the clients, ranked in a drawn order (0: equally likely)
  int hot_clients = 0;       // K clients of one subtree (0: none) ...
  int hot_percent = 0;       // ... issue this share of the requests
  int locality_percent = 0;  // chance that a client repeats the item of its previous request
  Arrivals arrivals = Arrivals::uniforme;
  bool single_item = false;  // every request for item 1 ("Une seule donnée")
  bool operator==(const GeneratorChoices&) const = default;
};

// One client of the workload: its identifier and its ancestors, father
// first, up to the root. The hot subtree is measured on the ancestors; the
// other choices read only the number of clients.
struct WorkloadClient {
  std::string noeud;
  std::vector<std::string> ancestors;
};

struct DrawnRequest {
  std::int64_t debut = 0;
  int client = 0;  // index into the client list
  bool write = false;
  int item = 1;  // 1..4
};

// The K clients of the hot subtree: the client `centre` and the K - 1 clients
// nearest to it in the tree (fewest links up to a common ancestor), nearer
// first, then in list order. They all lie under the lowest ancestor of
// `centre` that has K clients below it.
std::vector<int> hot_subtree(const std::vector<WorkloadClient>& clients, int centre, int k);

// Draws `total` requests over the clients. Per workload, before the first
// request: the clients' Zipf ranks (a drawn permutation) when zipf_clients >
// 0, the centre of the hot subtree when hot_clients > 0. Per request, in this
// order: hot or not (when hot_clients > 0), the client, the gap after the
// client's previous start time (its first starts one gap after -1), the kind
// (only for a write share strictly between 0 and 100; 50 draws one fair bit),
// a repeat of the client's previous item (when locality_percent > 0 and it
// has one), the item (unless repeated or single_item). With the defaults this
// is the uniform draw: client, gap, kind, item. The choices must be valid for
// the client count (check_choices).
std::vector<DrawnRequest> draw_requests(const GeneratorChoices& choices,
                                        const std::vector<WorkloadClient>& clients, std::int64_t total,
                                        RandomSource& random);

// Refuses, with a UserError, choices that cannot be drawn over
// `client_count` clients: a value outside the range its `requetes` option
// declares (with the option's message), a hot subtree of more than
// client_count - 1 clients or a hot share without one, Zipf clients with a
// hot subtree, Zipf items with a single item.
void check_choices(const GeneratorChoices& choices, int client_count);

}  // namespace taviron
