#include "gui/campaign_menu.h"

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

#include "campaigns/campaign_commands.h"
#include "experiments/journal.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/rep_sauv_form.h"
#include "store/bd_p.h"

namespace taviron::gui {

namespace {

// The handler of one item: the campaign with the save-folder dialog, then the
// redraw and the timing message.
std::function<void()> campaign(Tmenu_f& menu, const char* kind,
                               std::function<CampaignOutcome(Tbd&, const FolderChooser&)> run) {
  return [&menu, kind, run = std::move(run)] {
    Tbd* bd = menu.bd();
    if (!bd) {
      show_message(&menu, QStringLiteral("La base simul n'est pas ouverte"));
      return;
    }
    FolderChooser choose = [&menu, bd] {
      Trep_sauv_form dialog(*bd, &menu);
      return dialog.exec() == QDialog::Accepted;
    };
    const experiments::Json facts = experiments::describe_home(bd->db());
    const auto started = std::chrono::steady_clock::now();
    CampaignOutcome r = run(*bd, choose);
    // The results folder records the campaign; its figures are read back
    // from the scenario files.
    const std::string folder = std::filesystem::path(bd->ctx.save_dir).filename().string();
    experiments::Json entry = experiments::journal_entry({"campagne", kind, "--dossier", folder},
                                                         experiments::draws_json(bd->random), r.timing);
    try {
      experiments::write_campaign_manifest(
          bd->ctx.save_dir, kind, r, experiments::Json::array({entry}), facts, bd->random.seed(),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
          experiments::kDesktopOrigin);
    } catch (const std::exception& e) {
      // The scenarios are saved; only the manifest is missing.
      show_message(&menu, QStringLiteral("experience.json : ") + QString::fromStdString(e.what()));
    }
    menu.redraw();
    show_message(&menu, QString::fromStdString(r.timing));
  };
}

}  // namespace

void wire_campaign_commands(Tmenu_f& menu) {
  // The cousins threshold and the maximum are asked by the core through the
  // window's port.
  menu.set_command("auto_stratg", campaign(menu, "strategies", [](Tbd& bd, const FolderChooser& c) {
                     return auto_stratg(bd, c);
                   }));
  menu.set_command("auto_plac", campaign(menu, "placements",
                                         [](Tbd& bd, const FolderChooser& c) { return auto_plac(bd, c); }));
  menu.set_command("auto_chang", campaign(menu, "changement",
                                          [](Tbd& bd, const FolderChooser& c) { return auto_chang(bd, c); }));
}

}  // namespace taviron::gui
