// A store with the five-level test tree and a hand-written workload, a
// results folder chosen as the save-folder dialog chooses it, and readers of
// the scenario files, for the campaign tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "campaigns/campaign_commands.h"
#include "persistence/rep_sauv_p.h"
#include "store/bd_p.h"
#include "store/user_port.h"
#include "strategies/strategy_fixture.h"
#include "workload/requests_p.h"

namespace taviron::test {

class CampaignTest : public StrategyTest {
 protected:
  void SetUp() override {
    StrategyTest::SetUp();
    bd().set_ui(port_);
    bd().settings.Pot = 1;
    bd().settings.Nb_ecr = 1;
  }

  // Requests of one client for one item in demande, each at its own start time.
  void demand(const std::string& client, const std::string& dt, int reads, int writes = 0) {
    for (int k = 0; k < reads + writes; ++k)
      db().exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
                {std::int64_t{++clock_}, std::string(k < reads ? "0" : "1"), client, dt});
  }
  // What "Appliquer" leaves: interrog rebuilt, client_pot from demande, Pot marks, nb_donne.
  void apply() {
    suite_req(bd());
    select_potentiels(bd(), PotSource::demande);
    marquer_potentiels(bd());
    bd().rebuild_nb_donne();
  }

  // The save-folder dialog: folder n created under the root, then OK.
  FolderChooser folder(int n) {
    return [this, n] {
      Trep_sauv_f dialog(bd());
      std::filesystem::path f = dialog.on_show() / std::to_string(n);
      if (!std::filesystem::is_directory(f)) dialog.nouveau_dossier(std::to_string(n));
      return dialog.ok(f);
    };
  }
  std::filesystem::path results(int n) const {
    return home_.path() / "sauv" / "result" / "rowa" / std::to_string(n);
  }

  // The scenario files of a folder, by name.
  static std::set<std::string> scenario_files(const std::filesystem::path& dir) {
    std::set<std::string> s;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      if (name.rfind("interrog_", 0) == 0) s.insert(name);
    }
    return s;
  }
  static std::set<std::string> names(int last) {
    std::set<std::string> s;
    for (int i = 0; i <= last; ++i) s.insert("interrog_" + std::to_string(i) + ".db");
    return s;
  }
  // Rows of a scenario file (key order), as text.
  static std::vector<std::string> file_rows(const std::filesystem::path& file, const std::string& cols,
                                            const std::string& where = "1") {
    auto copy = Database::open(file, OpenMode::ReadOnly);
    Statement st =
        copy->prepare("select " + cols + " from interrog where " + where + " order by Debut, RW, Client");
    return rows_as_text(st);
  }
  static std::int64_t file_count(const std::filesystem::path& file, const std::string& where) {
    auto copy = Database::open(file, OpenMode::ReadOnly);
    return value_int(copy->scalar("select count(*) from interrog where " + where));
  }

  RecordingUserPort port_;
};

}  // namespace taviron::test
