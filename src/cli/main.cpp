// taviron-cli: the headless runner. Global options, then one subcommand.
// Every invocation is one run of the program: the store is prepared and the
// start-up steps run before the command.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "mainwindow/menu_p.h"
#include "persistence/save_folders.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/value.h"

namespace fs = std::filesystem;
using namespace taviron;

namespace {

constexpr int kDefaultWindowWidth = 1280;

// Messages go to standard error; input boxes take their default answer unless
// the command supplied one.
class StreamUserPort : public UserPort {
 public:
  void message(const std::string& text) override { std::cerr << text << "\n"; }
  std::optional<std::string> input(const std::string&, const std::string&,
                                   const std::string& default_text) override {
    return default_text;
  }
};

fs::path executable_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

void print_usage(std::ostream& out) {
  out << "Usage : taviron-cli [--home DIR] [--seed N] COMMANDE [OPTIONS]\n\n"
         "  --home DIR   dossier du programme (contient data/ et sauv/) ; par défaut celui de l'exécutable\n"
         "  --seed N     graine de tous les tirages aléatoires (exécution reproductible)\n\n"
         "Commandes :\n";
  for (const auto& c : cli::commands())
    out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
  out << "\n'taviron-cli COMMANDE --help' décrit les options d'une commande.\n";
}

void print_command_help(const cli::Command& c, std::ostream& out) {
  out << "Usage : taviron-cli [--home DIR] [--seed N] " << c.name << " " << c.usage << "\n\n"
      << c.summary << "\n";
  if (!c.options.empty()) out << "\nOptions :\n";
  for (const auto& o : c.options)
    out << "  --" << o.name << (o.takes_value ? " VALEUR" : "") << "\n      " << o.help << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  fs::path home = executable_folder();
  std::optional<std::uint64_t> seed;
  std::size_t i = 0;
  try {
    for (; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w == "--home" || w == "--seed") {
        if (i + 1 >= words.size()) throw UserError("L'option " + w + " attend une valeur");
        const std::string& v = words[++i];
        if (w == "--home") {
          home = fs::absolute(v);
        } else {
          char* end = nullptr;
          unsigned long long n = std::strtoull(v.c_str(), &end, 10);
          if (v.empty() || *end != '\0' || v[0] == '-') throw UserError("Graine invalide : " + v);
          seed = n;
        }
      } else if (w == "--help" || w == "-h") {
        print_usage(std::cout);
        return 0;
      } else {
        break;
      }
    }
    if (i >= words.size()) {
      print_usage(std::cerr);
      return 2;
    }
    const std::string name = words[i];
    const cli::Command* command = nullptr;
    for (const auto& c : cli::commands())
      if (c.name == name) command = &c;
    if (!command) throw UserError("Commande inconnue : " + name);
    std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
    for (const auto& w : rest) {
      if (w == "--help" || w == "-h") {
        print_command_help(*command, std::cout);
        return 0;
      }
    }
    cli::Args args(rest, command->options);
    if (command->run_alone) return command->run_alone(args, std::cout);

    Tbd bd(home, seed);
    StreamUserPort port;
    bd.set_ui(port);
    startup_store_steps(bd, kDefaultWindowWidth);
    // The window keeps its save folder for the whole run; the runner keeps it
    // from one invocation to the next.
    restore_save_dir(bd);
    int rc;
    if (command->transactional) {
      Transaction tx(bd.db());
      rc = command->run(bd, args, std::cout);
      if (rc == 0) tx.commit();
    } else {
      rc = command->run(bd, args, std::cout);
    }
    return rc;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
