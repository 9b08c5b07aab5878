// The runner's stats and chemins-sauves commands over one seeded session,
// compared with a checked-in transcript: every chart and grid as a table with
// its caption lines, the CSV form, scenario files read in number order, an
// unreadable scenario file, and the saved paths of the cascade.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "persistence/bd_files.h"
#include "persistence/table_files.h"
#include "support/fixtures.h"
#include "support/golden.h"

namespace fs = std::filesystem;

namespace taviron::test {
namespace {

// One invocation as the transcript shows it; the clock texts of timing
// messages are replaced by "<heure>".
std::string step(const fs::path& home, const std::vector<std::string>& words) {
  static const std::regex timing("^\\d\\d:\\d\\d:\\d\\d - \\d\\d:\\d\\d:\\d\\d    \\d\\d:\\d\\d:\\d\\d$");
  return transcript_step(home, words, [](const std::string& line) {
    return std::regex_match(line, timing) ? std::string("<heure>") : line;
  });
}

// Scenarios 0, 1 and 10 of the current sequence, as a campaign leaves them in
// sauv/result/rowa/1 (each later one with dearer cascade and best client
// times), a copy whose name has no number, and the cascade tree.
void write_campaign(const fs::path& home) {
  Tbd bd(home);
  Database& db = bd.db();
  fs::path dir = home / "sauv" / "result" / "rowa" / "1";
  fs::create_directories(dir);
  bd.ctx.save_dir = dir.string();
  // The changes of the scenarios are not kept in the store.
  Transaction changes(db);
  for (int n : {0, 1, 10}) {
    db.exec("update interrog set Repcas=Repcas+?, Repcli=Repcli*2 where Debut % 3 = 0", {std::int64_t{n}});
    save_table_file(db, "interrog", dir / ("interrog_" + std::to_string(n) + ".db"));
  }
  save_table_file(db, "interrog", dir / "interrog_copie.db");
  sauvgarder(bd, "_1");
  std::ofstream(home / "data" / "save_dir.txt") << "result/rowa/1";
}

TEST(StatsCli, SeededSessionMatchesTheTranscript) {
  TempHome home;
  const fs::path& h = home.path();
  auto setup = [&](std::vector<std::string> words) {
    std::vector<std::string> args = {"--home", h.string(), "--seed", "5"};
    args.insert(args.end(), words.begin(), words.end());
    ASSERT_EQ(0, run_cli(args).exit_code) << words[0];
  };
  std::string t;
  t += step(h, {"stats", "requetes"});
  t += step(h, {"stats", "clients"});
  setup({"structure", "--niveaux", "4"});
  setup({"requetes", "--moyenne", "2"});
  setup({"parametres", "--seuil", "2"});
  for (const char* s : {"cascade", "client", "commun", "ancetre", "brute"}) setup({"simuler", s});
  t += step(h, {"stats", "requetes"});
  t += step(h, {"stats", "clients"});
  t += step(h, {"stats", "historique"});
  write_campaign(h);
  t += step(h, {"stats", "scenarios"});
  t += step(h, {"stats", "scenarios", "--potentiels"});
  t += step(h, {"stats", "scenarios", "--nouveaux"});
  fs::path csv = h / "scenarios.csv";
  t += step(h, {"stats", "scenarios", "--csv", csv.string()});
  t += "[scenarios.csv]\n" + read_text(csv);
  t += step(h, {"stats", "clients", "--csv", csv.string()});
  t += "[clients.csv]\n" + read_text(csv);
  t += step(h, {"chemins-sauves", "cascade"});
  t += step(h, {"chemins-sauves", "commun"});
  t += step(h, {"stats", "clients", "--nouveaux"});
  t += step(h, {"stats", "scenarios", "--potentiels", "--nouveaux"});
  t += step(h, {"stats", "moyennes"});
  std::ofstream(h / "sauv" / "result" / "rowa" / "1" / "interrog_2.db") << "abimé";
  t += step(h, {"stats", "scenarios"});

  // The transcript names the temporary folder "H".
  std::string folder = h.string();
  for (std::size_t p; (p = t.find(folder)) != std::string::npos;) t.replace(p, folder.size(), "H");
  expect_golden(t, "stats_cli.expected");
}

}  // namespace
}  // namespace taviron::test
