/*
 * Connects two menu items to the import and export of tree files. Each handler asks for a file
 * and, unless the dialog was cancelled, calls the matching function, which can also be used
 * without a dialog.
 */
#include "gui/tree_exchange_menu.h"

#include <QString>

#include "exchange/tree_files.h"
#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"

namespace taviron::gui {

namespace {

// The dialog "TreeDialog" on tree files; empty when cancelled.
QString choose_tree_file(QWidget* parent, bool save) {
  return choose_file(parent, QStringLiteral("TreeDialog"),
                     save ? QStringLiteral("Exporter l'arbre") : QStringLiteral("Importer un arbre"),
                     QStringLiteral("Arbres (*.csv *.json)"), save, QStringLiteral("csv"));
}

}  // namespace

void importer_arbre(Tmenu_f& menu, Tbd& bd, const std::filesystem::path& file) {
  TreeImportOptions options;
  // Read at each import, so the layout follows the window's present width.
  options.window_width = menu.width();
  import_tree(bd, file, options);
  // Runs on the tree just loaded and before the redraw. If import_tree throws, neither happens and
  // the old drawing stays.
  cherche_clt_repliq(bd);
  menu.redraw();
}

void exporter_arbre(Tbd& bd, const std::filesystem::path& file) { export_tree(bd, file); }

void wire_tree_exchange_commands(Tmenu_f& menu, Tbd& bd) {
  // The handlers keep references, so menu and bd must outlive the commands.
  menu.set_command("Importer_arbre", [&menu, &bd] {
    const QString file = choose_tree_file(&menu, false);
    if (!file.isEmpty()) importer_arbre(menu, bd, file.toStdString());
  });
  menu.set_command("Exporter_arbre", [&menu, &bd] {
    const QString file = choose_tree_file(&menu, true);
    if (!file.isEmpty()) exporter_arbre(bd, file.toStdString());
  });
}

}  // namespace taviron::gui
