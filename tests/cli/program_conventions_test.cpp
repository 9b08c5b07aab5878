// What the two programs promise a shell: results on standard output,
// messages on standard error, exit codes 0 (done), 1 (refused or failed) and
// 2 (wrong use of the command line); an offscreen export of the desktop
// program prints nothing at all, even without XDG_RUNTIME_DIR.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::run_cli;
using test::run_program;
using test::TempHome;

// Runs a table of command lines through the runner and checks exit code and both streams for each.
// A missing command is wrong use and gives 2, while an unknown command, an unknown option of a
// command or a refused value gives 1.
TEST(ProgramConventions, TheRunnersExitCodesAndStreams) {
  TempHome home;
  const std::string h = home.path().string();
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int exit_code;
    bool output;  // something on standard output
  };
  const Case cases[] = {
      {"a command that runs",
       {"--home", h, "--seed", "3", "structure", "--niveaux", "3", "--repliq", "0,1"},
       0,
       true},
      {"--version", {"--version"}, 0, true},
      {"--help", {"--help"}, 0, true},
      {"no command", {"--home", h}, 2, false},
      {"unknown command", {"--home", h, "envoler"}, 1, false},
      {"refused option value", {"--home", h, "structure", "--niveaux", "12"}, 1, false},
      {"unknown option", {"--home", h, "structure", "--vite"}, 1, false},
  };
  for (const Case& c : cases) {
    auto r = run_cli(c.words);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ(!r.out.empty(), c.output) << c.name << ": standard output was «" << r.out << "»";
    // Ties the two together in both directions: success must leave standard error empty, and any
    // other code must come with a message.
    EXPECT_EQ(r.err.empty(), c.exit_code == 0) << c.name << ": standard error was «" << r.err << "»";
  }
}

// Fills a home through the runner, then has the desktop program export two charts in three
// formats, six files in all, each with silent streams and a file that is not empty. Two refused
// command lines follow, to show that the silence does not extend to errors.
TEST(ProgramConventions, AnOffscreenExportPrintsNothing) {
  if (!fs::exists(TAVIRON_GUI_PATH)) GTEST_SKIP() << "the desktop program is not built";
  TempHome home;
  const std::string h = home.path().string();
  // These run in order on one home: the tree, its requests, the parameters, then two simulations.
  // The exports below read what they leave, so a failure here stops the test.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--seed", "5", "structure", "--niveaux", "4", "--repliq", "0,1,1"},
        {"--seed", "5", "requetes", "--moyenne", "12"},
        {"parametres", "--seuil", "2"},
        {"simuler", "cascade"},
        {"simuler", "client"}}) {
    std::vector<std::string> args = {"--home", h};
    args.insert(args.end(), words.begin(), words.end());
    auto r = run_cli(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // An entry with "=" sets a variable; a bare name removes it from the program's environment.
  const std::vector<std::string> quiet = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR"};
  for (const char* kind : {"clients", "historique"}) {
    for (const char* suffix : {".png", ".svg", ".pdf"}) {
      const fs::path file = home.path() / (std::string(kind) + suffix);
      auto r = run_program(TAVIRON_GUI_PATH, {"--home", h, "--exporter", kind, file.string()}, quiet);
      EXPECT_EQ(r.exit_code, 0) << kind << suffix << ": " << r.err;
      // A warning from Qt or its platform plugin counts as a failure too, even when the export
      // itself succeeds.
      EXPECT_EQ(r.err, "") << kind << suffix;
      EXPECT_EQ(r.out, "") << kind << suffix;
      EXPECT_GT(fs::file_size(file), 0u) << kind << suffix;
    }
  }
  // A refused export says why on standard error, with 1; a wrong command
  // line with 2.
  auto r = run_program(TAVIRON_GUI_PATH,
                       {"--home", h, "--exporter", "clients", (home.path() / "c.bmp").string()}, quiet);
  // The .bmp suffix is not among the accepted ones, and the message has to list those that are.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(".png, .svg ou .pdf"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  r = run_program(TAVIRON_GUI_PATH, {"--home", h, "--vite"}, quiet);
  // The desktop program gives 2 for an unknown option, where the runner gives 1 for an unknown
  // option after a command.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("Option inconnue : --vite"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Removes the variables that could lead to a display or choose a Qt platform, then checks which
// uses still work. Version, help and export must succeed without them; only opening the window may
// fail for lack of a screen, and a wrong option is reported before that is looked at.
TEST(ProgramConventions, WithoutADisplayTheDesktopProgramAnswersOrSaysWhy) {
  if (!fs::exists(TAVIRON_GUI_PATH)) GTEST_SKIP() << "the desktop program is not built";
  TempHome home;
  const std::string h = home.path().string();
  auto r = run_cli({"--home", h, "--seed", "2", "structure", "--niveaux", "3", "--repliq", "0,1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> no_display = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                               "XDG_RUNTIME_DIR"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    const char* out;  // how standard output starts ("" nothing)
    const char* err;  // what standard error holds ("" nothing)
  };
  // Named outside the table because the export case writes it and the check after the loop reads
  // its size.
  const fs::path picture = home.path() / "clients.png";
  const Case cases[] = {
      {"--version", {"--version"}, 0, "taviron ", ""},
      {"--help", {"--help"}, 0, "Usage : taviron ", ""},
      {"an export draws off screen by itself",
       {"--home", h, "--exporter", "clients", picture.string()},
       0,
       "",
       ""},
      {"the window needs a display", {"--home", h}, 1, "", "Aucun écran : ni DISPLAY ni WAYLAND_DISPLAY"},
      {"a wrong command line is refused first", {"--vite"}, 2, "", "Option inconnue : --vite"},
  };
  for (const Case& c : cases) {
    r = run_program(TAVIRON_GUI_PATH, c.args, no_display);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    // An empty expectation means the stream must be empty, not that it goes unchecked. Otherwise
    // standard output must start with the text, while standard error may hold it anywhere.
    if (*c.out == '\0')
      EXPECT_EQ(r.out, "") << c.name;
    else
      EXPECT_EQ(r.out.find(c.out), std::size_t{0}) << c.name << ": standard output was «" << r.out << "»";
    if (*c.err == '\0')
      EXPECT_EQ(r.err, "") << c.name;
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": standard error was «" << r.err << "»";
  }
  EXPECT_GT(fs::file_size(picture), 0u);
}

}  // namespace
}  // namespace taviron
