/*
 * Builds the network tree level by level in two tables: niveau holds one row per level, and
 * distrib one row per node. The level rows come first, then distribute_nodes checks their node
 * counts and works out the replica limits, distribute_replicas shares the chosen total among the
 * levels, and finish creates the nodes and their coordinates. Each step reads niveau again instead
 * of keeping a copy, so edits made to the table between steps are picked up. The steps also share
 * form fields such as replicable_nodes, next_ordre and level_bandwidth, which is why their order
 * matters.
 */
#include "structure/distrib_p.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "store/bd_p.h"
#include "store/errors.h"
#include "store/option_table.h"

namespace taviron {

namespace {

// Rounds to the nearest integer, halves to the even neighbour.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

struct LevelRow {
  int niveau;
  int nb_noeud;
  std::string repliq;
  int nb_repliq[4];
};

// The ascending order is relied on: finish takes the first row as the root and the last as the
// client level, and distribute_nodes uses positions in the list as level numbers.
std::vector<LevelRow> read_levels(Database& db) {
  std::vector<LevelRow> rows;
  Statement st = db.prepare(
      "select Niveau, Nb_noeud, Repliq, Nb_repliq1, Nb_repliq2, Nb_repliq3, Nb_repliq4 from niveau order by "
      "Niveau");
  while (st.step()) {
    LevelRow r{static_cast<int>(st.column_int(0)), static_cast<int>(st.column_int(1)), st.column_text(2), {}};
    for (int k = 0; k < 4; ++k) r.nb_repliq[k] = static_cast<int>(st.column_int(3 + k));
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

void Tdistrib_f::on_show() { finish_enabled = false; }

void Tdistrib_f::leave_level_count(const std::string& text) {
  auto n = parse_int(text);
  if (!n) throw UserError(kMsgInvalidNumberLower);
  const OptionDecl& niveaux = *find_option("structure", "niveaux");
  if (*n < niveaux.min || *n > niveaux.max) throw UserError(std::string(niveaux.refusal));
  level_count = *n;
}

std::vector<int> default_node_counts(int level_count) {
  std::vector<int> counts(static_cast<std::size_t>(std::max(level_count, 0)) + 1, 1);
  // How much the cap drops after each capped level: 35 for 7 levels, 17 for 8, 11 for 9. Up to 6
  // levels no power of two exceeds 99, so the cap never acts and the division by zero at 6 is
  // avoided.
  const int step = level_count <= 6 ? 0 : 35 / (level_count - 6);
  int cap = kMaxNodesPerLevel;
  // Runs from the deepest level up because the cap shrinks on the way to the root. With 7 levels,
  // level 7 wants 128 and gets 99, the cap falls to 64, and level 6 keeps its 64, so counts still
  // grow strictly with depth.
  for (int d = level_count; d >= 1; --d) {
    int count = static_cast<int>(std::lround(std::pow(2.0, d)));
    if (count > cap) {
      count = cap;
      cap -= step;
    }
    counts[static_cast<std::size_t>(d)] = count;
  }
  return counts;
}

// Level 1 is compared with a fixed 1, and counts[0] itself is not read. Counts 1, 2, 4 pass; 1, 2,
// 2 are refused with a message asking for at least 3.
std::optional<std::string> node_counts_refusal(const std::vector<int>& counts) {
  int previous = 1;
  for (std::size_t d = 1; d < counts.size(); ++d) {
    if (counts[d] < previous + 1) return kMsgNodeCount + std::to_string(previous + 1);
    if (counts[d] > kMaxNodesPerLevel) return std::string(kMsgNodeCountMax);
    previous = counts[d];
  }
  return std::nullopt;
}

std::string item_count_refusal(const std::string& item, int level) {
  return "Nb.repliq. D" + item + " du niveau " + std::to_string(level) +
         " doit être compris entre 0 et le nombre de noeuds du niveau";
}

void Tdistrib_f::build_levels() {
  Database& db = bd_.db();
  // The flag is raised only while the rows are rebuilt. It has to drop on the failure path too,
  // hence the catch that clears it and rethrows.
  bd_.ctx.building_levels = true;
  try {
    Transaction tx(db);
    db.exec("delete from niveau");
    const std::vector<int> counts = default_node_counts(level_count);
    Statement ins = db.prepare("insert into niveau (Niveau, Nb_noeud) values (?, ?)");
    for (int d = level_count; d >= 1; --d) {
      ins.bind(1, std::int64_t{d}).bind(2, std::int64_t{counts[static_cast<std::size_t>(d)]});
      ins.run();
    }
    // The root is the one level inserted with its Repliq flag already set to 'O'; the others get
    // no value here.
    db.exec("insert into niveau (Niveau, Nb_noeud, Repliq) values (0, 1, 'O')");
    tx.commit();
  } catch (...) {
    bd_.ctx.building_levels = false;
    throw;
  }
  bd_.ctx.building_levels = false;
}

bool Tdistrib_f::toggle_repliq(int niveau) {
  Database& db = bd_.db();
  int rows = static_cast<int>(value_int(db.scalar("select count(*) from niveau")));
  // Levels are numbered from 0 without gaps, so the deepest one is the row count minus one.
  if (niveau + 1 == rows) return false;
  Value cur = db.scalar("select Repliq from niveau where Niveau=?", {std::int64_t{niveau}});
  // A missing level and an empty flag both read as something other than "N", so existence is
  // checked separately before the flag is worked out.
  if (value_int(db.scalar("select count(*) from niveau where Niveau=?", {std::int64_t{niveau}})) == 0)
    return false;
  std::string flag = value_text(cur) == "N" ? "O" : "N";
  db.exec("update niveau set Repliq=? where Niveau=?", {flag, std::int64_t{niveau}});
  return true;
}

bool Tdistrib_f::set_repliq(int niveau, bool on) {
  auto is_on = [&] {
    return value_text(bd_.db().scalar("select Repliq from niveau where Niveau=?", {std::int64_t{niveau}})) ==
           "O";
  };
  // Two flips are enough for any start: an empty flag becomes "N", then "O". The state is read
  // again before each flip, so the loop stops as soon as it matches.
  for (int k = 0; k < 2 && is_on() != on; ++k)
    if (!toggle_repliq(niveau)) return false;
  return true;
}

void Tdistrib_f::distribute_nodes() {
  Database& db = bd_.db();
  db.exec("delete from distrib");
  replicable_nodes = 0;
  replicated_levels = 0;
  const std::vector<LevelRow> levels = read_levels(db);
  std::vector<int> counts;
  for (const LevelRow& r : levels) counts.push_back(r.nb_noeud);
  // By now distrib has been emptied and both sums reset, so a refusal leaves them that way, with
  // the earlier maximum and minimum still in place.
  if (auto refusal = node_counts_refusal(counts)) throw UserError(*refusal);
  for (const LevelRow& r : levels) {
    if (r.repliq == "O") {
      replicable_nodes += r.nb_noeud;
      ++replicated_levels;
    }
  }
  // The 0.01 pushes exact halves upwards, which rounding to even would not always do: 5 nodes give
  // 2.51 and so 3, where 2.5 would give 2.
  maximum = round_even(replicable_nodes / 2.0 + 0.01);
  replica_total = maximum;
  // At least one replica per replicated level. With levels of 1, 2 and 4 nodes flagged, the
  // maximum is 4 (from 3.51) and the minimum is 3, since half the maximum is only 2.
  minimum = std::max(replicated_levels, round_even(maximum / 2.0 + 0.01));
  counts_shown = true;
  replica_count_text = std::to_string(maximum);
  finish_enabled = true;
}

void Tdistrib_f::leave_replica_count(const std::string& text) {
  auto n = parse_int(text);
  if (!n) throw UserError(kMsgInvalidNumberLower);
  // The limits are those of the last distribute_nodes; before its first run both are 0.
  if (*n > maximum || *n < minimum) throw UserError(kMsgReplicaRange);
  replica_total = *n;
  replica_count_text = text;
}

// Each "O" level gets a share proportional to its nodes. For 4 replicas over levels of 1, 2 and 4
// nodes, the root takes 1, the next level 1 (from 1.14) and the last 2 (from 2.29).
// distribute_nodes must have run since the last flag or count change, because replicable_nodes is
// the divisor.
void Tdistrib_f::distribute_replicas() {
  Cursor niveau = bd_.table("niveau");
  int remaining = replica_total;
  for (niveau.first(); !niveau.eof(); niveau.next()) {
    int share = 0;
    int level = static_cast<int>(niveau.integer("Niveau"));
    if (niveau.text("Repliq") == "O" && remaining >= 1) {
      share = level == 0 ? 1
                         : round_even(static_cast<double>(niveau.integer("Nb_noeud")) / replicable_nodes *
                                      replica_total);
      // Shares rounded up could add up to more than the total, so each is held to what is left.
      if (share > remaining) share = remaining;
      remaining -= share;
    }
    niveau.edit();
    niveau.set_field("Nb_repliq1", std::int64_t{share});  // the guard reverts an impossible count
    niveau.post();
  }
}

std::string Tdistrib_f::leave_size(const std::string& text) {
  auto n = parse_int(text);
  if (!n) throw UserError(kMsgInvalidNumber);
  // The number is turned back into text before the range check, so the field ends up in normal
  // form whatever spelling was typed.
  size_text = std::to_string(checked_integer(*find_option("structure", "taille"), std::to_string(*n)));
  return size_text;
}

void check_view_width(int width) {
  const OptionDecl& largeur = *find_option("structure", "largeur");
  if (width < largeur.min || width > largeur.max) throw UserError(std::string(largeur.refusal));
}

// In an 800 pixel window, 4 clients spread over 752 pixels, while 99 clients need 64 * 98 = 6272.
int spread_width(int window_width, int clients) { return std::max(window_width - 48, 64 * (clients - 1)); }

void set_level_spacing(Tbd& bd, int niveau, int n) {
  Database& db = bd.db();
  int rows = static_cast<int>(value_int(db.scalar("select count(*) from niveau")));
  int w = bd.ctx.view_width;
  int initial, decalage;
  if (niveau + 1 == rows) {
    initial = 4;
    // n nodes have n - 1 gaps; a single client would divide by zero. At width 752, 4 clients stand
    // 250 apart, at X 4, 254, 504 and 754.
    decalage = n > 1 ? w / (n - 1) : w;
  } else if (niveau == 0) {
    initial = decalage = w / 2;
  } else {
    initial = decalage = w / (n + 1);
  }
  db.exec("update niveau set Initial=?, Decalage=? where Niveau=?",
          {std::int64_t{initial}, std::int64_t{decalage}, std::int64_t{niveau}});
}

void Tdistrib_f::distr_noeuds(int niveau) {
  Database& db = bd_.db();
  bd_.random.reseed_from_clock();
  std::vector<LevelRow> levels = read_levels(db);
  auto find = [&](int n) -> const LevelRow& {
    for (const auto& r : levels)
      if (r.niveau == n) return r;
    throw StoreError("Niveau introuvable : " + std::to_string(n));
  };
  const LevelRow& level = find(niveau);
  const LevelRow& above = find(niveau - 1);
  int n = level.nb_noeud;
  int a = above.nb_noeud;
  if (a < 1) throw StoreError("Le niveau " + std::to_string(niveau - 1) + " n'a aucun noeud");
  if (n > kMaxNodesPerLevel) throw UserError(kMsgNodeCountMax);
  // The first r fathers get q + 1 children and the others q. With 7 nodes under 3 fathers, q is 2
  // and r is 1, so the fathers get 3, 2 and 2.
  int q = n / a, r = n % a;
  set_level_spacing(bd_, niveau, n);
  std::string digit = std::to_string(niveau);
  std::string father_digit = std::to_string(niveau - 1);
  bool replicated = level.repliq == "O";
  int placed[4] = {0, 0, 0, 0};
  Statement ins = db.prepare(
      "insert into distrib (Ordre, Noeud, Pere, Bande, D1, D2, D3, D4) values (?, ?, ?, ?, ?, ?, ?, ?)");
  int father = 1, children = 0;
  for (int i = 1; i <= n; ++i) {
    if ((r > 0 && children == q + 1) || (r == 0 && children == q)) {
      // r counts the fathers still owed an extra child; once it reaches 0, the test above switches
      // to groups of q.
      if (r > 0) --r;
      ++father;
      children = 0;
    }
    int d[4] = {-1, -1, -1, -1};
    if (replicated) {
      for (int k = 0; k < 4; ++k) {
        int wanted = level.nb_repliq[k];
        int draw = bd_.random.uniform(2);
        // A draw of 1 places a replica while some are still owed. Otherwise one is forced when the
        // nodes after this one are too few: with 4 nodes and 2 replicas owed, node 3 must take one
        // since only 1 node follows. The level thus ends with exactly the wanted number, provided
        // it is not above n.
        bool put = draw == 1 ? placed[k] < wanted : (n - i) < (wanted - placed[k]);
        if (put) {
          d[k] = 0;
          ++placed[k];
        }
      }
    }
    // An identifier is the level digit followed by the position in the level, so "23" is the third
    // node of level 2. distr_pixel reads the level back from that first digit.
    ins.bind(1, std::int64_t{next_ordre})
        .bind(2, digit + std::to_string(i))
        .bind(3, father_digit + std::to_string(father))
        .bind(4, std::int64_t{level_bandwidth});
    for (int k = 0; k < 4; ++k) ins.bind(5 + k, std::int64_t{d[k]});
    ins.run();
    ++next_ordre;
    ++children;
  }
}

std::string Tdistrib_f::finish() {
  Database& db = bd_.db();
  auto size = parse_int(size_text);
  if (!size) throw UserError(kMsgInvalidNumber);
  if (*size <= 0) throw UserError(kMsgSizeRange);
  check_view_width(bd_.ctx.view_width);
  Transaction tx(db);
  bd_.ctx.data_size_mb = *size;
  next_ordre = 1;
  std::vector<LevelRow> levels = read_levels(db);
  if (levels.size() < 2) throw UserError(kMsgLevelRange);
  const LevelRow& deepest = levels.back();
  // Must come before the nodes are generated, because set_level_spacing divides this width among
  // them.
  bd_.ctx.view_width = spread_width(bd_.ctx.view_width, deepest.nb_noeud);
  level_bandwidth = variable_bandwidth ? 100 : 1000;
  db.exec("delete from distrib");
  // Going from the clients up gives them the lowest Ordre values and keeps each level's nodes
  // consecutive, as distr_pixel requires.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    if (it->niveau != 0) {
      db.exec("update niveau set Bande=? where Niveau=?",
              {std::int64_t{level_bandwidth}, std::int64_t{it->niveau}});
      distr_noeuds(it->niveau);
    }
    if (variable_bandwidth) {
      level_bandwidth *= 2;
      // With variable bandwidth the levels get 100, 200, 400, 1000, 2000 and so on from the
      // clients up; 800 is replaced by 1000.
      if (level_bandwidth == 800) level_bandwidth = 1000;
    }
  }
  const LevelRow& root = levels.front();
  std::int64_t root_d = root.repliq == "O" ? 0 : -1;
  // The root is its own father, which is where the climb in workload_clients stops.
  db.exec(
      "insert into distrib (Ordre, Noeud, Pere, Bande, D1, D2, D3, D4) values (?, '01', '01', 1000, ?, ?, ?, "
      "?)",
      {std::int64_t{next_ordre}, root_d, root_d, root_d, root_d});
  // The loop above skips level 0, so its spacing is set here, before distr_pixel reads it.
  set_level_spacing(bd_, 0, root.nb_noeud);
  bd_.store_data_size(*size);
  distr_pixel(bd_);
  tx.commit();
  return kMsgSaveStructure;
}

void Tdistrib_f::distr_pixel(Tbd& bd) {
  Database& db = bd.db();
  std::map<int, std::pair<int, int>> spacing;
  {
    Statement st = db.prepare("select Niveau, Initial, Decalage from niveau");
    while (st.step())
      spacing[static_cast<int>(st.column_int(0))] = {static_cast<int>(st.column_int(1)),
                                                     static_cast<int>(st.column_int(2))};
  }
  struct Pos {
    std::int64_t ordre;
    int x, y;
  };
  // Positions are gathered first and written afterwards, so distrib is not updated while it is
  // still being read.
  std::vector<Pos> out;
  {
    Statement st = db.prepare("select Ordre, Noeud from distrib order by Ordre");
    int current = -1, rank = 0;
    std::pair<int, int> sp{0, 0};
    while (st.step()) {
      std::string noeud = st.column_text(1);
      int level = noeud.empty() ? 0 : noeud[0] - '0';
      // The rank restarts whenever the level digit changes, which works only if a level's nodes
      // follow each other in Ordre. With Initial 4 and Decalage 250, the third node of level 3
      // lands at X 504, Y 304.
      if (level == current) {
        ++rank;
      } else {
        auto it = spacing.find(level);
        if (it == spacing.end()) throw StoreError("Niveau introuvable : " + std::to_string(level));
        sp = it->second;
        current = level;
        rank = 1;
      }
      out.push_back({st.column_int(0), sp.first + sp.second * (rank - 1), level * 100 + 4});
    }
  }
  Transaction tx(db);
  Statement up = db.prepare("update distrib set X=?, Y=? where Ordre=?");
  for (const auto& p : out) {
    up.bind(1, std::int64_t{p.x}).bind(2, std::int64_t{p.y}).bind(3, p.ordre);
    up.run();
  }
  tx.commit();
}

}  // namespace taviron
