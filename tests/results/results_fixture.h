// A three-client tree and helpers that write interrog rows with their result
// columns and save scenario files, for the result figures' tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "persistence/table_files.h"
#include "support/fixtures.h"

namespace taviron::test {

using Times = std::vector<std::optional<double>>;  // Repcas, Repcli, Repper, Repanc, Repale, Repale2

class ResultsTest : public StoreTest {
 protected:
  void SetUp() override {
    // 01; 11 12; clients 21 22 (11) 23 (12); drawn clients first.
    write_tree(db(), {{"22", "11"}, {"21", "11"}, {"23", "12"}, {"11", "01"}, {"12", "01"}, {"01", "01"}}, 2);
    scenario_dir_ = home_.path() / "sauv" / "result" / "rowa" / "3";
    std::filesystem::create_directories(scenario_dir_);
    bd().ctx.save_dir = scenario_dir_.string();
  }

  // One request of interrog with its response times (missing ones stay empty).
  void request(int debut, const std::string& rw, const std::string& client, const std::string& dt,
               const std::string& pot, const Times& t) {
    std::vector<Value> v = {std::int64_t{debut}, rw, client, dt, pot};
    for (std::size_t i = 0; i < 6; ++i) v.push_back(i < t.size() && t[i] ? Value{*t[i]} : Value{});
    db().exec(
        "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas, Repcli, Repper, Repanc, Repale, Repale2) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        v);
  }

  // Saves interrog as a scenario file of the save folder under `name`, then empties it.
  void save_scenario(const std::string& name) {
    save_table_file(db(), "interrog", scenario_dir_ / name);
    db().exec("delete from interrog");
  }

  std::filesystem::path scenario_dir_;
};

}  // namespace taviron::test
