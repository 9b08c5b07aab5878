// Small helpers of the workload tests: a two-level tree with n clients, the
// 9-level generated tree, hand-written requests and table snapshots.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"
#include "support/fixtures.h"

namespace taviron::test {

// Root "01", one site "11", clients "21".."2n".
inline void write_two_level_tree(Database& db, int clients) {
  std::vector<TreeNode> nodes;
  for (int i = 1; i <= clients; ++i) nodes.push_back({"2" + std::to_string(i), "11"});
  nodes.push_back({"11", "01"});
  nodes.push_back({"01", "01", 100, {0, 0, 0, 0}});
  write_tree(db, nodes, 2);
}

// The default tree of the structure window for the given number of levels.
inline void generate_tree(Tbd& bd, int levels) {
  Tdistrib_f form(bd);
  form.on_show();
  form.leave_level_count(std::to_string(levels));
  form.build_levels();
  form.distribute_nodes();
  form.distribute_replicas();
  form.finish();
}

struct Req {
  std::int64_t debut;
  std::string rw;
  std::string client;
  std::string dt;
  auto operator<=>(const Req&) const = default;
};

// "(12, 0, 31, 2)": a request as a failing comparison shows it.
inline void PrintTo(const Req& r, std::ostream* os) {
  *os << "(" << r.debut << ", " << r.rw << ", " << r.client << ", " << r.dt << ")";
}

inline void insert_requests(Database& db, const char* table, const std::vector<Req>& rows) {
  std::string sql = std::string("insert into ") + table + " (Debut, RW, Client, Dt) values (?, ?, ?, ?)";
  for (const auto& r : rows) db.exec(sql, {r.debut, r.rw, r.client, r.dt});
}

// Rows of demande or interrog (Debut, RW, Client, Dt) in key order.
inline std::vector<Req> requests(Database& db, const char* table) {
  std::vector<Req> out;
  Statement st =
      db.prepare(std::string("select Debut, RW, Client, Dt from ") + table + " order by Debut, RW, Client");
  while (st.step())
    out.push_back({st.column_int(0), st.column_text(1), st.column_text(2), st.column_text(3)});
  return out;
}

// n requests of one client for one item, at times start, start+step, ...
inline std::vector<Req> burst(const std::string& client, const std::string& dt, int n, std::int64_t start,
                              std::int64_t step = 1, const std::string& rw = "0") {
  std::vector<Req> out;
  for (int i = 0; i < n; ++i) out.push_back({start + i * step, rw, client, dt});
  return out;
}

// Every row of a table as text, in rowid order: a snapshot to compare.
inline std::vector<std::string> snapshot(Database& db, const std::string& table) {
  std::vector<std::string> out;
  Statement st = db.prepare("select * from \"" + table + "\" order by rowid");
  while (st.step()) {
    std::string line;
    for (int i = 0; i < st.column_count(); ++i) line += value_text(st.column(i)) + "|";
    out.push_back(line);
  }
  return out;
}

}  // namespace taviron::test
