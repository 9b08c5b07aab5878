// The manual pages docs/man/taviron-cli.1 and taviron.1 say what the programs
// do: every runner command has its section, every option of a command its
// entry in that section and no other option is named there, every word of the
// command's usage appears in it; the desktop program's options are those of
// its --help; both pages give the exit codes, the environment and the files,
// and man reads them without a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "results/charts.h"
#include "support/fixtures.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_program;

// A page cut into its sections (.SH) and, within them, subsections (.SS).
struct Page {
  std::map<std::string, std::vector<std::string>> sections;
  std::map<std::string, std::vector<std::string>> commands;  // .SS blocks of COMMANDES

  explicit Page(const fs::path& file) {
    std::istringstream in(read_text(file));
    std::string section, sub;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(".SH ", 0) == 0) {
        section = line.substr(4);
        sub.clear();
        sections[section];
        continue;
      }
      if (line.rfind(".SS ", 0) == 0) {
        sub = line.substr(4);
        commands[sub];
        continue;
      }
      if (!sub.empty() && section == "COMMANDES")
        commands[sub].push_back(line);
      else
        sections[section].push_back(line);
    }
  }
};

std::string text_of(const std::vector<std::string>& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  // The page's escaped dashes as the reader sees them.
  return std::regex_replace(t, std::regex(R"(\\-)"), "-");
}

// The option each entry (the line after .TP) of a block describes.
std::set<std::string> entries(const std::vector<std::string>& lines) {
  std::set<std::string> out;
  static const std::regex option(R"(--([a-z][a-z0-9-]*))");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    const std::string entry = text_of({lines[i + 1]});
    std::smatch m;
    if (std::regex_search(entry, m, option)) out.insert(m[1]);
  }
  return out;
}

// Every option a block names anywhere.
std::set<std::string> named_options(const std::vector<std::string>& lines) {
  std::set<std::string> out;
  static const std::regex option(R"(--([a-z][a-z0-9-]*))");
  const std::string t = text_of(lines);
  for (auto it = std::sregex_iterator(t.begin(), t.end(), option); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

// The first words of the entries (.TP) of a block: exit codes, variables.
std::set<std::string> entry_words(const std::vector<std::string>& lines) {
  std::set<std::string> out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::istringstream words(lines[i + 1]);
    std::string w;
    words >> w;
    if (w == ".B" || w == ".I" || w == ".BI" || w == ".IR" || w == ".BR") words >> w;
    out.insert(w);
  }
  return out;
}

std::string listed(const std::set<std::string>& s) {
  std::string t;
  for (const auto& w : s) t += " " + w;
  return t.empty() ? " (aucun)" : t;
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// The options the lines of a --help start with ("  --home DIR ...").
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> out = {"help"};
  static const std::regex line(R"(^ +--([a-z][a-z0-9-]*))");
  std::istringstream in(help);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_search(l, m, line)) out.insert(m[1]);
  }
  return out;
}

void expect_common_sections(const Page& page, const char* name, const std::set<std::string>& variables) {
  for (const char* section : {"NOM", "SYNOPSIS", "DESCRIPTION", "DOSSIER DU PROGRAMME", "CODE DE RETOUR",
                              "ENVIRONNEMENT", "FICHIERS", "VOIR AUSSI"})
    EXPECT_TRUE(page.sections.count(section)) << name << ": no section " << section;
  if (page.sections.count("CODE DE RETOUR")) {
    EXPECT_EQ(entry_words(page.sections.at("CODE DE RETOUR")), (std::set<std::string>{"0", "1", "2"}))
        << name;
  }
  if (page.sections.count("ENVIRONNEMENT")) {
    EXPECT_EQ(entry_words(page.sections.at("ENVIRONNEMENT")), variables) << name;
  }
}

const fs::path kRunnerPage = fs::path(TAVIRON_SOURCE_DIR) / "docs" / "man" / "taviron-cli.1";
const fs::path kDesktopPage = fs::path(TAVIRON_SOURCE_DIR) / "docs" / "man" / "taviron.1";

