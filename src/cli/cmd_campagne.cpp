// `campagne strategies|placements|changement`: the three automatic
// campaigns of "&Simulation" > "&Automatique". --dossier N stands for the
// save-folder dialog in mode "r" (folder N created or opened under the root
// Rowa selects, then OK), --max for the answer to the campaign's input box.
// Prints the progress maximum, one line per scenario and the timing line.
// Each scenario commits on its own, so the command runs outside the
// runner's transaction.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "campaigns/Auto_chang_p.h"
#include "campaigns/campaign_commands.h"
#include "cli/cli.h"
#include "cli/experiment_run.h"
#include "experiments/journal.h"
#include "experiments/manifest.h"
#include "persistence/rep_sauv_p.h"
#include "persistence/save_folders.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/strategy_table.h"
#include "store/value.h"

namespace fs = std::filesystem;

namespace taviron::cli {
namespace {

// The runner's port with the first answer of the campaign's input box given
// on the command line; every other box keeps its default.
class AnsweringPort : public UserPort {
 public:
  AnsweringPort(UserPort& inner, std::string caption, std::optional<std::string> answer)
      : inner_(inner), caption_(std::move(caption)), answer_(std::move(answer)) {}
  void message(const std::string& text) override { inner_.message(text); }
  std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                   const std::string& default_text) override {
    if (caption == caption_ && answer_) {
      std::string a = *answer_;
      answer_.reset();
      return a;
    }
    return inner_.input(caption, prompt, default_text);
  }

 private:
  UserPort& inner_;
  std::string caption_;
  std::optional<std::string> answer_;
};

int run_campagne(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.positional().size() != 1)
    throw UserError("campagne attend le type de campagne : " + campaign_words());
  const std::string& what = args.positional()[0];
  if (!campaign_of(what)) throw UserError("Campagne inconnue : " + what + " (" + campaign_words() + ")");
  // Every option is checked before anything is written.
  auto dossier = args.value("dossier");
  if (!dossier) throw UserError("campagne : --dossier N est obligatoire");
  auto number = parse_folder_number(*dossier);
  if (!number) throw UserError("répertoire invalide");
  std::optional<int> max;
  if (args.value("max")) max = int_option(args, "max", 0);
  std::optional<int> seuil_cousins;
  if (args.value("seuil-cousins")) {
    if (what == "placements")
      throw UserError("--seuil-cousins ne sert qu'aux campagnes strategies et changement");
    seuil_cousins = int_option(args, "seuil-cousins", 0);
  }
  const bool change = what == "changement";
  if (change && max && (*max < bd.settings.Prob || *max > 100))
    throw UserError("Nombre max du taux à changer : " + std::to_string(*max) + " doit être entre " +
                    std::to_string(bd.settings.Prob) + " et 100");

  AnsweringPort port(bd.ui(), change ? kMaxTauxCaption : kMaxRequetesCaption,
                     max ? std::optional<std::string>(std::to_string(*max)) : std::nullopt);
  UserPort& previous = bd.ui();
  bd.set_ui(port);
  auto choose_folder = [&] {
    Trep_sauv_f dialog(bd);
    fs::path folder = dialog.on_show() / std::to_string(*number);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) dialog.nouveau_dossier(*dossier);
    return dialog.ok(folder);
  };
  // What the manifest of the results folder records besides the figures.
  const experiments::Json facts = experiments::describe_home(bd.db());
  const auto started = std::chrono::steady_clock::now();
  CampaignOutcome r;
  try {
    if (what == "strategies")
      r = auto_stratg(bd, choose_folder, seuil_cousins);
    else if (what == "placements")
      r = auto_plac(bd, choose_folder);
    else
      r = auto_chang(bd, choose_folder, seuil_cousins);
  } catch (...) {
    bd.set_ui(previous);
    throw;
  }
  bd.set_ui(previous);

  std::ostringstream text;
  text << "étapes : " << r.progress_maximum << "\n";
  if (change && r.change_count < 1)
    text << "attention : aucune requête ne sera déplacée (" << r.pot_count << " requêtes potentielles, taux "
         << bd.settings.Prob << " %)\n";
  for (const ScenarioSummary& s : r.scenarios) {
    text << "scénario " << s.number << " : ";
    if (change)
      text << "taux " << s.progress << " %";
    else
      text << s.progress << " lectures changées";
    for (const auto& [column, average] : s.averages) text << " ; " << column << " " << seconds_text(average);
    text << "\n";
  }
  text << r.timing << "\n";
  out << text.str();
  std::vector<std::string> words = {"campagne", what, "--dossier", *dossier};
  if (max) words.insert(words.end(), {"--max", std::to_string(*max)});
  if (seuil_cousins) words.insert(words.end(), {"--seuil-cousins", std::to_string(*seuil_cousins)});
  experiments::Json commands = experiments::read_journal(bd.data_folder());
  commands.push_back(experiments::journal_entry(words, experiments::draws_json(bd.random), text.str()));
  try {
    experiments::write_campaign_manifest(
        fs::path(bd.ctx.save_dir), what, r, commands, facts, bd.random.seed(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), "taviron-cli",
        bd.data_folder());
  } catch (const std::exception& e) {
    // The scenarios are saved; only the manifest is missing.
    bd.ui().message("experience.json : " + std::string(e.what()));
  }
  return 0;
}

Command campagne_command() {
  Command c{
      "campagne", "strategies|placements|changement --dossier N [--max M] [--seuil-cousins H]",
      "Lance une campagne automatique et sauvegarde chaque scénario (interrog_<n>.db) dans le dossier de "
      "résultats N.",
      declared_options("campagne"), run_campagne};
  // Each scenario commits on its own: a failure keeps the scenarios already saved.
  c.transactional = false;
  c.positional = 1;
  c.undone = "le scénario en cours n'est pas enregistré ; les scénarios déjà sauvegardés restent";
  return c;
}

TAVIRON_CLI_COMMAND(campagne_command());

}  // namespace
}  // namespace taviron::cli
