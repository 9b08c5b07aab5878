// The three commands of "&Simulation" > "&Automatique", headless: the
// refusals, the cousins threshold, the save-folder dialog in mode "r", the
// settings into entete, preparer_dossier, the campaign and its timing
// message. The desktop program passes its dialog; the runner's `campagne`
// passes the folder given on its command line.
#pragma once

#include <functional>
#include <optional>

#include "campaigns/read_campaign.h"
#include "store/strategy_table.h"

namespace taviron {

class Tbd;

// Shows the save-folder dialog (save_mode is results when it is called); true
// when its OK confirmed a folder (save_dir set, structure and request files
// copied there), false when it was closed without one.
using FolderChooser = std::function<bool()>;

inline constexpr const char* kMsgNoFolder =
    "Aucun dossier de résultats choisi : la campagne n'est pas lancée";

// Refuses (UserError) a campaign outside its simulation family: the
// strategy and placement campaigns need the family of the same name,
// the change campaign the change family. The message names the family in
// force (Simul) and the `parametres --famille` word that fits.
void refuse_outside_family(const Tbd& bd, CampaignKind kind);

// Refuses (UserError) a placement campaign while Placement1 or Placement2
// was never saved (data/distrib_4.db, data/distrib_5.db missing): the
// campaign would price whatever distrib holds under both names.
void refuse_without_fixed_placements(const Tbd& bd);

// Every command below first refuses a campaign outside its family, before
// anything is asked or written; `on_progress` (when set) is told of the
// campaign's progress as run_read_campaign describes.
//
// "&Stratégies": refused (UserError, nothing asked or written) when
// nb_donne is empty or Nb_ecr < 1, or when seuil_cousins is given above
// Seuil. Then the cousins threshold (given, or asked with
// demander_seuil_cousins), save_mode results and the dialog (closed without a
// folder: UserError kMsgNoFolder, nothing written), the settings into
// entete, preparer_dossier, and tout when Pot is not 0, else potentiel.
// The outcome carries the timing message.
CampaignOutcome auto_stratg(Tbd& bd, const FolderChooser& choose_folder,
                            std::optional<int> seuil_cousins = std::nullopt,
                            const CampaignListener& on_progress = {});
// "&Placements": the same without the cousins threshold, with the
// placement campaign; also refused while a fixed placement was never saved.
CampaignOutcome auto_plac(Tbd& bd, const FolderChooser& choose_folder,
                          const CampaignListener& on_progress = {});
// "&Changement": refused when Prob is not in 1..100 (or seuil_cousins above
// Seuil); then as "&Stratégies", with the change campaign's tout whatever Pot.
CampaignOutcome auto_chang(Tbd& bd, const FolderChooser& choose_folder,
                           std::optional<int> seuil_cousins = std::nullopt,
                           const CampaignListener& on_progress = {});

}  // namespace taviron
