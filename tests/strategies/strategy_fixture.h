// A small five-level tree and helpers that write requests, potential clients
// and nb_donne straight into the tables, for the strategy tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron::test {

class StrategyTest : public StoreTest {
 public:
  // 01; 11 12; 21 22 (11) 23 24 (12); 31 32 (21) 33 (22) 34 (23) 35 (24);
  // clients 41 42 (31) 43 (32) 44 (33) 45 (34) 46 (35). Root last (highest Ordre).
  static std::vector<TreeNode> tree5(int bande = 100) {
    std::vector<TreeNode> n = {{"41", "31"}, {"42", "31"}, {"43", "32"}, {"44", "33"}, {"45", "34"},
                               {"46", "35"}, {"31", "21"}, {"32", "21"}, {"33", "22"}, {"34", "23"},
                               {"35", "24"}, {"21", "11"}, {"22", "11"}, {"23", "12"}, {"24", "12"},
                               {"11", "01"}, {"12", "01"}, {"01", "01"}};
    for (auto& x : n) x.bande = bande;
    return n;
  }

 protected:
  void SetUp() override {
    write_tree(db(), tree5(), 4);
    bd().ctx.data_size_mb = 1000;
    bd().settings.Seuil = 5;
  }
  // Adds reads then writes of client for item dt to demande and interrog.
  void add(const std::string& client, const std::string& dt, int reads, int writes = 0) {
    for (int k = 0; k < reads + writes; ++k) {
      std::int64_t t = ++clock_;
      std::string rw = k < reads ? "0" : "1";
      db().exec("insert into demande (Debut, RW, Client, Dt) values (?, ?, ?, ?)", {t, rw, client, dt});
      db().exec("insert into interrog (Debut, RW, Client, Dt) values (?, ?, ?, ?)",
                {t + 1000, rw, client, dt});
    }
  }
  // nb_donne from demande and client_pot with the clients above Seuil.
  void finish_workload() {
    bd().rebuild_nb_donne();
    db().exec("delete from client_pot");
    db().exec(
        "insert into client_pot select a.Debut, a.RW, a.Client, a.Dt, '0' from demande a where a.Client in "
        "(select b.Client from demande b where b.Dt=a.Dt group by b.Client having count(*)>?)",
        {std::int64_t{bd().settings.Seuil}});
  }
  std::set<std::string> holders(const std::string& col) {
    std::set<std::string> s;
    Statement st = db().prepare("select Noeud from distrib where " + col + ">=0");
    while (st.step()) s.insert(st.column_text(0));
    return s;
  }
  // Every row of a request table as text, for before/after comparisons.
  std::vector<std::string> rows(const std::string& table, const std::string& cols = "Debut, RW, Client, Dt") {
    Statement st = db().prepare("select " + cols + " from " + table + " order by Debut, RW, Client");
    return rows_as_text(st);
  }
  double value(const std::string& sql) { return value_float(db().scalar(sql)); }
  std::int64_t clock_ = 0;
};

}  // namespace taviron::test
