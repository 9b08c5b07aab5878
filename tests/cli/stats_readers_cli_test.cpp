// The per-scenario figures read a home without writing it: `stats scenarios`
// and the desktop program's `--exporter` side by side on one home give the
// same output and leave the store as it was; `--csv -` writes to standard
// output; a reader on a home that does not exist creates nothing; of several
// files with one scenario number the campaign's own is read and the others
// are named.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "results/figures.h"
#include "store/database.h"
#include "support/fixtures.h"

namespace taviron::test {
namespace {

namespace fs = std::filesystem;

// Goes up from the runner's folder to the one that holds it: a runner at b/cli/taviron-cli gives
// b/gui/taviron.
fs::path desktop_program() {
  return fs::path(TAVIRON_CLI_PATH).parent_path().parent_path() / "gui" / "taviron";
}

// Each test gets its own home, generated again from the same seed, so a test may add files or
// alter the campaign folder without touching another's.
class StatsReaders : public ::testing::Test {
 protected:
  StatsReaders() {
    // The order is required: requests need a tree, and the campaign needs both. EXPECT is used
    // because googletest's ASSERT macros return from the function, which a constructor does not
    // allow; a failed step is reported and the test body still runs.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"structure", "--niveaux", "4", "--repliq", "0,1,2"},
             {"requetes", "--moyenne", "12"},
             {"parametres", "--seuil", "5", "--ecriture", "tous"},
             {"campagne", "strategies", "--dossier", "1", "--max", "12", "--seuil-cousins", "4"}}) {
      CliResult r = run(words);
      EXPECT_EQ(r.exit_code, 0) << words[0] << ": " << r.err;
    }
  }
  // Takes the words by value and puts the global options before the command. It changes no member,
  // so several threads can call it at once.
  CliResult run(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--home", home_.path().string(), "--seed", "11"});
    return run_cli(words);
  }
  fs::path folder() const { return home_.path() / "sauv" / "result" / "rowa" / "1"; }

  TempHome home_;
};

TEST_F(StatsReaders, EightAtOnceGiveOneOutputAndWriteNothing) {
  // Taken before the first reader, so the comparison at the end covers the runner's reads and the
  // desktop exports together.
  const auto before = dump_store(home_.path());
  for (const char* selection : {"", "--potentiels", "--nouveaux"}) {
    std::vector<std::string> words = {"stats", "scenarios"};
    // The empty selection stands for the plain command: it is left out, as an empty string would
    // otherwise reach the runner as an argument of its own.
    if (*selection) words.push_back(selection);
    const CliResult alone = run(words);
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    // Requires a row for scenario 3, so that the comparisons below are not between outputs that
    // lack the campaign's scenarios.
    ASSERT_TRUE(std::regex_search(alone.out, std::regex("\n +3  "))) << "scenarios 0 to 3: " << alone.out;
    std::vector<std::future<CliResult>> runs;
    // std::launch::async gives each run its own thread; the default policy may put a run off until
    // get(), one after the other. The lambda holds words by reference, which is sound because the
    // futures are all waited for within this iteration.
    for (int i = 0; i < 8; ++i) runs.push_back(std::async(std::launch::async, [&] { return run(words); }));
    for (auto& f : runs) {
      CliResult r = f.get();
      EXPECT_EQ(r.exit_code, 0) << selection << ": " << r.err;
      EXPECT_EQ(r.out, alone.out) << selection;
    }
  }
  // Exports of the same chart, side by side.
  ASSERT_TRUE(fs::exists(desktop_program()));
  std::vector<std::future<CliResult>> exports;
  // i is captured by value, since the loop changes it while the threads start. Each export writes
  // its own file, so only the home is shared.
  for (int i = 0; i < 8; ++i)
    exports.push_back(std::async(std::launch::async, [&, i] {
      // The offscreen platform lets Qt draw the chart without a display.
      return run_program(desktop_program(),
                         {"--home", home_.path().string(), "--exporter", "scenarios",
                          (home_.path() / ("scenarios_" + std::to_string(i) + ".png")).string()},
                         {"QT_QPA_PLATFORM=offscreen"});
    }));
  for (auto& f : exports) {
    CliResult r = f.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  const std::string first = read_text(home_.path() / "scenarios_0.png");
  // Eight empty images would also be equal to one another.
  EXPECT_FALSE(first.empty());
  for (int i = 1; i < 8; ++i)
    EXPECT_EQ(read_text(home_.path() / ("scenarios_" + std::to_string(i) + ".png")), first) << "export " << i;
  EXPECT_EQ(dump_store(home_.path()), before) << "the store is as it was";
}

TEST_F(StatsReaders, CsvDashWritesToStandardOutput) {
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {"stats", "scenarios"}, {"stats", "requetes"}, {"stats", "clients"}, {"stats", "historique"}}) {
    const fs::path file = home_.path() / (words[1] + ".csv");
    words.push_back("--csv");
    // Builds the file form on a copy, leaving words ending in `--csv` so that "-" can be added
    // next: the two runs differ only in their last word.
    CliResult to_file = run([&] {
      auto w = words;
      w.push_back(file.string());
      return w;
    }());
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_TRUE(to_file.out.empty()) << to_file.out;
    words.push_back("-");
    CliResult to_out = run(words);
    ASSERT_EQ(to_out.exit_code, 0) << to_out.err;
    EXPECT_EQ(to_out.out, read_text(file)) << words[1];
    EXPECT_FALSE(fs::exists(home_.path() / "-")) << words[1];
  }
}

