// Small pieces shared by the benchmark programs: a temporary program folder,
// the 9-level default tree and the interrog rows a result write goes back
// to. Used by the result, workload, runner-command and strategy benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/bd_p.h"
#include "store/database.h"
#include "structure/distrib_p.h"

namespace taviron::bench {

// A fresh folder under the system's temporary folder, removed at the end.
struct Home {
  Home() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("taviron-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// The 9-level default tree (99 clients) generated into the store.
inline void nine_level_tree(Tbd& bd) {
  Tdistrib_f form(bd);
  form.leave_level_count("9");
  form.build_levels();
  form.distribute_nodes();
  form.distribute_replicas();
  form.finish();
}

// The rowid and Client of every interrog row, in the order of one scan.
struct InterrogClients {
  std::vector<std::int64_t> ids;
  std::vector<std::string> dests;
};
inline InterrogClients interrog_clients(Database& db) {
  InterrogClients out;
  Statement q = db.prepare("select rowid, Client from interrog");
  while (q.step()) {
    out.ids.push_back(q.column_int(0));
    out.dests.push_back(q.column_text(1));
  }
  return out;
}

}  // namespace taviron::bench
