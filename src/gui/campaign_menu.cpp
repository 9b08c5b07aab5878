#include "gui/campaign_menu.h"

#include <QString>
#include <functional>

#include "campaigns/campaign_commands.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "gui/rep_sauv_form.h"

namespace taviron::gui {

namespace {

// The handler of one item: the campaign with the save-folder dialog, then the
// redraw and the timing message.
std::function<void()> campaign(Tmenu_f& menu,
                               std::function<CampaignOutcome(Tbd&, const FolderChooser&)> run) {
  return [&menu, run = std::move(run)] {
    Tbd* bd = menu.bd();
    if (!bd) {
      show_message(&menu, QStringLiteral("La base simul n'est pas ouverte"));
      return;
    }
    FolderChooser choose = [&menu, bd] {
      Trep_sauv_form dialog(*bd, &menu);
      return dialog.exec() == QDialog::Accepted;
    };
    CampaignOutcome r = run(*bd, choose);
    menu.redraw();
    show_message(&menu, QString::fromStdString(r.timing));
  };
}

}  // namespace

void wire_campaign_commands(Tmenu_f& menu) {
  // The cousins threshold and the maximum are asked by the core through the
  // window's port.
  menu.set_command("auto_stratg",
                   campaign(menu, [](Tbd& bd, const FolderChooser& c) { return auto_stratg(bd, c); }));
  menu.set_command("auto_plac",
                   campaign(menu, [](Tbd& bd, const FolderChooser& c) { return auto_plac(bd, c); }));
  menu.set_command("auto_chang",
                   campaign(menu, [](Tbd& bd, const FolderChooser& c) { return auto_chang(bd, c); }));
}

}  // namespace taviron::gui
