#include "gui/tree_exchange_menu.h"

#include <QFileDialog>

#include "exchange/tree_files.h"
#include "gui/menu_f.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"

namespace taviron::gui {

namespace {

// The non-native dialog "TreeDialog" on tree files; empty when cancelled.
QString choose_tree_file(QWidget* parent, bool save) {
  QFileDialog dialog(parent, save ? QStringLiteral("Exporter l'arbre") : QStringLiteral("Importer un arbre"));
  dialog.setObjectName("TreeDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Arbres (*.csv *.json)"));
  if (save) dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

void importer_arbre(Tmenu_f& menu, Tbd& bd, const std::filesystem::path& file) {
  TreeImportOptions options;
  options.window_width = menu.width();
  import_tree(bd, file, options);
  cherche_clt_repliq(bd);
  menu.redraw();
}

void exporter_arbre(Tbd& bd, const std::filesystem::path& file) { export_tree(bd, file); }

void wire_tree_exchange_commands(Tmenu_f& menu, Tbd& bd) {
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
