// taviron-cli: the headless runner. Global options, then one subcommand.
// Every invocation is one run of the program: the store is prepared and the
// start-up steps run before the command. run_program is the whole run;
// entry.cpp's main calls it, and so does the benchmark of whole commands.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/program.h"
#include "experiments/journal.h"
#include "mainwindow/menu_p.h"
#include "persistence/file_sets.h"
#include "persistence/save_folders.h"
#include "store/bd_p.h"
#include "store/build_info.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/fault_points.h"
#include "store/home_lock.h"
#include "store/program_home.h"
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

// Standard output and a copy of what went there, for a command that prints
// as it goes: every flush reaches the terminal at once.
class TeeBuffer : public std::streambuf {
 public:
  explicit TeeBuffer(std::ostream& terminal) : terminal_(terminal) {}
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    text_.push_back(ch);
    terminal_.put(ch);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    terminal_.write(s, n);
    return n;
  }
  int sync() override {
    terminal_.flush();
    return terminal_ ? 0 : -1;
  }

 private:
  std::ostream& terminal_;
  std::string text_;
};

fs::path executable_folder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

// The help's line on the home in force, or why there is none.
std::string home_line(const std::optional<std::string>& home_text) {
  try {
    return home_in_force(program_home(home_text, executable_folder()));
  } catch (const std::exception& e) {
    return "Dossier du programme : aucun (" + user_message(e) + ")";
  }
}

void print_usage(std::ostream& out, const std::optional<std::string>& home_text) {
  out << "Usage : taviron-cli [--home DIR] [--seed N] COMMANDE [OPTIONS]\n"
         "        taviron-cli --version | --help\n\n"
         "  --home DIR   dossier du programme (contient data/ et sauv/) ; sinon $TAVIRON_HOME, sinon\n"
         "               $XDG_DATA_HOME/taviron ou ~/.local/share/taviron (le dossier de l'exécutable\n"
         "               quand il est lancé depuis son dossier de construction)\n"
         "  --seed N     graine de tous les tirages aléatoires (exécution reproductible)\n"
         "  --version    la version et le commit du programme\n\n"
         "Commandes :\n";
  for (const auto& c : cli::commands())
    out << "  " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
  out << "\n'taviron-cli COMMANDE --help' décrit les options d'une commande.\n"
      << home_line(home_text) << "\n";
}

void print_command_help(const cli::Command& c, std::ostream& out) {
  out << "Usage : taviron-cli [--home DIR] [--seed N] " << c.name << " " << c.usage << "\n\n"
      << c.summary << "\n";
  if (!c.options.empty()) out << "\nOptions :\n";
  for (const auto& o : c.options)
    out << "  --" << o.name << (o.takes_value ? " VALEUR" : "") << "\n      " << o.help << "\n";
}

// The runner's last line after a failure: what was not done.
void print_undone(const cli::Command* command, const std::string& label) {
  if (!command) {
    std::cerr << "Aucune commande n'a été exécutée.\n";
    return;
  }
  std::string what = command->undone.empty() ? "rien n'a été modifié" : command->undone;
  std::cerr << "La commande « " << label << " » n'a pas abouti : " << what << ".\n";
}

}  // namespace

