/*
 * Fills demande with a random workload for the clients of the deepest level, and counts its
 * requests for two grids. dist_demande checks the form fields, draws every request in memory, and
 * only then replaces the table and sets each client's clock in distrib. distribuer runs that and
 * the replay step suite_req inside one outer transaction. The grids are not refreshed by these
 * steps; load_grids has to be called afterwards.
 */
#include "workload/distrib_req_p.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/grid_tree.h"
#include "store/messages.h"
#include "store/option_table.h"
#include "store/row_batch.h"
#include "store/value.h"
#include "workload/requests_p.h"

namespace taviron {

// One scan groups the rows by hashing, and the second list is summed from the first list's groups
// instead of reading the table again.
RequestCounts count_requests(Database& db) {
  // (Dt, RW, Client) -> count, with a null Dt kept apart from an empty one:
  // the engine groups them apart and orders null first.
  struct Group {
    bool dt_null;
    std::string dt, rw, client;
    std::int64_t nbre;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> index;
  std::string key;
  Statement st = db.prepare("select Dt, RW, Client from demande");
  while (st.step()) {
    const bool dt_null = st.column_is_null(0);
    std::string dt = st.column_text(0), rw = st.column_text(1), client = st.column_text(2);
    // Each part is preceded by its length so that different triples cannot produce the same key:
    // Dt "1", RW "0", Client "41" gives "t1:11:02:41". The leading letter separates a null Dt from
    // an empty one.
    key.assign(dt_null ? "n" : "t");
    for (const std::string* part : {&dt, &rw, &client}) {
      key += std::to_string(part->size());
      key += ':';
      key += *part;
    }
    // The map stores positions in the vector, which stay valid when it grows; pointers to its
    // elements would not.
    auto [it, added] = index.try_emplace(key, groups.size());
    if (added)
      groups.push_back({dt_null, std::move(dt), std::move(rw), std::move(client), 1});
    else
      ++groups[it->second].nbre;
  }
  auto dt_less = [](const Group& a, const Group& b) {
    if (a.dt_null != b.dt_null) return a.dt_null;
    return a.dt < b.dt;
  };
  auto dt_equal = [](const Group& a, const Group& b) { return a.dt_null == b.dt_null && a.dt == b.dt; };
  std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
    if (!dt_equal(a, b)) return dt_less(a, b);
    return std::tie(a.rw, a.client) < std::tie(b.rw, b.client);
  });
  RequestCounts out;
  // The output row puts client before rw, unlike Group, and drops the null flag, so a null Dt can
  // show up as a separate row that looks the same as an empty one.
  for (const Group& g : groups) out.by_item_kind_client.push_back({g.dt, g.client, g.rw, g.nbre});

  // Per (Dt, Client): the kinds added up, then busiest first, Dt, Client.
  std::vector<Group> pairs;
  std::unordered_map<std::string, std::size_t> pair_index;
  for (const Group& g : groups) {
    key.assign(g.dt_null ? "n" : "t");
    // Only Dt needs a length here: the client is the last part and runs to the end of the key.
    key += std::to_string(g.dt.size()) + ':' + g.dt + g.client;
    auto [it, added] = pair_index.try_emplace(key, pairs.size());
    if (added)
      pairs.push_back({g.dt_null, g.dt, {}, g.client, g.nbre});
    else
      pairs[it->second].nbre += g.nbre;
  }
  // Ties on the count are broken by Dt and client, so the order does not depend on how the rows
  // were scanned.
  std::sort(pairs.begin(), pairs.end(), [&](const Group& a, const Group& b) {
    if (a.nbre != b.nbre) return a.nbre > b.nbre;
    if (!dt_equal(a, b)) return dt_less(a, b);
    return a.client < b.client;
  });
  for (const Group& g : pairs) out.by_item_client.push_back({g.dt, g.client, g.nbre});
  return out;
}

// This and the next function each do the whole count and keep half of it; a caller that needs both
// lists should call count_requests once.
std::vector<ItemClientCount> count_by_item_client(Database& db) { return count_requests(db).by_item_client; }

std::vector<ItemKindClientCount> count_by_item_kind_client(Database& db) {
  return count_requests(db).by_item_kind_client;
}

void Tdistrib_req_f::on_show() { load_grids(); }

void Tdistrib_req_f::load_grids() {
  RequestCounts counts = count_requests(bd_.db());
  by_item_kind_client = std::move(counts.by_item_kind_client);
  by_item_client = std::move(counts.by_item_client);
}

// Each client's start times grow by 3 on average, and the replayed copy in
// interrog adds the greatest of them plus one: with 5000 requests per client
// the replayed times stay within 32767 (the greatest seen lies near 31,800 on
// 99 clients). suite_req still refuses the rare workload that would not fit.
std::int64_t Tdistrib_req_f::max_mean() { return find_option("requetes", "moyenne")->max; }

