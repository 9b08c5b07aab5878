// What `cmake --install` puts under a prefix: the two programs in bin/ (and
// not the build tree's mark, so they use the user's data folder), the
// desktop entry in French with its icon, the compressed manual pages and the
// documentation.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_program;
using test::TempHome;

// Installs the existing build tree into an empty temporary prefix, then compares both ways: each
// listed file must be there, and each regular file found must be listed. The installed runner is
// then started from that prefix to see which home it picks.
TEST(InstallRules, TheInstalledTreeHoldsTheProgramsAndTheirFiles) {
  TempHome prefix;
  auto r = run_program(TAVIRON_CMAKE_COMMAND,
                       {"--install", TAVIRON_BUILD_DIR, "--prefix", prefix.path().string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The desktop program is optional in a build. Its presence in the build tree decides both the
  // files expected below and whether the desktop entry is read at the end.
  const bool desktop = fs::exists(TAVIRON_GUI_PATH);
  std::vector<std::string> expected = {"bin/taviron-cli",
                                       "share/man/man1/taviron-cli.1.gz",
                                       "share/doc/taviron/README.md",
                                       "share/doc/taviron/modeles.md",
                                       "share/doc/taviron/copyright",
                                       "share/doc/taviron/changelog.gz"};
  if (desktop)
    expected.insert(expected.end(),
                    {"bin/taviron", "share/man/man1/taviron.1.gz", "share/applications/taviron.desktop",
                     "share/icons/hicolor/scalable/apps/taviron.svg"});
  for (const auto& file : expected)
    EXPECT_TRUE(fs::is_regular_file(prefix.path() / file)) << file << " missing";
  // The reverse check: paths are cut to the form "bin/taviron-cli" before the search, so a file
  // added to the install rules fails here until it joins the list.
  for (const auto& entry : fs::recursive_directory_iterator(prefix.path())) {
    const std::string relative = fs::relative(entry.path(), prefix.path()).string();
    if (!entry.is_regular_file()) continue;
    EXPECT_NE(std::find(expected.begin(), expected.end(), relative), expected.end())
        << relative << " installed but not expected";
  }

  TempHome user;
  r = run_program(prefix.path() / "bin" / "taviron-cli", {"--help"},
                  {"HOME=" + user.path().string(), "XDG_DATA_HOME", "TAVIRON_HOME"});
  EXPECT_NE(r.out.find("Dossier du programme : " + (user.path() / ".local/share/taviron").string()),
            std::string::npos)
      << r.out;

  if (!desktop) return;
  const std::string entry = read_text(prefix.path() / "share/applications/taviron.desktop");
  // The leading newline ties a key to the start of its line, so "TryExec=taviron" would not pass
  // for "Exec=taviron". Comment has no closing newline because only its beginning is fixed.
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=taviron\n",
                           "\nIcon=taviron\n", "\nCategories=Education;Science;\n", "\nComment=Simuler "})
    EXPECT_NE(entry.find(line), std::string::npos) << "desktop entry without " << line;
  EXPECT_NE(read_text(prefix.path() / "share/icons/hicolor/scalable/apps/taviron.svg").find("<svg"),
            std::string::npos);
  // The validator runs only where the shell finds it; elsewhere this check is passed over without
  // failing.
  if (run_program("/bin/sh", {"-c", "command -v desktop-file-validate"}).exit_code == 0) {
    r = run_program("desktop-file-validate",
                    {(prefix.path() / "share/applications/taviron.desktop").string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }
}

}  // namespace
}  // namespace taviron
