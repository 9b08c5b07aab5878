/*
 * Draws a list of read and write requests in memory from a client list and a set of choices.
 * check_choices refuses bad combinations first; then the draws made once per workload fix the
 * client ranking or the hot and cold sets, and a loop draws each request's client, gap, kind and
 * item. Two arrays indexed by client carry the last start time and last item from one request to
 * the next. All draws come from the one RandomSource passed in, so adding, removing or reordering
 * a draw changes the workload a given seed produces.
 */
#include "workload/request_generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>

#include "store/errors.h"
#include "store/option_table.h"
#include "store/random_source.h"
#include "store/value.h"

namespace taviron {

namespace {

// Draws a rank 0..n-1 with probability proportional to (rank + 1)^-s.
class ZipfRanks {
 public:
  // Stores running sums of the weights, not normalised: n = 4 and s = 1 give 1, 1.5, 1.833, 2.083.
  // n must be at least 1, since draw reads the last sum.
  ZipfRanks(int n, double s) {
    cumulative_.reserve(static_cast<std::size_t>(n));
    double sum = 0;
    for (int k = 1; k <= n; ++k) {
      sum += std::pow(static_cast<double>(k), -s);
      cumulative_.push_back(sum);
    }
  }
  // Scales the draw to the total weight and takes the first sum above it. With the sums 1, 1.5,
  // 1.833, 2.083, u = 1.6 falls under 1.833 and gives rank 2.
  int draw(RandomSource& random) const {
    const double u = random.unit() * cumulative_.back();
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), u);
    // Keeps the last rank if rounding brings u up to the total.
    if (it == cumulative_.end()) --it;
    return static_cast<int>(it - cumulative_.begin());
  }

 private:
  std::vector<double> cumulative_;
};

// True with probability percent / 100; no draw for 0 or 100.
bool chance(RandomSource& random, int percent) {
  if (percent <= 0) return false;
  if (percent >= 100) return true;
  return random.uniform(100) < percent;
}

// Mean 3 units, rounded to the nearest whole number, at least 1.
std::int64_t poisson_gap(RandomSource& random) {
  // Inverts the exponential distribution: a unit draw of 0.5 gives 2.08, so a gap of 2, while 0.1
  // gives 0.32, which rounds to 0 and is raised to 1.
  const double x = -3.0 * std::log1p(-random.unit());
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(x + 0.5)));
}

// Links from `a` up to the lowest ancestor it shares with `b`.
std::size_t links_to_common(const WorkloadClient& a, const WorkloadClient& b) {
  // Ancestors run from the father up, so the first match is the lowest: two clients with the same
  // father give 1.
  for (std::size_t i = 0; i < a.ancestors.size(); ++i)
    if (std::find(b.ancestors.begin(), b.ancestors.end(), a.ancestors[i]) != b.ancestors.end()) return i + 1;
  // With no shared ancestor the result exceeds any real distance, so hot_subtree sorts such
  // clients last.
  return a.ancestors.size() + 1;
}

// Refuses a value outside the range of its `requetes` option, with the
// option's message.
void within_declared(const char* option, double value) {
  const OptionDecl& o = *find_option("requetes", option);
  // Written as a negated "inside" test so that a NaN exponent is refused too.
  if (!(value >= static_cast<double>(o.min) && value <= static_cast<double>(o.max)))
    throw UserError(refusal_text(o, format_float(value)));
}

}  // namespace

void check_choices(const GeneratorChoices& c, int client_count) {
  within_declared("ecritures", c.write_percent);
  within_declared("zipf-donnees", c.zipf_items);
  within_declared("zipf-clients", c.zipf_clients);
  within_declared("clients-chauds", c.hot_clients);
  within_declared("part-chaude", c.hot_percent);
  within_declared("localite", c.locality_percent);
  // At least one client must stay cold, because draw_requests picks an index in the cold set
  // whenever a request is not hot: 5 clients allow at most 4 hot ones.
  if (c.hot_clients > client_count - 1)
    throw UserError("Le nombre de clients chauds doit être compris entre 0 et " +
                    std::to_string(std::max(0, client_count - 1)) + " (le nombre de clients moins un)");
  if (c.hot_clients == 0 && c.hot_percent > 0)
    throw UserError("Une part de requêtes des clients chauds demande un nombre de clients chauds");
  if (c.hot_clients > 0 && c.zipf_clients > 0)
    throw UserError(
        "Les clients chauds et la loi de Zipf des clients ne se combinent pas : choisissez l'un des deux");
  if (c.single_item && c.zipf_items > 0)
    throw UserError("« Une seule donnée » et la loi de Zipf des données ne se combinent pas");
}