// Only the last folder of the path is missing, so a reader that made its home on opening would
// succeed and be caught. The list includes `structure --exporter`, the reading form of a command
// that otherwise makes a tree.
TEST(StatsReadersHome, AReaderOnAHomeThatDoesNotExistCreatesNothing) {
  TempHome parent;
  const fs::path home = parent.path() / "absent";
  const std::vector<std::vector<std::string>> readers = {{"stats", "requetes"},
                                                         {"stats", "scenarios"},
                                                         {"comptes"},
                                                         {"chemins"},
                                                         {"structure", "--exporter", "t.csv"}};
  for (auto words : readers) {
    words.insert(words.begin(), {"--home", home.string()});
    CliResult r = run_cli(words);
    // With `--home` and its path put in front, words[2] is the command itself.
    EXPECT_EQ(r.exit_code, 1) << words[2];
    EXPECT_NE(r.err.find("n'existe pas : une commande qui ne fait que lire ne crée rien"), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(home)) << words[2] << " made the home";
  }
  ASSERT_TRUE(fs::exists(desktop_program()));
  CliResult r =
      run_program(desktop_program(),
                  {"--home", home.string(), "--exporter", "scenarios", (parent.path() / "s.png").string()},
                  {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(home)) << "the export made the home";
  // The image's folder does exist, so a missing folder is not what keeps the file from being
  // written.
  EXPECT_FALSE(fs::exists(parent.path() / "s.png"));
}

// The figures without rival files are the reference. The rivals are then added with altered
// figures, and the output must stay the same while the warning names each of them.
TEST_F(StatsReaders, OfSeveralFilesForOneScenarioTheCampaignsOwnIsRead) {
  const CliResult alone = run({"stats", "scenarios", "--csv", "-"});
  // "01" and "001" are other spellings of 1, and "interrog_2.DB" differs from the campaign's file
  // only by case. That last copy needs a file system that tells case apart: elsewhere the target
  // would already exist and copy_file would throw.
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  // Other files claiming scenarios 1 and 2, with other figures.
  for (const char* name : {"interrog_01.db", "interrog_001.db", "interrog_2.DB"}) {
    const std::string source = std::string(name) == "interrog_2.DB" ? "interrog_2.db" : "interrog_1.db";
    fs::copy_file(folder() / source, folder() / name);
    auto db = Database::open(folder() / name, OpenMode::Plain);
    // Only the copy is changed. 999 is a mark that would show up in the output, or shift its
    // figures, if a rival were read.
    db->exec("update interrog set Repcas = 999");
  }
  const CliResult r = run({"stats", "scenarios", "--csv", "-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, alone.out) << "the figures are those of the campaign's own files";
  EXPECT_EQ(r.out.find("999"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("attention : plusieurs fichiers pour un même scénario"), std::string::npos) << r.err;
  for (const char* name : {"interrog_01.db", "interrog_001.db", "interrog_2.DB"})
    EXPECT_NE(r.err.find(name), std::string::npos) << name << " is not named: " << r.err;
  // The campaign's own file must not be listed among the others. The search cannot hit the rivals
  // by accident, since "interrog_01.db" does not contain "interrog_1.db".
  EXPECT_EQ(r.err.find("interrog_1.db"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace taviron::test

namespace taviron::test {
namespace {

// The column of `name` in a CSV's header.
std::size_t column_of(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  for (std::size_t i = 0; i < rows.at(0).size(); ++i)
    if (rows[0][i] == name) return i;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// Runs cascade alone, so that in the same rows Repcas must be filled and Repcli empty, then
// applies the parameters again and expects Repcas to be empty as well.
TEST(StatsNeverRun, AStrategyNotRunSinceAppliquerIsEmptyNotZero) {
  TempHome home;
  auto run = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"--home", home.path().string(), "--seed", "5"});
    CliResult r = run_cli(words);
    // Four words are put in front, so words[4] is the command.
    EXPECT_EQ(r.exit_code, 0) << words[4] << ": " << r.err;
    return r;
  };
  run({"structure", "--niveaux", "4", "--repliq", "0,1,2"});
  run({"requetes", "--moyenne", "12"});
  // Has to come before the simulation, because `parametres` clears the times already computed, as
  // the second half of the test shows.
  run({"parametres", "--seuil", "5"});
  run({"simuler", "cascade"});
  const struct {
    std::vector<std::string> words;
    std::size_t rows;  // at least
  } cases[] = {{{"stats", "requetes", "--csv", "-"}, 100},
               {{"stats", "clients", "--csv", "-"}, 10},
               {{"stats", "historique", "--csv", "-"}, 100}};
  for (const auto& c : cases) {
    std::istringstream in(run(c.words).out);
    const auto rows = read_csv(in);
    // The header counts as a row: more than 100 rows means at least 100 requests.
    ASSERT_GT(rows.size(), c.rows) << c.words[1];
    const std::size_t ran = column_of(rows, "Repcas"), not_run = column_of(rows, "Repcli");
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_FALSE(rows[r][ran].empty()) << c.words[1] << " row " << r;
      EXPECT_EQ(rows[r][not_run], "") << c.words[1] << " row " << r << ": the best client never ran";
    }
  }
  // "Appliquer" again: the cascade's times are gone too, not turned into zeros.
  run({"parametres", "--seuil", "5"});
  std::istringstream in(run({"stats", "requetes", "--csv", "-"}).out);
  const auto rows = read_csv(in);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r][column_of(rows, "Repcas")], "") << r;
  // The plain table must not print an absent time as zero either.
  EXPECT_EQ(run({"stats", "requetes"}).out.find("0.000"), std::string::npos);
}

}  // namespace
}  // namespace taviron::test
