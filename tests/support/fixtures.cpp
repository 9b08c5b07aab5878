/*
 * Gives tests a disposable program folder with an open store, fills it with small trees, and turns
 * query rows, whole stores and command runs into text that can be compared. write_tree works
 * through an open connection, while dump_store opens the database file itself and needs only the
 * folder. The command helpers rest on run_program, which goes through the shell and reads the
 * output back from files; transcript_step calls it through run_cli and formats the result.
 */
#include "support/fixtures.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "store/database.h"
#include "store/schema.h"

namespace taviron::test {

TempHome::TempHome() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("taviron-test-" + std::to_string(rd()) + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so a taken name leads to
    // another draw; other errors throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempHome::~TempHome() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::filesystem::remove_all(path_, ec);
}

// home_ is declared before bd_, so the folder exists before the store opens and the store closes
// before the folder is removed.
StoreTest::StoreTest() : bd_(std::make_unique<Tbd>(home_.path(), 42)) {}

void StoreTest::reopen() {
  // Closes the old store first; assignment alone would build the new Tbd while the old one still
  // had the folder open.
  bd_.reset();
  bd_ = std::make_unique<Tbd>(home_.path(), 42);
}

void write_tree(Database& db, const std::vector<TreeNode>& nodes, int client_level) {
  Transaction tx(db);
  db.exec("delete from distrib");
  db.exec("delete from niveau");
  // A node's level is the first digit of its identifier, so "41" counts for level 4 and levels
  // stay below 10. tree5 with client level 4 gives the counts 1, 2, 4, 5, 6.
  for (int l = 0; l <= client_level; ++l) {
    int count = 0;
    for (const auto& n : nodes)
      if (n.noeud[0] - '0' == l) ++count;
    db.exec("insert into niveau (Niveau, Nb_noeud, Repliq) values (?, ?, 'O')",
            {std::int64_t{l}, std::int64_t{count}});
  }
  int ordre = 1;
  for (const auto& n : nodes) {
    // Reads d[0] to d[3] unchecked, so a node needs at least four replica states.
    db.exec("insert into distrib (Ordre, Noeud, Pere, Bande, D1, D2, D3, D4) values (?, ?, ?, ?, ?, ?, ?, ?)",
            {std::int64_t{ordre++}, n.noeud, n.pere, std::int64_t{n.bande}, std::int64_t{n.d[0]},
             std::int64_t{n.d[1]}, std::int64_t{n.d[2]}, std::int64_t{n.d[3]}});
  }
  tx.commit();
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {
// Quotes a word for the shell. A single quote can't appear inside single quotes, so it closes
// them, adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  return r + "'";
}
}  // namespace

std::vector<std::string> rows_as_text(Statement& st) {
  std::vector<std::string> out;
  while (st.step()) {
    std::string r;
    for (int i = 0; i < st.column_count(); ++i)
      r += (st.column_is_null(i) ? "null" : st.column_text(i)) + "|";
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> dump_store(const std::filesystem::path& home) {
  auto db = Database::open(home / "data" / "simul.db");
  std::vector<std::string> out;
  for (const auto& t : all_tables()) {
    // Without an explicit order SQLite promises none, and two dumps of equal stores could differ.
    Statement st = db->prepare("select * from \"" + t.name + "\" order by rowid");
    while (st.step()) {
      std::string line = t.name + ":";
      for (int i = 0; i < st.column_count(); ++i) line += value_text(st.column(i)) + "|";
      out.push_back(line);
    }
  }
  return out;
}

void PrintTo(const TreeNode& node, std::ostream* os) {
  *os << node.noeud << "<-" << node.pere << " bande " << node.bande << " D:";
  for (std::size_t i = 0; i < node.d.size(); ++i) *os << (i ? "," : "") << node.d[i];
}

void PrintTo(const CliResult& result, std::ostream* os) {
  *os << "exit " << result.exit_code << "\n-- stdout --\n" << result.out << "-- stderr --\n" << result.err;
}

CliResult run_cli(const std::vector<std::string>& args) { return run_program(TAVIRON_CLI_PATH, args); }

CliResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  // Holds the captured output and must outlive the read_text calls below, since its destructor
  // deletes the files.
  TempHome scratch;
  std::string cmd;
  if (!environment.empty()) {
    // env takes its -u options before the assignments.
    std::string unset, set;
    for (const auto& e : environment)
      if (e.find('=') == std::string::npos)
        unset += " -u " + quote(e);
      else
        set += " " + quote(e);
    cmd = "env" + unset + set + " ";
  }
  cmd += quote(program.string());
  for (const auto& a : args) cmd += " " + quote(a);
  auto out_file = scratch.path() / "out.txt";
  auto err_file = scratch.path() / "err.txt";
  // With /dev/null as input, a program that prompts meets end of file instead of waiting on the
  // terminal.
  cmd += " >" + quote(out_file.string()) + " 2>" + quote(err_file.string()) + " </dev/null";
  int status = std::system(cmd.c_str());
  CliResult r;
  // system returns a wait status, not the exit code; -1 stands for a shell that did not exit
  // normally.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_text(out_file);
  r.err = read_text(err_file);
  return r;
}

std::string transcript_step(const std::filesystem::path& home, const std::vector<std::string>& words,
                            const std::function<std::string(const std::string&)>& mask_err) {
  std::vector<std::string> args = {"--home", home.string()};
  args.insert(args.end(), words.begin(), words.end());
  CliResult r = run_cli(args);
  std::string t = "$";
  for (const auto& w : words) t += " " + w;
  t += "\n" + r.out;
  std::istringstream err(r.err);
  for (std::string line; std::getline(err, line);) t += "! " + (mask_err ? mask_err(line) : line) + "\n";
  return t + "-> " + std::to_string(r.exit_code) + "\n";
}

}  // namespace taviron::test
