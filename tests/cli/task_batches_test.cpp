// Sweep executors together: two batches of the same taches.txt started at
// once run every line twice, side by side, and still give the result files
// of one uninterrupted sweep, each run made once and the second executor
// saying that it waited or found the run done; a run folder that is a link
// is refused and nothing is removed through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_cli;
using test::TempHome;

// 8 runs on 4-level trees with a small workload.
constexpr const char* kPlan = R"({
  "structure": {"niveaux": [4], "repliq": ["0,1,2"]},
  "requetes": {"moyenne": [6]},
  "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]},
  "simuler": ["cascade", "commun"],
  "graines": [31, 32]
})";

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TaskBatches, TwoOverlappingBatchesGiveTheUninterruptedFiles) {
  TempHome scratch;
  const fs::path plan = scratch.path() / "plan.json";
  std::ofstream(plan) << kPlan;
  const fs::path whole = scratch.path() / "whole";
  auto r = run_cli({"balayage", plan.string(), "--sortie", whole.string(), "--jobs", "4"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const fs::path batched = scratch.path() / "batched";
  ASSERT_EQ(run_cli({"balayage", plan.string(), "--sortie", batched.string(), "--taches"}).exit_code, 0);
  // Both batches run every line, in the same order, started together: each
  // line runs twice at once.
  const std::string batch = "while IFS= read -r ligne; do eval \"$ligne\" || echo \"ECHEC $ligne\"; done < " +
                            quoted((batched / "taches.txt").string());
  const std::string command = "cd " + quoted(scratch.path().string()) + " && (sh -c " + quoted(batch) +
                              " >a.txt 2>&1 & sh -c " + quoted(batch) + " >b.txt 2>&1; wait)";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string a = read_text(scratch.path() / "a.txt");
  const std::string b = read_text(scratch.path() / "b.txt");
  EXPECT_EQ(count_of(a + b, "ECHEC"), 0u) << a << b;
  // Each of the 8 runs was made once, and the other executor skipped it.
  EXPECT_EQ(count_of(a + b, "faite : ") - count_of(a + b, "déjà faite : "), 8u) << a << b;
  EXPECT_EQ(count_of(a + b, "déjà faite : "), 8u) << a << b;

  ASSERT_EQ(run_cli({"balayage", "--fusion", batched.string()}).exit_code, 0);
  for (const char* file : {"resultats.csv", "resume.csv"})
    EXPECT_EQ(read_text(batched / file), read_text(whole / file)) << file;
}

TEST(TaskBatches, ARunFolderThatIsALinkIsRefusedAndNothingIsRemovedThroughIt) {
  TempHome scratch;
  const fs::path plan = scratch.path() / "plan.json";
  std::ofstream(plan) << kPlan;
  const fs::path dir = scratch.path() / "sortie";
  ASSERT_EQ(run_cli({"balayage", plan.string(), "--sortie", dir.string(), "--taches"}).exit_code, 0);
  std::ifstream tasks(dir / "taches.txt");
  std::string line;
  ASSERT_TRUE(std::getline(tasks, line));
  // The line's run folder: the word after --executer.
  const auto at = line.find("--executer ") + std::string("--executer ").size();
  const fs::path run = line.substr(at, line.find(' ', at) - at);

  struct Case {
    const char* name;
    fs::path link;  // made a link to `kept`
  };
  const Case cases[] = {{"the run folder", run}, {"its program folder", run / "home"}};
  for (const auto& c : cases) {
    const fs::path kept = scratch.path() / (std::string("kept-") + c.link.filename().string());
    fs::create_directories(kept / "home" / "data");
    std::ofstream(kept / "home" / "data" / "precieux.txt") << "à garder";
    std::ofstream(kept / "precieux.txt") << "à garder";
    fs::remove_all(run);
    fs::create_directories(c.link.parent_path());
    fs::create_directory_symlink(kept, c.link);
    const std::string command = "cd " + quoted(scratch.path().string()) + " && " + line + " >out.txt 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0) << c.name;
    const std::string out = read_text(scratch.path() / "out.txt");
    EXPECT_NE(out.find("est un lien symbolique : refusé"), std::string::npos) << c.name << "\n" << out;
    EXPECT_TRUE(fs::exists(kept / "home" / "data" / "precieux.txt")) << c.name;
    EXPECT_TRUE(fs::exists(kept / "precieux.txt")) << c.name;
    EXPECT_FALSE(fs::exists(kept / "experience.json")) << c.name;
    EXPECT_FALSE(fs::exists(kept / "home" / "experience.json")) << c.name;
    fs::remove(c.link);
  }
}

// A task line is a runner command too: one whose steps would start a
// replay or another executor, or name another home, is refused before its
// folder is even made.
TEST(TaskBatches, AnExecutorLineRunsOnlyWhatARunMayRun) {
  TempHome scratch;
  const fs::path run = scratch.path() / "runs" / "r1";
  const std::pair<const char*, const char*> cases[] = {
      {"rejouer .", "« rejouer » ne se rejoue pas"},
      {"balayage --executer x --graine 1 --etape simuler", "« balayage » ne se rejoue pas"},
      {"--home /tmp structure --niveaux 3", "--home est fixé"},
      {"stats requetes --csv /tmp/sortie.csv", "--csv /tmp/sortie.csv sort"},
  };
  for (const auto& [step, message] : cases) {
    auto r = run_cli({"balayage", "--executer", run.string(), "--graine", "1", "--etape",
                      "structure --niveaux 3", "--etape", step});
    EXPECT_EQ(r.exit_code, 1) << step << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << step << "\n" << r.err;
    EXPECT_FALSE(fs::exists(run)) << step << ": the run folder was made";
  }
}

}  // namespace
}  // namespace taviron
