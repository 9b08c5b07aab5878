// Shared test fixtures: a temporary program folder with its store, small
// trees written straight into distrib/niveau, and a runner invocation helper.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "store/bd_p.h"

namespace taviron::test {

// A fresh program folder under the system's temporary folder, removed at the end.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A test with a fresh store in a temporary program folder.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest();
  Tbd& bd() { return *bd_; }
  Database& db() { return bd_->db(); }
  // Reopens the store as a new run of the program would.
  void reopen();

  TempHome home_;
  std::unique_ptr<Tbd> bd_;
};

// One node of a hand-made tree: identifier, father, bandwidth, replica states.
struct TreeNode {
  std::string noeud;
  std::string pere;
  int bande = 100;
  std::vector<int> d = {-1, -1, -1, -1};
};

// "21<-1 bande 100 D:0,-1,-1,-1": a node as a failing test names it.
void PrintTo(const TreeNode& node, std::ostream* os);

// Writes the nodes into distrib (Ordre in the given order) and one niveau row
// per level up to client_level. Replaces what the tables held.
void write_tree(Database& db, const std::vector<TreeNode>& nodes, int client_level);

// Runs taviron-cli with the arguments; captures standard output and error.
struct CliResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
CliResult run_cli(const std::vector<std::string>& args);
// Runs `program` with the arguments in a changed environment: each entry of
// `environment` is "NAME=value" (set) or "NAME" (unset); the rest is
// inherited.
CliResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});
// The exit code, then standard output and error, as a failing test shows a run.
void PrintTo(const CliResult& result, std::ostream* os);

// One invocation on `home` as a transcript shows it: "$" and the words after
// --home, the standard output, each line of standard error marked "! "
// (passed through mask_err first when given), then "-> " and the exit code.
std::string transcript_step(const std::filesystem::path& home, const std::vector<std::string>& words,
                            const std::function<std::string(const std::string&)>& mask_err = {});

// The rows `st` steps through, each as its columns' texts each followed by
// "|" (NULL as "null").
std::vector<std::string> rows_as_text(Statement& st);

// Every table of the home's store, row by row, as text ("table:v1|v2|...").
std::vector<std::string> dump_store(const std::filesystem::path& home);

// Reads a whole text file.
std::string read_text(const std::filesystem::path& file);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace taviron::test
