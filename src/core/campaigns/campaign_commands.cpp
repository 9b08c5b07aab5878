#include "campaigns/campaign_commands.h"

#include <chrono>

#include "campaigns/Auto_chang_p.h"
#include "campaigns/Auto_placem_p.h"
#include "campaigns/Auto_strateg_p.h"
#include "campaigns/preparer_dossier.h"
#include "store/bd_p.h"
#include "store/clock_text.h"
#include "store/errors.h"
#include "strategies/commun_p.h"
#include "strategies/strategy_commands.h"

namespace taviron {

namespace {

void refuse_without_reads(Tbd& bd) {
  if (bd.data_items().empty())
    throw UserError("La campagne ne peut pas avancer : aucune donnée n'est demandée (nb_donne est vide)");
  if (bd.settings.Nb_ecr < 1)
    throw UserError(
        "La campagne ne peut pas avancer : le nombre de lectures à changer en écriture doit être au moins 1");
}

void refuse_cousins(Tbd& bd, std::optional<int> seuil_cousins) {
  if (seuil_cousins && !seuil_cousins_acceptable(*seuil_cousins, bd.settings.Seuil))
    throw UserError(seuil_cousins_refusal(*seuil_cousins, bd.settings.Seuil));
}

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
  bd.ctx.save_mode = SaveMode::results;
  if (!choose_folder()) throw UserError(kMsgNoFolder);
  bd.store_settings();
  preparer_dossier(bd);
  auto t0 = std::chrono::system_clock::now();
  CampaignOutcome out = campaign();
  out.timing = timing_message(t0, std::chrono::system_clock::now());
  return out;
}

}  // namespace

CampaignOutcome auto_stratg(Tbd& bd, const FolderChooser& choose_folder, std::optional<int> seuil_cousins) {
  refuse_without_reads(bd);
  refuse_cousins(bd, seuil_cousins);
  ask_cousins(bd, seuil_cousins);
  return run_command(bd, choose_folder, [&] {
    TAuto_strateg_f module(bd);
    return bd.settings.Pot != 0 ? module.tout() : module.potentiel();
  });
}

CampaignOutcome auto_plac(Tbd& bd, const FolderChooser& choose_folder) {
  refuse_without_reads(bd);
  return run_command(bd, choose_folder, [&] {
    TAuto_placem_f module(bd);
    return bd.settings.Pot != 0 ? module.tout() : module.potentiel();
  });
}

CampaignOutcome auto_chang(Tbd& bd, const FolderChooser& choose_folder, std::optional<int> seuil_cousins) {
  if (bd.settings.Prob < 1 || bd.settings.Prob > 100)
    throw UserError("La campagne ne peut pas avancer : le taux du changement doit être > 0 et <=100");
  refuse_cousins(bd, seuil_cousins);
  ask_cousins(bd, seuil_cousins);
  return run_command(bd, choose_folder, [&] { return TAuto_chang_f(bd).tout(); });
}

}  // namespace taviron
