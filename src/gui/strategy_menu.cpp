#include "gui/strategy_menu.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QString>
#include <functional>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "persistence/bd_files.h"
#include "strategies/strategy_commands.h"

namespace taviron::gui {

namespace {

// The handler of one item: the core command on the open store, the redraw,
// then the timing message when the command returned one.
std::function<void()> command(Tmenu_f& menu, std::function<CommandResult(Tbd&)> run) {
  return [&menu, run = std::move(run)] {
    Tbd* bd = menu.bd();
    if (!bd) {
      show_message(&menu, QStringLiteral("La base simul n'est pas ouverte"));
      return;
    }
    CommandResult r = run(*bd);
    menu.redraw();
    if (!r.timing.empty()) show_message(&menu, QString::fromStdString(r.timing));
  };
}

// The optimum's search with a dialog that shows how far it is and stops it
// ("Arrêter": the command fails and changes nothing). The dialog holds the
// whole program while it is shown.
CommandResult optimum_with_dialog(Tmenu_f& menu, Tbd& bd) {
  QProgressDialog dialog(QString::fromUtf8(kOptimumProgressText), QStringLiteral("Arrêter"), 0, 1000, &menu);
  dialog.setObjectName("optimum_progress");
  dialog.setWindowTitle(QStringLiteral("Optimum (petits arbres)"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(300);
  SearchControl control;
  control.progress = [&dialog](std::uint64_t done, std::uint64_t total) {
    dialog.setValue(total ? static_cast<int>(done * 1000 / total) : 1000);
  };
  control.stop = [&dialog] {
    QCoreApplication::processEvents();
    return dialog.wasCanceled();
  };
  return simuler_optimum(bd, control);
}

}  // namespace

void wire_strategy_commands(Tmenu_f& menu) {
  menu.set_command("Stratg_casc", command(menu, [](Tbd& bd) { return simuler_cascade(bd); }));
  menu.set_command("Stratg_clt", command(menu, [](Tbd& bd) { return simuler_client(bd); }));
  // The cousins threshold is asked by the core through the window's port.
  menu.set_command("Stratg_commun", command(menu, [](Tbd& bd) { return simuler_commun(bd); }));
  menu.set_command("Stratg_anc", command(menu, [](Tbd& bd) { return simuler_ancetre(bd, true); }));
  menu.set_command("Simul_brute", command(menu, [](Tbd& bd) { return simuler_brute(bd); }));
  menu.set_command("Plac_1", command(menu, [](Tbd& bd) { return simuler_placement(bd, 1, remplir); }));
  menu.set_command("Plac_2", command(menu, [](Tbd& bd) { return simuler_placement(bd, 2, remplir); }));
  menu.set_command("Plac_anc", command(menu, [](Tbd& bd) { return simuler_ancetre(bd, false); }));
  menu.set_command("Simul_optimum",
                   command(menu, [&menu](Tbd& bd) { return optimum_with_dialog(menu, bd); }));
}

}  // namespace taviron::gui
