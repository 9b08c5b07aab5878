// The runner's sauver/charger commands over one seeded session, compared with
// a checked-in transcript: save_dir carried between invocations, a structure
// and a scenario loaded back, and refused inputs.
#include <gtest/gtest.h>

#include <sstream>

#include "persistence/table_files.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// One invocation as the transcript shows it.
std::string step(const fs::path& home, const std::vector<std::string>& words) {
  return transcript_step(home, words);
}

// A workload and scenario 2 written into sauv/struct/12 as a campaign would.
void write_scenario(const fs::path& home) {
  Tbd bd(home);
  Database& db = bd.db();
  db.exec("delete from demande");
  db.exec("delete from interrog");
  const char* clients[] = {"31", "32", "33"};  // clients of the tree loaded before
  for (int t = 0; t < 6; ++t)
    db.exec("insert into demande (Debut, RW, Client, Dt) values (?, '0', ?, ?)",
            {std::int64_t{t}, std::string(clients[t % 3]), std::string(t < 3 ? "1" : "2")});
  for (int t = 6; t < 18; ++t)
    db.exec("insert into interrog (Debut, RW, Client, Dt, Pot) values (?, ?, ?, ?, '0')",
            {std::int64_t{t}, std::string(t % 4 == 0 ? "1" : "0"), std::string(clients[t % 3]),
             std::string(t % 6 < 3 ? "1" : "2")});
  fs::path dir = home / "sauv" / "struct" / "12";
  save_table_file(db, "demande", dir / "demande.db");
  save_table_file(db, "interrog", dir / "interrog_2.db");
  db.exec("delete from demande");
  db.exec("delete from interrog");
}

TEST(PersistenceCli, SeededSessionMatchesTheTranscript) {
  TempHome home;
  const fs::path& h = home.path();
  std::string t;
  ASSERT_EQ(0, run_cli({"--home", h.string(), "--seed", "7", "structure", "--niveaux", "3"}).exit_code);
  t += step(h, {"sauver", "structure", "--dossier", "012"});
  t += step(h, {"sauver", "placement1"});
  t += step(h, {"sauver", "requetes"});
  ASSERT_EQ(0, run_cli({"--home", h.string(), "--seed", "8", "structure", "--niveaux", "2"}).exit_code);
  t += step(h, {"charger", "structure", "--dossier", "struct/12"});
  t += step(h, {"charger", "structure", "--dossier", "result/rowa"});
  t += step(h, {"charger", "structure", "--dossier", "../data"});
  t += step(h, {"charger", "structure", "--dossier", "struct/12'"});
  t += step(h, {"sauver", "structure", "--dossier", "1/../2"});
  write_scenario(h);
  t += step(h, {"charger", "requete", "interrog_2.db"});
  t += step(h, {"charger", "requete", "../12/interrog_2.db"});
  t += step(h, {"charger", "requete", "interrog_9.db", "--dossier", "struct/12"});
  expect_golden(t, "persistence_cli.expected");
}

}  // namespace
}  // namespace taviron::test