TEST(ManualPages, EveryRunnerCommandAndOptionHasItsEntry) {
  const Page page(kRunnerPage);
  std::set<std::string> names;
  for (const cli::Command& c : cli::commands()) names.insert(c.name);
  std::set<std::string> sections;
  for (const auto& [name, lines] : page.commands) sections.insert(name);
  EXPECT_EQ(minus(names, sections), std::set<std::string>{}) << "commands without a section";
  EXPECT_EQ(minus(sections, names), std::set<std::string>{}) << "sections of no command";

  const std::set<std::string> global = help_options(run_program(TAVIRON_CLI_PATH, {"--help"}).out);
  ASSERT_TRUE(page.sections.count("OPTIONS GÉNÉRALES"));
  EXPECT_EQ(entries(page.sections.at("OPTIONS GÉNÉRALES")), global)
      << "global options: the page has" << listed(entries(page.sections.at("OPTIONS GÉNÉRALES")))
      << ", --help lists" << listed(global);

  static const std::regex word(R"(^[a-z][a-z0-9-]*$)");
  for (const cli::Command& c : cli::commands()) {
    if (!page.commands.count(c.name)) continue;
    const auto& block = page.commands.at(c.name);
    std::set<std::string> options;
    for (const auto& o : c.options) options.insert(o.name);
    const std::set<std::string> described = entries(block);
    EXPECT_EQ(minus(options, described), std::set<std::string>{}) << c.name << ": options without an entry";
    EXPECT_EQ(minus(described, options), std::set<std::string>{}) << c.name << ": entries of no option";
    std::set<std::string> allowed = options;
    allowed.insert(global.begin(), global.end());
    EXPECT_EQ(minus(named_options(block), allowed), std::set<std::string>{})
        << c.name << ": options named that the command does not take";
    // The words of its usage line: strategies, campaigns, what to save.
    const std::string text = text_of(block);
    std::string usage = c.usage;
    std::replace_if(
        usage.begin(), usage.end(), [](char ch) { return ch == '|' || ch == '[' || ch == ']'; }, ' ');
    std::istringstream words(usage);
    for (std::string w; words >> w;) {
      if (std::regex_match(w, word)) {
        EXPECT_NE(text.find(w), std::string::npos) << c.name << ": the word « " << w << " » of its usage";
      }
    }
  }
  expect_common_sections(page, "taviron-cli.1",
                         {"TAVIRON_HOME", "XDG_DATA_HOME", "HOME", "QT_QPA_PLATFORM", "TAVIRON_PANNE"});
}

TEST(ManualPages, TheDesktopPageHasItsOptionsAndCharts) {
  const Page page(kDesktopPage);
  ASSERT_TRUE(page.sections.count("OPTIONS"));
  const auto& block = page.sections.at("OPTIONS");
  const std::string text = text_of(block);
  std::istringstream kinds(chart_words(" "));
  for (std::string k; kinds >> k;) EXPECT_NE(text.find(".B " + k), std::string::npos) << "chart " << k;
  EXPECT_NE(text.find("balayage"), std::string::npos);
  expect_common_sections(page, "taviron.1",
                         {"TAVIRON_HOME", "XDG_DATA_HOME", "HOME", "QT_QPA_PLATFORM", "DISPLAY",
                          "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"});
  if (!fs::exists(TAVIRON_GUI_PATH)) GTEST_SKIP() << "the desktop program is not built";
  const auto help = run_program(TAVIRON_GUI_PATH, {"--help"}, {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  const std::set<std::string> options = help_options(help.out);
  EXPECT_EQ(entries(block), options) << "the page has" << listed(entries(block)) << ", --help lists"
                                     << listed(options);
}

TEST(ManualPages, ManReadsThemWithoutAWarning) {
  if (run_program("/bin/sh", {"-c", "command -v man && command -v groff"}).exit_code != 0)
    GTEST_SKIP() << "man or groff is missing";
  for (const fs::path& page : {kRunnerPage, kDesktopPage}) {
    // As lintian reads a manual page.
    auto r = run_program("man", {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page.string()},
                         {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80"});
    EXPECT_EQ(r.exit_code, 0) << page.filename() << ": " << r.err;
    EXPECT_EQ(r.err, "") << page.filename();
    EXPECT_FALSE(r.out.empty()) << page.filename();
  }
}

}  // namespace
}  // namespace taviron
