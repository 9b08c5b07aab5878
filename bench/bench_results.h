// The result benchmarks' sequence: the 9-level default tree (99 clients) in
// a temporary program folder, with requests written straight into interrog
// and every result column filled. Shared by bench_results and
// bench_results_gui.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace taviron::bench {

// `rows` requests of the 99 clients straight into interrog (the generator
// bounds a workload to what Debut can number): Debut = row / 99, kind, item
// and Pot drawn, every result column filled.
inline void fill_interrog(Tbd& bd, int rows) {
  Database& db = bd.db();
  std::vector<std::string> clients;
  {
    Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1) = '8' order by Ordre");
    while (st.step()) clients.push_back(st.column_text(0));
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> time(0.5, 12.0);
  Transaction tx(db);
  db.exec("delete from interrog");
  Statement ins = db.prepare(
      "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repcli, Repper, Repanc, Repale, Repale2) "
      "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < rows; ++i) {
    const std::size_t c = static_cast<std::size_t>(i) % clients.size();
    ins.bind(1, Value{std::int64_t{i / static_cast<int>(clients.size())}});
    ins.bind(2, Value{std::string(rng() % 4 == 0 ? "1" : "0")});
    ins.bind(3, Value{clients[c]});
    ins.bind(4, Value{std::to_string(1 + rng() % 4)});
    ins.bind(5, Value{std::string(c % 5 == 0 ? "1" : "0")});
    for (int k = 6; k <= 11; ++k) ins.bind(k, Value{time(rng)});
    ins.run();
  }
  tx.commit();
}

// The 9-level default tree (99 clients) and `rows` requests.
inline void sequence(Tbd& bd, int rows) {
  nine_level_tree(bd);
  fill_interrog(bd, rows);
}

}  // namespace taviron::bench
