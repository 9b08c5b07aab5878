// `simuler STRATEGIE`: the strategy and placement menu commands, with the
// protocol of the stored Rowa setting; prints the average response times.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <limits>

#include "cli/cli.h"
#include "cli/experiment_run.h"
#include "persistence/bd_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/strategy_table.h"
#include "strategies/strategy_commands.h"

namespace taviron::cli {
namespace {

// A signal handler receives nothing but the signal number, so it reports through this file-wide
// flag. The search reads it through SearchControl::stop.
std::atomic<bool> interrupted{false};
extern "C" void on_interrupt(int) { interrupted.store(true); }

// Ctrl-C during the optimum's search stops it (the command then fails and
// changes nothing); the percentage goes to a terminal's standard error.
class OptimumSignals {
 public:
  // The flag is cleared before the handlers go in: an interrupt from an earlier search is
  // forgotten, and one that arrives just after sigaction is not erased.
  OptimumSignals() {
    interrupted.store(false);
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
  }
  ~OptimumSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
    // The progress text keeps rewriting one line with "\r"; this ends that line, and nothing is
    // printed when no percentage was shown.
    if (shown_ >= 0) std::cerr << "\n";
  }
  // A copy would put the old handlers back twice, and the progress callback holds the address of
  // this object.
  OptimumSignals(const OptimumSignals&) = delete;
  OptimumSignals& operator=(const OptimumSignals&) = delete;
  // The progress callback captures this, so the object must outlive the search that uses the
  // returned control. Without a terminal on standard error, progress stays unset.
  SearchControl control() {
    SearchControl c;
    c.stop = [] { return interrupted.load(); };
    if (isatty(STDERR_FILENO))
      c.progress = [this](std::uint64_t done, std::uint64_t total) {
        // The division truncates: 37 of 150 gives 24. A total of 0 counts as finished instead of
        // dividing by zero.
        const int percent = total ? static_cast<int>(done * 100 / total) : 100;
        // Redraws happen when the whole percentage changes, however often the search reports.
        if (percent == shown_) return;
        shown_ = percent;
        std::cerr << "\rRecherche de l'optimum : " << percent << " %" << std::flush;
      };
    return c;
  }

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
  int shown_ = -1;
};

int run_simuler(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.positional().size() != 1) throw UserError("simuler attend une stratégie : " + strategy_words());
  const std::string& what = args.positional()[0];
  const OptionDecl& cousins = *find_option("simuler", "seuil-cousins");
  if (args.value("seuil-cousins") &&
      std::find(cousins.only_with.begin(), cousins.only_with.end(), what) == cousins.only_with.end())
    throw UserError("--seuil-cousins ne sert qu'à « commun »");
  RunRequest request{{}, true, remplir};
  if (args.value("seuil-cousins"))
    request.seuil_cousins =
        checked_integer(*find_option("simuler", "seuil-cousins"), *args.value("seuil-cousins"));
  // Held as an optional so that the signal handlers change for the optimum alone. If simuler
  // throws, its destructor still restores them.
  std::optional<OptimumSignals> signals;
  if (what == "optimum") request.search = signals.emplace().control();
  CommandResult r = simuler(bd, what, request);
  // Ends the progress line and restores the handlers before the results are printed.
  signals.reset();
  out << r.strategy << " (" << (bd.settings.Rowa == 0 ? "ROWA" : "Vote majoritaire") << ")";
  if (what == "commun") out << ", seuil des cousins " << bd.ctx.seuil_cousins;
  out << "\n";
  if (r.outcome.stopped) {
    out << kStoppedLineStart << kStopNoPotentialClient << ", rien n'est copié dans " << r.column << "\n";
    return 0;
  }
  // Averages that came with the result are used as they are; otherwise they are computed from the
  // column the strategy filled.
  Averages a = r.averages ? *r.averages : average_response(bd.db(), r.column);
  out << "  " << r.column << " moyen, toutes les requêtes : " << seconds_text(a.all) << " (" << a.all_count
      << " requêtes)\n";
  out << "  " << r.column << " moyen, clients potentiels : " << seconds_text(a.pot) << " (" << a.pot_count
      << " requêtes)\n";
  if (!r.timing.empty()) bd.ui().message(r.timing);
  return 0;
}

// The strategies as the usage line lists them: "cascade|client|...".
std::string strategy_alternatives() {
  std::string out;
  for (const Strategy& s : strategies()) out += (out.empty() ? "" : "|") + std::string(s.runner);
  return out;
}

Command simuler_command() {
  Command c{"simuler", strategy_alternatives() + " [--seuil-cousins H]",
            "Lance une stratégie (protocole selon le réglage Rowa) et affiche les temps de réponse moyens.",
            declared_options("simuler"), run_simuler};
  c.positional = 1;
  c.undone = "aucun temps de réponse n'est enregistré, les tables restent inchangées";
  return c;
}

TAVIRON_CLI_COMMAND(simuler_command());

}  // namespace
}  // namespace taviron::cli
