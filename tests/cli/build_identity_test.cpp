// Which build a program is: --version on both programs prints the version and
// the commit; the commit comes from git at build time ("inconnu" outside a
// git tree of the project's own, the builder's -DTAVIRON_COMMIT when given,
// "-modifie" when tracked files changed), and the header is rewritten only
// when its text changes.
#include <gtest/gtest.h>

#include <fstream>

#include "store/build_info.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_program;
using test::TempHome;

TEST(BuildIdentity, BothProgramsPrintTheirVersionAndCommit) {
  const std::string commit(build_commit());
  ASSERT_FALSE(commit.empty());
  auto r = run_program(TAVIRON_CLI_PATH, {"--version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "taviron-cli " TAVIRON_PROJECT_VERSION " (commit " + commit + ")\n");
  EXPECT_EQ(r.err, "");
  if (!fs::exists(TAVIRON_GUI_PATH)) GTEST_SKIP() << "the desktop program is not built";
  r = run_program(TAVIRON_GUI_PATH, {"--version"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "taviron " TAVIRON_PROJECT_VERSION " (commit " + commit + ")\n");
  EXPECT_EQ(r.err, "");
}

// Runs the build's commit script on `source` and returns the header it wrote.
struct Script {
  fs::path header;
  test::CliResult run(const fs::path& source, const std::string& commit = "") const {
    return run_program(TAVIRON_CMAKE_COMMAND,
                       {"-DSOURCE_DIR=" + source.string(), "-DOUTPUT=" + header.string(), "-DVERSION=9.8",
                        "-DCOMMIT=" + commit, "-P", TAVIRON_SOURCE_DIR "/cmake/build_commit.cmake"});
  }
  std::string commit_line() const {
    const std::string text = read_text(header);
    const auto at = text.find("#define TAVIRON_BUILD_COMMIT ");
    if (at == std::string::npos) return "(no commit line in: " + text + ")";
    return text.substr(at, text.find('\n', at) - at);
  }
};

std::string git(const fs::path& repo, const std::string& words) {
  auto r = run_program("/bin/sh", {"-c", "git -C '" + repo.string() + "' " + words + " 2>&1"},
                       {"GIT_AUTHOR_NAME=t", "GIT_AUTHOR_EMAIL=t@t", "GIT_COMMITTER_NAME=t",
                        "GIT_COMMITTER_EMAIL=t@t", "GIT_DIR", "GIT_WORK_TREE"});
  EXPECT_EQ(r.exit_code, 0) << "git " << words << ": " << r.out;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(BuildIdentity, TheCommitComesFromTheSourcesOwnGitTree) {
  if (run_program("/bin/sh", {"-c", "command -v git"}).exit_code != 0) GTEST_SKIP() << "git is missing";
  TempHome scratch;
  const Script script{scratch.path() / "build_commit.h"};
  const fs::path source = scratch.path() / "source";
  fs::create_directories(source);

  // Outside a git tree.
  auto r = script.run(source);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"inconnu\"");
  EXPECT_NE(read_text(script.header).find("#define TAVIRON_BUILD_VERSION \"9.8\""), std::string::npos);

  // A source tree unpacked inside another repository is still outside its own.
  git(scratch.path(), "init -q");
  r = script.run(source);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"inconnu\"");

  git(source, "init -q");
  std::ofstream(source / "a.txt") << "un\n";
  git(source, "add a.txt");
  git(source, "commit -q -m un");
  const std::string head = git(source, "rev-parse --short=12 HEAD");
  r = script.run(source);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"" + head + "\"");

  // The same commit again: the header is left as it is, so nothing recompiles.
  const auto written = fs::last_write_time(script.header);
  fs::last_write_time(script.header, written - std::chrono::hours(1));
  r = script.run(source);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(fs::last_write_time(script.header), written - std::chrono::hours(1));

  // An untracked file changes nothing; a changed tracked file is said.
  std::ofstream(source / "b.txt") << "deux\n";
  r = script.run(source);
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"" + head + "\"");
  std::ofstream(source / "a.txt") << "un, changé\n";
  r = script.run(source);
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"" + head + "-modifie\"");

  // A new commit is picked up.
  git(source, "commit -q -a -m deux");
  const std::string second = git(source, "rev-parse --short=12 HEAD");
  ASSERT_NE(second, head);
  r = script.run(source);
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"" + second + "\"");
}

TEST(BuildIdentity, TheBuilderMayNameTheCommitButOnlyInPlainCharacters) {
  TempHome scratch;
  const Script script{scratch.path() / "build_commit.h"};
  auto r = script.run(scratch.path(), "v0.1-42-gabc");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"v0.1-42-gabc\"");
  // A quote would end the string in the header: refused, header unchanged.
  r = script.run(scratch.path(), "abc\"; int x; //");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE((r.out + r.err).find("TAVIRON_COMMIT"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(script.commit_line(), "#define TAVIRON_BUILD_COMMIT \"v0.1-42-gabc\"");
}

}  // namespace
}  // namespace taviron
