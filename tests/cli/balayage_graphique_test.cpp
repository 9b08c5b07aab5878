// `balayage --graphique`: the sweep ends with DIR/resume.png drawn by the
// desktop program beside the runner, off screen; a runner without that
// program beside it refuses before running anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_cli;
using test::TempHome;

// Two thresholds by two seeds give four runs, each pricing both strategies, which keeps the real
// sweep short.
constexpr const char* kPlan = R"({
  "structure": {"niveaux": [3], "repliq": ["0,1"]},
  "requetes": {"moyenne": [8]},
  "parametres": {"seuil": [3, 4]},
  "simuler": ["cascade", "ancetre"],
  "graines": [1, 2]
})";

// The width and height of a PNG, from its header.
std::pair<int, int> png_size(const fs::path& file) {
  const std::string bytes = read_text(file);
  // The signature and the start of the first chunk fill 24 bytes, the last eight being width and
  // height. The text "PNG" starts at index 1, after a non-text byte. A short or foreign file
  // yields {0, 0}, which fails the size check without reading past the end.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    int v = 0;
    // Big-endian: 00 00 05 00 gives 5 * 256 = 1280. The cast matters where char is signed: 720 is
    // 02 D0, and D0 read as -48 would give 464.
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

fs::path desktop_program() {
  // Drops the file name, then its directory: x/cli/runner leads to x/gui/taviron.
  return fs::path(TAVIRON_CLI_PATH).parent_path().parent_path() / "gui" / "taviron";
}

TEST(BalayageGraphique, TheSweepEndsWithItsChart) {
  if (!fs::exists(desktop_program())) GTEST_SKIP() << "the desktop program is not built";
  TempHome scratch;
  // The temporary stream closes at the end of this statement, so the plan is on disk before the
  // runner reads it.
  std::ofstream(scratch.path() / "plan.json") << kPlan;
  const fs::path dir = scratch.path() / "sweep";
  auto r = run_cli({"balayage", (scratch.path() / "plan.json").string(), "--sortie", dir.string(), "--jobs",
                    "2", "--graphique"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("graphique : " + (fs::canonical(dir) / "resume.png").string()), std::string::npos)
      << r.out;
  EXPECT_EQ(png_size(dir / "resume.png"), std::make_pair(1280, 720));
  // Drawn again from the merged files alone.
  fs::remove(dir / "resume.png");
  // With the first image removed, the size check below can pass only on a newly drawn one.
  r = run_cli({"balayage", "--fusion", dir.string(), "--graphique"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(png_size(dir / "resume.png"), std::make_pair(1280, 720));
  // Nothing to draw with --taches: refused, no task written.
  const fs::path tasks = scratch.path() / "taches";
  r = run_cli({"balayage", (scratch.path() / "plan.json").string(), "--sortie", tasks.string(), "--taches",
               "--graphique"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("--graphique ne va pas avec --taches"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(tasks));
}

TEST(BalayageGraphique, WithoutTheDesktopProgramNothingRuns) {
  TempHome scratch;
  const fs::path alone = scratch.path() / "bin" / "taviron-cli";
  fs::create_directories(alone.parent_path());
  // The copy stands in a bin directory with no gui directory next to it, so the lookup fails even
  // when the desktop program is built.
  fs::copy_file(TAVIRON_CLI_PATH, alone);
  std::ofstream(scratch.path() / "plan.json") << kPlan;
  const fs::path dir = scratch.path() / "sweep";
  const std::string command = "'" + alone.string() + "' balayage '" +
                              (scratch.path() / "plan.json").string() + "' --sortie '" + dir.string() +
                              "' --graphique >'" + (scratch.path() / "out.txt").string() + "' 2>'" +
                              (scratch.path() / "err.txt").string() + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, whose exit code means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  const std::string err = read_text(scratch.path() / "err.txt");
  // A shell that could not start the copy would also exit non-zero; this message shows that the
  // runner itself refused.
  EXPECT_NE(err.find("le programme taviron, qui dessine le graphique, est introuvable"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(read_text(scratch.path() / "out.txt"), "");
}

}  // namespace
}  // namespace taviron