std::vector<int> hot_subtree(const std::vector<WorkloadClient>& clients, int centre, int k) {
  const WorkloadClient& c = clients[static_cast<std::size_t>(centre)];
  std::vector<std::pair<std::size_t, int>> others;  // links up to the common ancestor, index
  for (int i = 0; i < static_cast<int>(clients.size()); ++i)
    if (i != centre) others.emplace_back(links_to_common(c, clients[static_cast<std::size_t>(i)]), i);
  // Pairs sort by distance, then by index, so ties follow list order: (2,0), (1,3), (1,2) become
  // (1,2), (1,3), (2,0), and k = 3 takes the centre, 2 and 3.
  std::sort(others.begin(), others.end());
  std::vector<int> hot = {centre};
  for (std::size_t i = 0; hot.size() < static_cast<std::size_t>(k) && i < others.size(); ++i)
    hot.push_back(others[i].second);
  return hot;
}

std::vector<DrawnRequest> draw_requests(const GeneratorChoices& choices,
                                        const std::vector<WorkloadClient>& clients, std::int64_t total,
                                        RandomSource& random) {
  const int n = static_cast<int>(clients.size());
  check_choices(choices, n);
  std::vector<DrawnRequest> out;
  // The choices are checked before this return, so invalid ones are refused even when no request
  // is asked for.
  if (total <= 0 || n == 0) return out;
  out.reserve(static_cast<std::size_t>(total));

  // Per workload: the clients in Zipf rank order, or the hot and cold sets.
  std::vector<int> by_rank;
  std::optional<ZipfRanks> client_ranks;
  if (choices.zipf_clients > 0) {
    by_rank.resize(static_cast<std::size_t>(n));
    std::iota(by_rank.begin(), by_rank.end(), 0);
    // A Fisher-Yates shuffle: it decides which client gets each popularity rank, so the first in
    // the list is not favoured. It costs n - 1 draws.
    for (int i = n - 1; i > 0; --i)
      std::swap(by_rank[static_cast<std::size_t>(i)],
                by_rank[static_cast<std::size_t>(random.uniform(i + 1))]);
    client_ranks.emplace(n, choices.zipf_clients);
  }
  std::vector<int> hot, cold;
  if (choices.hot_clients > 0) {
    hot = hot_subtree(clients, random.uniform(n), choices.hot_clients);
    std::vector<bool> is_hot(static_cast<std::size_t>(n), false);
    for (int h : hot) is_hot[static_cast<std::size_t>(h)] = true;
    for (int i = 0; i < n; ++i)
      if (!is_hot[static_cast<std::size_t>(i)]) cold.push_back(i);
  }
  std::optional<ZipfRanks> item_ranks;
  if (choices.zipf_items > 0) item_ranks.emplace(4, choices.zipf_items);

  // Starting at -1 lets a first gap of 1 give start time 0.
  std::vector<std::int64_t> hr(static_cast<std::size_t>(n), -1);
  // 0 means no previous item, since items are numbered from 1.
  std::vector<int> last_item(static_cast<std::size_t>(n), 0);
  for (std::int64_t r = 0; r < total; ++r) {
    int client;
    if (!hot.empty()) {
      const std::vector<int>& set = chance(random, choices.hot_percent) ? hot : cold;
      client = set[static_cast<std::size_t>(random.uniform(static_cast<int>(set.size())))];
    } else if (client_ranks) {
      client = by_rank[static_cast<std::size_t>(client_ranks->draw(random))];
    } else {
      client = random.uniform(n);
    }
    const auto i = static_cast<std::size_t>(client);
    const std::int64_t gap =
        choices.arrivals == Arrivals::uniforme ? random.uniform(5) + 1 : poisson_gap(random);
    // Each gap is at least 1, so one client's start times strictly increase. Times of different
    // clients may coincide, and the list stays in draw order, not time order.
    hr[i] += gap;
    // A share of 50 draws from two values instead of going through chance, which would draw from a
    // hundred and alter the default workload.
    const bool write =
        choices.write_percent == 50 ? random.uniform(2) == 1 : chance(random, choices.write_percent);
    int item;
    // A client's first request skips the locality draw because it has nothing to repeat. Ranks and
    // uniform draws run 0..3, hence the + 1.
    if (choices.single_item)
      item = 1;
    else if (last_item[i] != 0 && chance(random, choices.locality_percent))
      item = last_item[i];
    else if (item_ranks)
      item = item_ranks->draw(random) + 1;
    else
      item = random.uniform(4) + 1;
    last_item[i] = item;
    out.push_back({hr[i], client, write, item});
  }
  return out;
}

}  // namespace taviron
