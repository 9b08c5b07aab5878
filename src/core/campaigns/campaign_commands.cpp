/*
 * Checks and launches the three automatic campaigns. Each command runs its refusals first, so that
 * a refused campaign leaves the settings and the folder untouched, then settles the cousins
 * threshold where it has one. run_command does the common part: choose the folder, store the
 * settings, prepare the folder, run the campaign given as a callable and time it. Errors travel as
 * UserError up to the caller.
 */
#include "campaigns/campaign_commands.h"

#include <chrono>
#include <filesystem>

#include "campaigns/Auto_chang_p.h"
#include "campaigns/Auto_placem_p.h"
#include "campaigns/Auto_strateg_p.h"
#include "campaigns/preparer_dossier.h"
#include "store/bd_p.h"
#include "store/clock_text.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "strategies/commun_p.h"
#include "strategies/strategy_commands.h"

namespace taviron {

namespace {

// The family code of a campaign: the campaigns and the families share
// their words.
int family_of(CampaignKind kind) {
  // The option table must hold this option, as the pointer is dereferenced directly.
  return checked_word(*find_option("parametres", "famille"), campaign_word(kind));
}

}  // namespace

// Compares codes, but words the message with the table's names. A Simul that has no word there is
// shown as its number.
void refuse_outside_family(const Tbd& bd, CampaignKind kind) {
  const int wanted = family_of(kind);
  if (bd.settings.Simul == wanted) return;
  const OptionDecl& famille = *find_option("parametres", "famille");
  const std::string_view current = word_of(famille, bd.settings.Simul);
  const std::string word(campaign_word(kind));
  throw UserError("La campagne « " + word + " » ne se lance que dans la famille de simulation « " + word +
                  " » ; la famille en vigueur est « " +
                  (current.empty() ? std::to_string(bd.settings.Simul) : std::string(current)) +
                  " » : choisissez-la avec « parametres --famille " + word + " »");
}

void refuse_without_fixed_placements(const Tbd& bd) {
  struct Fixed {
    const char* suffix;
    const char* caption;
    const char* word;  // of `sauver`
  };
  for (const Fixed& f : {Fixed{"_4", "Placement1", "placement1"}, Fixed{"_5", "Placement2", "placement2"}}) {
    const std::string file = "distrib" + std::string(f.suffix) + ".db";
    // With the error code, a path that cannot be examined counts as a missing file instead of
    // throwing a filesystem error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(bd.data_folder() / file, ec))
      throw UserError("La campagne « placements » compare les deux placements fixes, mais " +
                      std::string(f.caption) + " n'a jamais été sauvegardé (data/" + file +
                      " absent) : sauvez-le d'abord avec « sauver " + f.word + " »");
  }
}

namespace {

void refuse_without_reads(Tbd& bd) {
  if (bd.data_items().empty())
    throw UserError("La campagne ne peut pas avancer : aucune donnée n'est demandée (nb_donne est vide)");
  if (bd.settings.Nb_ecr < 1)
    throw UserError(
        "La campagne ne peut pas avancer : le nombre de lectures à changer en écriture doit être au moins 1");
}

// Kept apart from ask_cousins so that a bad threshold is refused before anything is stored. A
// missing one passes, since it is asked for later.
void refuse_cousins(Tbd& bd, std::optional<int> seuil_cousins) {
  if (seuil_cousins && !seuil_cousins_acceptable(*seuil_cousins, bd.settings.Seuil))
    throw UserError(seuil_cousins_refusal(*seuil_cousins, bd.settings.Seuil));
}

// The threshold goes into the context, where the strategies read it; a given value spares the
// question.
void ask_cousins(Tbd& bd, std::optional<int> seuil_cousins) {
  if (seuil_cousins)
    bd.ctx.seuil_cousins = *seuil_cousins;
  else
    demander_seuil_cousins(bd);
}

// The steps every campaign command shares once its own checks passed: the
// dialog, the settings, the folder made ready, then the campaign, timed.
template <class Campaign>
CampaignOutcome run_command(Tbd& bd, const FolderChooser& choose_folder, Campaign&& campaign) {
  // Set before the chooser is called, which relies on this mode.
  bd.ctx.save_mode = SaveMode::results;
  // A closed dialog stops here, before the settings are stored or the folder is prepared.
  if (!choose_folder()) throw UserError(kMsgNoFolder);
  bd.store_settings();
  preparer_dossier(bd);
  // The clock starts after the preparation, so the timing covers the campaign alone.
  auto t0 = std::chrono::system_clock::now();
  CampaignOutcome out = campaign();
  out.timing = timing_message(t0, std::chrono::system_clock::now());
  return out;
}

}  // namespace

CampaignOutcome auto_stratg(Tbd& bd, const FolderChooser& choose_folder, std::optional<int> seuil_cousins,
                            const CampaignListener& on_progress) {
  refuse_outside_family(bd, CampaignKind::Strategies);
  refuse_without_reads(bd);
  refuse_cousins(bd, seuil_cousins);
  ask_cousins(bd, seuil_cousins);
  return run_command(bd, choose_folder, [&] {
    TAuto_strateg_f module(bd);
    // Pot decides which requests the scenarios draw on: 0 takes potentiel, any other value takes
    // tout.
    return bd.settings.Pot != 0 ? module.tout(on_progress) : module.potentiel(on_progress);
  });
}

CampaignOutcome auto_plac(Tbd& bd, const FolderChooser& choose_folder, const CampaignListener& on_progress) {
  refuse_outside_family(bd, CampaignKind::Placements);
  // Tested before the dialog, since phase 1 loads both saved placements.
  refuse_without_fixed_placements(bd);
  refuse_without_reads(bd);
  return run_command(bd, choose_folder, [&] {
    TAuto_placem_f module(bd);
    return bd.settings.Pot != 0 ? module.tout(on_progress) : module.potentiel(on_progress);
  });
}

CampaignOutcome auto_chang(Tbd& bd, const FolderChooser& choose_folder, std::optional<int> seuil_cousins,
                           const CampaignListener& on_progress) {
  refuse_outside_family(bd, CampaignKind::Changement);
  // Checked here as well as in tout, because tout runs after the settings are stored and the
  // folder is prepared.
  if (bd.settings.Prob < 1 || bd.settings.Prob > 100)
    throw UserError("La campagne ne peut pas avancer : le taux du changement doit être > 0 et <=100");
  refuse_cousins(bd, seuil_cousins);
  ask_cousins(bd, seuil_cousins);
  return run_command(bd, choose_folder, [&] { return TAuto_chang_f(bd).tout(on_progress); });
}

}  // namespace taviron
