// The home of the programs as a user meets it: an installed copy (not beside
// the build tree's mark) works in $XDG_DATA_HOME/taviron or
// ~/.local/share/taviron, created on first use; TAVIRON_HOME and --home
// override it; both programs name the same folder, and --help says which.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::run_program;
using test::TempHome;

// The programs copied into DIR/bin as an installation would put them.
struct Installed {
  // Must stay the first member: members are initialised in declaration order, and the two paths
  // below are built from it.
  TempHome root;
  fs::path cli = root.path() / "bin" / "taviron-cli";
  fs::path gui = root.path() / "bin" / "taviron";
  Installed() {
    fs::create_directories(root.path() / "bin");
    fs::copy_file(TAVIRON_CLI_PATH, cli);
    // The path gui is set even when the desktop program was not built, so tests must ask whether
    // the file exists before running it.
    if (fs::exists(TAVIRON_GUI_PATH)) fs::copy_file(TAVIRON_GUI_PATH, gui);
  }
};

// Cuts the line from its label up to the newline, or to the end of the text if there is none.
// Without the label it returns the whole help in brackets, so a failed comparison shows what was
// printed.
std::string home_line(const std::string& help) {
  const auto at = help.find("Dossier du programme : ");
  return at == std::string::npos ? "(no home line in: " + help + ")"
                                 : help.substr(at, help.find('\n', at) - at);
}

const std::vector<std::string> kStructure = {"structure", "--niveaux", "3", "--repliq", "0,1"};

// Each case adds a stronger setting while the weaker ones stay in place: XDG_DATA_HOME wins over
// HOME, TAVIRON_HOME over both, and --home over TAVIRON_HOME. Help is asked first, then a real
// command is run in the same environment.
TEST(ProgramHomeCli, AnInstalledRunnerWorksInTheUsersDataFolder) {
  Installed installed;
  const fs::path user = installed.root.path() / "ana";
  fs::create_directories(user);
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> options;
    fs::path expected;
  };
  const Case cases[] = {
      {"HOME alone",
       {"HOME=" + user.string(), "XDG_DATA_HOME", "TAVIRON_HOME"},
       {},
       user / ".local/share/taviron"},
      {"XDG_DATA_HOME",
       {"HOME=" + user.string(), "XDG_DATA_HOME=" + (user / "xdg").string(), "TAVIRON_HOME"},
       {},
       user / "xdg" / "taviron"},
      {"TAVIRON_HOME",
       {"HOME=" + user.string(), "XDG_DATA_HOME=" + (user / "xdg").string(),
        "TAVIRON_HOME=" + (user / "essai").string()},
       {},
       user / "essai"},
      {"--home over TAVIRON_HOME",
       {"HOME=" + user.string(), "TAVIRON_HOME=" + (user / "essai").string()},
       {"--home", (user / "option").string()},
       user / "option"},
  };
  for (const Case& c : cases) {
    // --help names the folder and creates nothing.
    std::vector<std::string> help = c.options;
    help.push_back("--help");
    auto r = run_program(installed.cli, help, c.environment);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    // The " (" after the path marks where it ends, so a longer folder name that merely begins the
    // same way does not match.
    EXPECT_NE(home_line(r.out).find(c.expected.string() + " ("), std::string::npos)
        << c.name << ": " << home_line(r.out);
    // Only meaningful before the first real command, which creates this folder; the two runs
    // cannot be swapped.
    EXPECT_FALSE(fs::exists(c.expected)) << c.name << ": --help created " << c.expected;
    if (fs::exists(installed.gui)) {
      // The lambda adds the offscreen platform to a copy, leaving the case's environment unchanged
      // for the runner's next call.
      auto g = run_program(installed.gui, help, [&] {
        auto e = c.environment;
        e.push_back("QT_QPA_PLATFORM=offscreen");
        return e;
      }());
      EXPECT_EQ(g.exit_code, 0) << c.name << ": " << g.err;
      EXPECT_EQ(home_line(g.out), home_line(r.out)) << c.name << ": the desktop names another folder";
    }
    // The first command creates it, with its store.
    std::vector<std::string> words = c.options;
    // The options go before the command word, as --home is an option of the program and not of
    // structure.
    words.insert(words.end(), kStructure.begin(), kStructure.end());
    r = run_program(installed.cli, words, c.environment);
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::exists(c.expected / "data" / "simul.db")) << c.name;
    EXPECT_FALSE(fs::exists(installed.root.path() / "bin" / "data"))
        << c.name << ": wrote beside the executable";
    // Removes this case's home so that its store is not there for the cases that follow.
    fs::remove_all(c.expected);
  }
}

// With all three variables removed and no --home there is nowhere to work. The runner must stop
// with 1 and must not fall back to a data folder beside the executable.
TEST(ProgramHomeCli, WithoutAnyFolderTheRunnerRefusesAndWritesNothing) {
  Installed installed;
  auto r = run_program(installed.cli, kStructure, {"HOME", "XDG_DATA_HOME", "TAVIRON_HOME"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Aucun dossier du programme"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(installed.root.path() / "bin" / "data"));
  // --help still answers, and says there is none.
  r = run_program(installed.cli, {"--help"}, {"HOME", "XDG_DATA_HOME", "TAVIRON_HOME"});
  // Help needs no home, so it succeeds where the command above was refused.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(home_line(r.out).find("aucun"), std::string::npos) << home_line(r.out);
}

// Runs the runner in place instead of a copy. HOME points to a temporary folder, so falling back
// to the user's data folder would print a different path from the executable's own directory.
TEST(ProgramHomeCli, FromTheBuildTreeTheRunnerKeepsItsOwnFolder) {
  TempHome user;
  auto r = run_program(TAVIRON_CLI_PATH, {"--help"},
                       {"HOME=" + user.path().string(), "XDG_DATA_HOME", "TAVIRON_HOME"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      home_line(r.out).find(fs::path(TAVIRON_CLI_PATH).parent_path().lexically_normal().string() + " ("),
      std::string::npos)
      << home_line(r.out);
}

}  // namespace
}  // namespace taviron