// An empty niveau, or a null or negative node count, gives an empty list. Names are built the way
// distr_noeuds builds them, so level 4 yields "41", "42" and so on. Ancestors run from the nearest
// father to the root, without the client itself: "31", "21", "11", "01" for "41" in a default tree
// of 4 levels.
std::vector<WorkloadClient> workload_clients(Database& db, bool with_ancestors) {
  std::int64_t level = 0;
  std::int64_t n = 0;
  {
    Statement st = db.prepare("select Niveau, Nb_noeud from niveau order by Niveau desc limit 1");
    if (st.step()) {
      level = st.column_int(0);
      n = st.column_is_null(1) ? 0 : st.column_int(1);
    }
  }
  std::vector<WorkloadClient> clients(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
  for (std::size_t i = 0; i < clients.size(); ++i)
    clients[i].noeud = std::to_string(level) + std::to_string(i + 1);
  if (!with_ancestors) return clients;
  GridTree tree = load_grid_tree(db);
  for (WorkloadClient& c : clients) {
    int node = tree.index_of(c.noeud);
    if (node < 0) throw UserError("Le client " + c.noeud + " n'est pas un noeud de l'arbre");
    // The climb normally ends at the root, which is its own father. The guard bounds it by the
    // number of nodes, so fathers that form a loop cannot keep it running forever.
    for (std::size_t guard = 0; guard <= tree.nodes.size(); ++guard) {
      const GridNode& g = tree.nodes[static_cast<std::size_t>(node)];
      if (g.father == node || g.father < 0) break;
      node = g.father;
      c.ancestors.push_back(tree.nodes[static_cast<std::size_t>(node)].noeud);
    }
  }
  return clients;
}

void write_client_clocks(Database& db, const std::map<std::string, std::int64_t>& last_start) {
  // Nodes that get no clock below, including clients without requests, keep this -1.
  db.exec("update distrib set Hr=-1");
  // Each client's clock goes to every distrib row of that identifier (letter
  // case aside), found in one pass over distrib.
  std::unordered_map<std::string, std::int64_t> clock_of;
  for (const auto& [client, t] : last_start) clock_of.emplace(to_lower(client), t);
  // Row ids are collected first so that the updates start after the select has finished.
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // rowid, Hr
  {
    Statement st = db.prepare("select rowid, Noeud from distrib where Noeud is not null");
    while (st.step())
      if (auto it = clock_of.find(to_lower(st.column_text(1))); it != clock_of.end())
        rows.emplace_back(st.column_int(0), it->second);
  }
  RowBatch set_hr = RowBatch::update(db, "distrib", "rowid", {"Hr"});
  for (auto [rowid, t] : rows) set_hr.add({rowid, t});
  set_hr.flush();
}

GeneratorChoices Tdistrib_req_f::choices() const {
  auto option = [](const char* name) -> const OptionDecl& { return *find_option("requetes", name); };
  GeneratorChoices c;
  // With read_only set, writes_text is not even parsed, so bad text there is not refused.
  c.write_percent = read_only ? 0 : checked_integer(option("ecritures"), writes_text);
  c.zipf_items = checked_decimal(option("zipf-donnees"), zipf_items_text);
  c.zipf_clients = checked_decimal(option("zipf-clients"), zipf_clients_text);
  c.hot_clients = checked_integer(option("clients-chauds"), hot_clients_text);
  c.hot_percent = checked_integer(option("part-chaude"), hot_share_text);
  c.locality_percent = checked_integer(option("localite"), locality_text);
  c.arrivals = arrivals;
  c.single_item = single_item;
  return c;
}

// Everything that can refuse the form values or the draw comes before the transaction opens, so
// such a refusal leaves the tables untouched.
void Tdistrib_req_f::dist_demande() {
  auto mean = parse_int(mean_text);
  if (!mean) throw UserError(kMsgInvalidNumber);
  const GeneratorChoices chosen = choices();

  Database& db = bd_.db();
  const std::int64_t bound = max_mean();
  if (*mean < 0 || *mean > bound) throw UserError(std::string(find_option("requetes", "moyenne")->refusal));
  // Only the hot subtree needs the tree; the other choices need the count.
  const std::vector<WorkloadClient> clients = workload_clients(db, false);
  const int client_count = static_cast<int>(clients.size());
  check_choices(chosen, client_count);
  // Both lists hold the same clients in the same order, so r.client indexes either one. The tree
  // is loaded only when hot clients are asked for.
  const std::vector<WorkloadClient> drawn_over =
      chosen.hot_clients > 0 ? workload_clients(db, true) : clients;

  // The mean fixes the overall total, not each client's share: a mean of 5 over 16 clients draws
  // 80 requests, which may fall unevenly.
  const std::int64_t total = std::int64_t{*mean} * client_count;
  bd_.random.reseed_from_clock();
  const std::vector<DrawnRequest> drawn = draw_requests(chosen, drawn_over, total, bd_.random);
  // The clients' clocks: every Hr starts at -1 and ends at the client's last start.
  std::vector<std::int64_t> hr(static_cast<std::size_t>(client_count), -1);
  // Later requests overwrite earlier ones, so the drawn list must hold each client's requests in
  // order of start time.
  for (const DrawnRequest& r : drawn) hr[static_cast<std::size_t>(r.client)] = r.debut;
  // With no clients max_element returns end, which must not be dereferenced.
  if (auto last = std::max_element(hr.begin(), hr.end()); last != hr.end() && *last > kMaxDemandeDebut)
    throw UserError(replay_limit_message(*last));

  Transaction tx(db);
  db.exec("delete from demande");
  Statement insert = db.prepare("insert into demande (Client, RW, Debut, Dt) values (?, ?, ?, ?)");
  for (const DrawnRequest& r : drawn) {
    insert.bind(1, clients[static_cast<std::size_t>(r.client)].noeud)
        .bind(2, std::string(r.write ? "1" : "0"))
        .bind(3, r.debut)
        .bind(4, std::to_string(r.item));
    insert.run();
  }

  std::map<std::string, std::int64_t> last_start;
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (hr[i] >= 0) last_start.emplace(clients[i].noeud, hr[i]);
  write_client_clocks(db, last_start);
  tx.commit();
}

void Tdistrib_req_f::actualiser() { suite_req(bd_); }

// The replay step works on the new demande, so it comes second. If it throws, the outer commit is
// not reached, even though dist_demande has already committed its own inner transaction.
void Tdistrib_req_f::distribuer() {
  Transaction tx(bd_.db());
  dist_demande();
  actualiser();
  tx.commit();
}

void Tdistrib_req_f::on_close() { bd_.rebuild_nb_donne(); }

}  // namespace taviron
