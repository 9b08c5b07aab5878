// `campagne strategies|placements|changement`: the three automatic
// campaigns of "&Simulation" > "&Automatique". --dossier N stands for the
// save-folder dialog in mode "r" (folder N created or opened under the root
// Rowa selects, then OK), --max for the answer to the campaign's input box,
// --nb-ecr for the reads turned into writes per item and scenario.
// Prints the progress maximum, one line per scenario as soon as it is saved
// and the timing line.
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
#include "store/option_table.h"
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

// The runner's line for one scenario: the drift so far (reads turned into
// writes, or the nominal rate with the requests actually moved) and the
// mean of each result column.
std::string scenario_line(const ScenarioSummary& s, bool change) {
  std::ostringstream text;
  text << "scénario " << s.number << " : ";
  if (change)
    text << "taux " << s.progress << " % ; " << s.moved << " requêtes déplacées";
  else
    text << s.progress << " lectures changées";
  for (const auto& [column, average] : s.averages) text << " ; " << column << " " << seconds_text(average);
  text << "\n";
  return text.str();
}

int run_campagne(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.positional().size() != 1)
    throw UserError("campagne attend le type de campagne : " + campaign_words());
  const std::string& what = args.positional()[0];
  const std::optional<CampaignKind> kind = campaign_of(what);
  if (!kind) throw UserError("Campagne inconnue : " + what + " (" + campaign_words() + ")");
  const bool change = *kind == CampaignKind::Changement;
  // Every option is checked before anything is written.
  auto dossier = args.value("dossier");
  if (!dossier) throw UserError("campagne : --dossier N est obligatoire");
  auto number = parse_folder_number(*dossier);
  if (!number) throw UserError("répertoire invalide");
  auto checked = [&](const char* name) -> std::optional<int> {
    auto v = args.value(name);
    if (!v) return std::nullopt;
    return checked_integer(*find_option("campagne", name), *v);
  };
  const std::optional<int> max = checked("max");
  std::optional<int> seuil_cousins;
  if (args.value("seuil-cousins")) {
    if (*kind == CampaignKind::Placements)
      throw UserError("--seuil-cousins ne sert qu'aux campagnes strategies et changement");
    seuil_cousins = checked("seuil-cousins");
  }
  const std::optional<int> nb_ecr = checked("nb-ecr");
  if (nb_ecr && change)
    throw UserError(
        "--nb-ecr ne sert qu'aux campagnes strategies et placements : la campagne changement "
        "déplace des requêtes au taux --taux de parametres");
  refuse_outside_family(bd, *kind);
  if (*kind == CampaignKind::Placements) refuse_without_fixed_placements(bd);
  if (nb_ecr) bd.settings.Nb_ecr = *nb_ecr;
  if (change && max && (*max < bd.settings.Prob || *max > 100))
    throw UserError("Nombre max du taux à changer : " + std::to_string(*max) + " doit être entre " +
                    std::to_string(bd.settings.Prob) + " et 100");
  if (!change && max) {
    const int reads = campaign_reads(bd, read_pool(bd));
    if (*max > reads)
      throw UserError("Nombre max de requêtes à modifier : " + std::to_string(*max) + " dépasse les " +
                      std::to_string(reads) + " lectures que la campagne peut changer");
  }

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
  experiments::Json facts = experiments::describe_home(bd.db());
  const auto started = std::chrono::steady_clock::now();
  // Each line is printed as soon as its scenario is saved.
  std::string text;
  auto print = [&](const std::string& line) {
    text += line;
    out << line << std::flush;
  };
  CampaignListener progress = [&](const CampaignOutcome& so_far) {
    if (so_far.scenarios.empty()) {
      // The change campaign's steps follow the rate, the others' Nb_ecr.
      print("étapes : " + std::to_string(so_far.progress_maximum) +
            (change ? std::string() : " (nb-ecr " + std::to_string(bd.settings.Nb_ecr) + ")") + "\n");
      return;
    }
    if (change && so_far.scenarios.size() == 1 && so_far.change_count < 1)
      print("attention : aucune requête ne sera déplacée (" + std::to_string(so_far.pot_count) +
            " requêtes potentielles, taux " + std::to_string(bd.settings.Prob) + " %)\n");
    print(scenario_line(so_far.scenarios.back(), change));
  };
  CampaignOutcome r;
  try {
    if (*kind == CampaignKind::Strategies)
      r = auto_stratg(bd, choose_folder, seuil_cousins, progress);
    else if (*kind == CampaignKind::Placements)
      r = auto_plac(bd, choose_folder, progress);
    else
      r = auto_chang(bd, choose_folder, seuil_cousins, progress);
  } catch (...) {
    bd.set_ui(previous);
    throw;
  }
  bd.set_ui(previous);
  print(r.timing + "\n");
  // The settings the campaign ran with, as it stored them in entete.
  facts["reglages"] = experiments::describe_home(bd.db())["reglages"];
  std::vector<std::string> words = {"campagne", what, "--dossier", *dossier};
  if (max) words.insert(words.end(), {"--max", std::to_string(*max)});
  if (seuil_cousins) words.insert(words.end(), {"--seuil-cousins", std::to_string(*seuil_cousins)});
  if (nb_ecr) words.insert(words.end(), {"--nb-ecr", std::to_string(*nb_ecr)});
  experiments::Json commands = experiments::read_journal(bd.db());
  commands.push_back(experiments::journal_entry(words, experiments::draws_json(bd.random), text));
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
      "campagne", "strategies|placements|changement --dossier N [--max M] [--seuil-cousins H] [--nb-ecr K]",
      "Lance une campagne automatique et sauvegarde chaque scénario (interrog_<n>.db) dans le dossier de "
      "résultats N.",
      declared_options("campagne"), run_campagne};
  // Each scenario commits on its own: a failure keeps the scenarios already saved.
  c.transactional = false;
  c.positional = 1;
  c.undone =
      "refusée avant de commencer, elle n'a rien modifié ; commencée, le scénario en cours n'est pas "
      "enregistré et les scénarios déjà sauvegardés restent";
  c.streams = true;
  return c;
}

TAVIRON_CLI_COMMAND(campagne_command());

}  // namespace
}  // namespace taviron::cli
