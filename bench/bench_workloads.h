// The workloads of the whole-command benchmarks, named once: the 9-level
// trees with replicas of the four items on every non-client level — W2
// (4,950 requests), W3 (49,500), W4 (495,000 on the 856-node tree) — and
// their request draw. Used by bench_commands (runner commands) and
// bench_desktop_gui (the desktop's start), with the runner they build them with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/program.h"
#include "store/bd_p.h"
#include "store/database.h"

namespace taviron::bench {

// Runs the runner with its output thrown away; the exit code (the output is
// shown when it failed).
inline int run_quiet(const std::vector<std::string>& words) {
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  int rc = cli::run_program(words);
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  if (rc != 0) std::fprintf(stderr, "taviron-cli a échoué :\n%s\n", sink.str().c_str());
  return rc;
}

// root/work emptied and refilled with a copy of the home from: where each
// timed run starts, so that no run sees what an earlier one wrote.
inline std::filesystem::path refill_work_home(const std::filesystem::path& root,
                                              const std::filesystem::path& from) {
  std::filesystem::path home = root / "work";
  std::filesystem::remove_all(home);
  std::filesystem::copy(from, home, std::filesystem::copy_options::recursive);
  return home;
}

struct WorkloadDef {
  const char* name;
  std::vector<std::string> structure;  // options of `structure`
  int mean;                            // requests per client
  int seuil_half;                      // Seuil for about half the pairs potential
};

inline const std::vector<WorkloadDef>& workload_defs() {
  auto tree = [](std::vector<std::string> noeuds, const std::string& counts) {
    std::vector<std::string> w = {"--niveaux", "9", "--repliq", "0,1,2,3,4,5,6,7,8"};
    w.insert(w.end(), noeuds.begin(), noeuds.end());
    for (const char* item : {"1", "2", "3", "4"}) {
      w.push_back("--nb-repliq");
      w.push_back(std::string(item) + "=" + counts);
    }
    return w;
  };
  // The default 9-level tree (391 nodes, 99 clients) and the 856-node tree.
  static const std::vector<WorkloadDef> defs = {
      {"W2", tree({}, "1,1,2,4,8,16,32,38,44"), 50, 12},
      {"W3", tree({}, "1,1,2,4,8,16,32,38,44"), 500, 125},
      {"W4", tree({"--noeuds", "91,92,93,94,95,96,97,98,99"}, "1,46,46,47,47,48,48,49,47"), 5000, 1250},
  };
  return defs;
}

// mean × N requests into demande, as the generator draws them: a client,
// a gap of 1 to 5 after its clock, a kind and an item; then nb_donne.
inline void draw_requests(const std::filesystem::path& home, int mean) {
  Tbd bd(home, 1);
  Database& db = bd.db();
  Transaction tx(db);
  std::vector<std::string> clients;
  Statement st = db.prepare("select Noeud from distrib where substr(Noeud, 1, 1)=? order by Ordre");
  st.bind(1, std::to_string(bd.client_level()));
  while (st.step()) clients.push_back(st.column_text(0));
  std::mt19937 rng(2026);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  std::vector<std::int64_t> clock(clients.size(), -1);
  Statement ins = db.prepare("insert into demande (Client, RW, Debut, Dt) values (?, ?, ?, ?)");
  const std::size_t total = clients.size() * static_cast<std::size_t>(mean);
  for (std::size_t k = 0; k < total; ++k) {
    auto c = static_cast<std::size_t>(uni(0, static_cast<int>(clients.size()) - 1));
    clock[c] += uni(1, 5);
    ins.bind(1, clients[c])
        .bind(2, std::to_string(uni(0, 1)))
        .bind(3, clock[c])
        .bind(4, std::to_string(uni(1, 4)));
    ins.run();
  }
  tx.commit();
  bd.rebuild_nb_donne();
}

}  // namespace taviron::bench
