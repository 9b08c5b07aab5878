// The home a program works on: --home, then TAVIRON_HOME, then the
// executable's folder in its build tree, then the user's data folder by the
// XDG rules; refused in French when nothing names one.
#include "store/program_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "store/errors.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Each HomeCase describes one starting situation, and the parameterized test turns it into a call
// to program_home() with an option, an executable folder and a lookup function standing for the
// environment. Passing the lookup in keeps the cases independent of the variables set on the
// machine running them. A case expects either a folder with its source or a refusal by UserError.
// Two plain tests add relative folders and the help line.
struct HomeCase {
  const char* name;
  std::optional<std::string> option;
  std::map<std::string, std::string> environment;
  bool build_tree;       // the mark is beside the executable
  std::string expected;  // "" when refused; "EXE" for the executable's folder
  HomeSource source = HomeSource::Option;
};

// GoogleTest finds this overload through the namespace of HomeCase, so it has to stay beside the
// type. Without it, a failing case would be shown as raw bytes instead of by its name.
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class ProgramHomeCases : public ::testing::TestWithParam<HomeCase> {};

TEST_P(ProgramHomeCases, NamesTheFolderInForce) {
  const HomeCase& c = GetParam();
  test::TempHome scratch;
  const fs::path exe = scratch.path() / "bin";
  fs::create_directories(exe);
  if (c.build_tree) std::ofstream(exe / kBuildTreeMarker) << "x\n";
  // Like getenv, this gives null for an unset variable and a pointer to an empty text for one set
  // to nothing, a difference several cases rely on. The pointers stay valid because the map
  // belongs to the test's parameter.
  auto lookup = [&](const char* name) -> const char* {
    auto it = c.environment.find(name);
    return it == c.environment.end() ? nullptr : it->second.c_str();
  };
  // Refused cases end in this branch, since the call below would throw for them. Their source is
  // not looked at, which is why the table can leave it out.
  if (c.expected.empty()) {
    try {
      program_home(c.option, exe, lookup);
      FAIL() << c.name << ": a home was named";
    } catch (const UserError& e) {
      EXPECT_NE(std::string(e.what()).find("dossier"), std::string::npos) << c.name << ": " << e.what();
    }
    return;
  }
  const ProgramHome home = program_home(c.option, exe, lookup);
  // The executable's folder lies in a temporary directory known only at run time, so the table
  // writes "EXE" in its place.
  const fs::path expected = c.expected == "EXE" ? exe : fs::path(c.expected);
  EXPECT_EQ(home.folder, expected) << c.name;
  EXPECT_EQ(home.source, c.source) << c.name;
  EXPECT_TRUE(home.folder.is_absolute()) << c.name;
}

const std::map<std::string, std::string> kUser = {{"HOME", "/home/ana"}};

// The cases set neighbouring sources against each other, so that each rule of precedence has one
// that fails if the order changes. Bad values are not treated alike: an empty TAVIRON_HOME or a
// relative XDG_DATA_HOME falls through to the next source, but an empty --home is refused even
// though HOME could have served. The trailing slash in "/srv/essai/" is expected back, since paths
// with and without it compare as different.
INSTANTIATE_TEST_SUITE_P(
    Homes, ProgramHomeCases,
    ::testing::Values(
        HomeCase{"installed, HOME alone", std::nullopt, kUser, false, "/home/ana/.local/share/taviron",
                 HomeSource::UserData},
        HomeCase{"installed, XDG_DATA_HOME",
                 std::nullopt,
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/srv/donnees"}},
                 false,
                 "/srv/donnees/taviron",
                 HomeSource::UserData},
        HomeCase{"installed, empty XDG_DATA_HOME counts as unset",
                 std::nullopt,
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}},
                 false,
                 "/home/ana/.local/share/taviron",
                 HomeSource::UserData},
        HomeCase{"installed, relative XDG_DATA_HOME is ignored",
                 std::nullopt,
                 {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "donnees"}},
                 false,
                 "/home/ana/.local/share/taviron",
                 HomeSource::UserData},
        HomeCase{"installed, neither XDG_DATA_HOME nor HOME", std::nullopt, {}, false, ""},
        HomeCase{"installed, relative HOME names nothing", std::nullopt, {{"HOME", "ana"}}, false, ""},
        HomeCase{"build tree keeps the executable's folder", std::nullopt, kUser, true, "EXE",
                 HomeSource::BuildTree},
        HomeCase{"build tree without HOME", std::nullopt, {}, true, "EXE", HomeSource::BuildTree},
        HomeCase{"TAVIRON_HOME over the build tree",
                 std::nullopt,
                 {{"HOME", "/home/ana"}, {"TAVIRON_HOME", "/srv/essai"}},
                 true,
                 "/srv/essai",
                 HomeSource::Environment},
        HomeCase{"TAVIRON_HOME over XDG_DATA_HOME",
                 std::nullopt,
                 {{"XDG_DATA_HOME", "/srv/donnees"}, {"TAVIRON_HOME", "/srv/essai/"}},
                 false,
                 "/srv/essai/",
                 HomeSource::Environment},
        HomeCase{"empty TAVIRON_HOME counts as unset",
                 std::nullopt,
                 {{"HOME", "/home/ana"}, {"TAVIRON_HOME", ""}},
                 false,
                 "/home/ana/.local/share/taviron",
                 HomeSource::UserData},
        HomeCase{"--home over TAVIRON_HOME",
                 std::string("/srv/option"),
                 {{"TAVIRON_HOME", "/srv/essai"}},
                 true,
                 "/srv/option",
                 HomeSource::Option},
        HomeCase{"empty --home refused", std::string(""), kUser, false, ""}));

TEST(ProgramHome, RelativeFoldersAreTakenFromTheCurrentFolder) {
  test::TempHome scratch;
  auto lookup = [](const char* name) -> const char* {
    return std::string(name) == "TAVIRON_HOME" ? "essai/../essai2" : nullptr;
  };
  // The lookup offers TAVIRON_HOME in both calls, so this one also shows that a relative option
  // still wins over it.
  EXPECT_EQ(program_home(std::string("ici"), scratch.path(), lookup).folder, fs::current_path() / "ici");
  // Path comparison works element by element and does not resolve "..", so "essai/../essai2" has
  // to come back already reduced to "essai2". Neither folder is created by the test.
  EXPECT_EQ(program_home(std::nullopt, scratch.path(), lookup).folder, fs::current_path() / "essai2");
}

TEST(ProgramHome, TheHelpLineSaysTheFolderAndWhereItComesFrom) {
  // The whole sentence is fixed for the environment source, while for the user's data folder only
  // the presence of the path is required.
  EXPECT_EQ(home_in_force({"/srv/essai", HomeSource::Environment}),
            "Dossier du programme : /srv/essai (donné par TAVIRON_HOME)");
  EXPECT_NE(home_in_force({"/h/.local/share/taviron", HomeSource::UserData}).find("/h/.local/share/taviron"),
            std::string::npos);
}

}  // namespace
}  // namespace taviron