int cli::run_program(const std::vector<std::string>& words) {
  const cli::Command* command = nullptr;
  std::string label;
  try {
    std::optional<std::string> home_text;
    std::optional<std::uint64_t> seed;
    std::size_t i = 0;
    for (; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w == "--home" || w == "--seed") {
        if (i + 1 >= words.size()) throw UserError("L'option " + w + " attend une valeur");
        const std::string& v = words[++i];
        if (w == "--home")
          home_text = v;
        else
          seed = cli::parse_seed(v);
      } else if (w == "--help" || w == "-h") {
        print_usage(std::cout, home_text);
        return 0;
      } else if (w == "--version") {
        std::cout << version_line("taviron-cli") << "\n";
        return 0;
      } else {
        break;
      }
    }
    if (i >= words.size()) {
      print_usage(std::cerr, home_text);
      return 2;
    }
    const std::string name = words[i];
    for (const auto& c : cli::commands())
      if (c.name == name) command = &c;
    if (!command) throw UserError("Commande inconnue : " + name);
    label = name;
    std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
    for (const auto& w : rest) {
      if (w == "--help" || w == "-h") {
        print_command_help(*command, std::cout);
        return 0;
      }
    }
    cli::Args args(rest, command->options);
    const auto& positional = args.positional();
    if (positional.size() > command->positional)
      throw UserError(name + " : argument en trop : " + positional[command->positional]);
    for (const auto& w : positional) label += " " + w;
    if (command->run_alone) return command->run_alone(args, std::cout);

    const fs::path home = program_home(home_text, executable_folder()).folder;
    // Readers share the home with readers; a store still to be created needs
    // the writer's lock.
    const bool reads_only =
        command->read_only || std::any_of(command->read_only_with.begin(), command->read_only_with.end(),
                                          [&](const std::string& o) { return args.given(o); });
    std::error_code ec;
    // A reader creates no home (nor its data folder or lock); in a home
    // without a store yet, the store is made first, under the writer's lock.
    if (reads_only && !fs::is_directory(home, ec)) throw UserError(no_home_message(home));
    const bool reader = reads_only && fs::exists(home / "data" / "simul.db", ec);
    HomeLock lock(home / "data", reader ? LockKind::Shared : LockKind::Exclusive);
    Tbd bd(home, seed);
    // What an interrupted save or load left is finished or discarded first;
    // readers leave that to the next writer.
    if (!reader) {
      sweep_interrupted_saves(home);
      // The bookkeeping files of earlier versions move into the store, once.
      migrate_save_dir_file(bd);
      experiments::migrate_journal_file(bd.db(), home / "data");
    }
    StreamUserPort port;
    bd.set_ui(port);
    // A transactional command and the start-up steps before it commit
    // together: a run killed at any moment leaves the store as it was before
    // the invocation or as the whole command left it.
    std::optional<Transaction> tx;
    if (command->transactional) tx.emplace(bd.db());
    // A command that commits on its own (a campaign, a save, a load) keeps
    // the start-up's writes until its first commit: refused before it, it
    // leaves the store as it was.
    std::optional<Transaction> startup_tx;
    if (!command->transactional && !reads_only) startup_tx.emplace(bd.db());
    struct ForgetHook {
      Database& db;
      explicit ForgetHook(Database& d) : db(d) {}
      ForgetHook(const ForgetHook&) = delete;
      ForgetHook& operator=(const ForgetHook&) = delete;
      ~ForgetHook() { db.before_next_transaction(nullptr); }
    } forget_hook(bd.db());
    try {
      startup_store_steps(bd, kDefaultWindowWidth,
                          reader ? StartupAccess::ReadOnly : StartupAccess::ReadWrite, NbEcrAtStart::Stored);
    } catch (const std::exception& e) {
      // A damaged table stops every command except those that replace it.
      if (!command->repairs) throw;
      std::cerr << user_message(e) << "\n"
                << "Démarrage incomplet : « " << label
                << " » s'exécute quand même pour remplacer les tables.\n";
    }
    if (startup_tx)
      bd.db().before_next_transaction([&startup_tx] {
        startup_tx->commit();
        startup_tx.reset();
      });
    // The window keeps its save folder for the whole run; the runner keeps it
    // from one invocation to the next.
    restore_save_dir(bd);
    // What changed the folder goes into its journal, from which a campaign's
    // manifest can replay it, in the commit of the tables it changed.
    const std::vector<std::string> done(words.begin() + static_cast<long>(i), words.end());
    std::optional<std::int64_t> recorded;
    auto record = [&](Database& db, const std::string& answer) {
      recorded = experiments::record_command(
          db, experiments::journal_entry(done, experiments::draws_json(bd.random), answer),
          name == "structure");
    };
    if (!reads_only && command->records_at_commit)
      bd.ctx.pending_record = [&](Database& db, const std::string& save_dir) {
        // What a load read is kept beside the journal, so that a replay
        // loads the same files; without the copy the command is still noted.
        if (experiments::loads_structure(done)) {
          try {
            experiments::keep_loaded_folder(db, home / "data", save_dir);
          } catch (const std::exception& e) {
            std::cerr << "journal : copie du dossier chargé impossible : " << user_message(e) << "\n";
          }
        }
        record(db, "");
      };
    // Output is printed only once the command succeeded: no success line
    // after a failure.
    std::ostringstream kept;
    TeeBuffer tee(std::cout);
    std::ostream streamed(&tee);
    std::ostream& out = command->streams ? streamed : kept;
    const auto printed_text = [&] { return command->streams ? tee.text() : kept.str(); };
    // A campaign commits one scenario at a time: its entry is written with
    // its first commit (the results folder it opens, else scenario 0) and
    // brought up to date (draws, answer so far) with each scenario's, so
    // that a run killed after any commit leaves it.
    const bool records_by_scenario = !reads_only && !tx && !command->records_at_commit;
    if (records_by_scenario) {
      bd.ctx.campaign_record = [&](Database& db) {
        out.flush();
        if (recorded)
          experiments::update_command(
              db, *recorded,
              experiments::journal_entry(done, experiments::draws_json(bd.random), printed_text()));
        else
          record(db, printed_text());
      };
      bd.ctx.pending_record = [&](Database& db, const std::string&) { bd.ctx.campaign_record(db); };
    }
    const int rc = command->run(bd, args, out);
    out.flush();
    bd.ctx.pending_record = nullptr;
    bd.ctx.campaign_record = nullptr;
    bd.db().before_next_transaction(nullptr);
    if (rc == 0 && startup_tx) {
      startup_tx->commit();
      startup_tx.reset();
    }
    if (rc == 0 && tx) {
      if (!reads_only) record(bd.db(), printed_text());
      tx->commit();
      fault_point("apres-commit");
      // A new tree's journal starts again: the copies of earlier loads go.
      if (name == "structure" && !reads_only) {
        std::error_code removed;
        fs::remove_all(home / "data" / experiments::kLoadedCopies, removed);
      }
    }
    if (rc != 0) {
      print_undone(command, label);
      return rc;
    }
    const std::string printed = printed_text();
    if (!command->streams) std::cout << printed;
    // A save or load wrote its entry with its commit, before its answer was
    // known (its "sortie" stays empty); a campaign's entry, written with its
    // scenarios, now gets the whole answer.
    if (!reads_only && !tx && (!recorded || records_by_scenario)) {
      try {
        if (recorded)
          experiments::update_command(
              bd.db(), *recorded,
              experiments::journal_entry(done, experiments::draws_json(bd.random), printed));
        else
          record(bd.db(), printed);
      } catch (const std::exception& e) {
        std::cerr << "journal : " << user_message(e) << "\n";
      }
    }
    return 0;
  } catch (const nlohmann::json::exception&) {
    // The JSON library's own text is English and speaks of its internals.
    std::cerr << "Fichier JSON d'une forme inattendue : la commande ne peut pas le lire\n";
    print_undone(command, label);
    return 1;
  } catch (const std::exception& e) {
    std::cerr << user_message(e) << "\n";
    print_undone(command, label);
    return 1;
  }
}
