/*
 * Carries out one picture export described by an ExportRequest. run_export splits on the kind:
 * "balayage" works from a results folder through export_sweep, while the other kinds open the
 * home's store in home_chart and pass the figures to export_figures. Helpers report bad options by
 * throwing, and run_export turns the exception into the text it returns, so an empty string means
 * success.
 */
#include "gui/exporter.h"

#include "gui/chart_picture.h"
#include "gui/chart_theme.h"
#include "gui/result_chart.h"
#include "gui/result_menu.h"
#include "gui/sweep_chart.h"
#include "mainwindow/menu_p.h"
#include "persistence/save_folders.h"
#include "results/charts.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/home_lock.h"
#include "store/program_home.h"

namespace fs = std::filesystem;

namespace taviron::gui {

namespace {

// Default height of the Historique chart when no size is given; the other kinds use 720.
constexpr int kHistoryHeight = 545;

ChartTheme theme_of(const ExportRequest& r) {
  if (!r.theme) return ChartTheme::Ecran;
  auto t = chart_theme(*r.theme);
  if (!t) throw UserError("--theme attend ecran ou article, pas « " + r.theme->toStdString() + " »");
  return *t;
}

}  // namespace

ChartFigures home_chart(const fs::path& home, ChartKind kind) {
  // An export only reads: it creates no home and shares the home with other
  // readers, its per-scenario rows kept in its own connection (a home
  // without a store yet gets one first, under the writer's lock).
  std::error_code ec;
  // With an error code passed, a path that cannot be examined counts as no directory instead of
  // throwing a filesystem error.
  if (!fs::is_directory(home, ec)) throw UserError(no_home_message(home));
  const bool existing = fs::exists(home / "data" / "simul.db", ec);
  // Taken before the store is opened and declared before bd, so it is released only after bd is
  // destroyed. Lock kind and start-up access both follow from existing and must stay matched:
  // shared with read-only, exclusive with read-write.
  HomeLock lock(home / "data", existing ? LockKind::Shared : LockKind::Exclusive);
  Tbd bd(home);
  RecordingUserPort port;
  bd.set_ui(port);
  startup_store_steps(bd, 1280, existing ? StartupAccess::ReadOnly : StartupAccess::ReadWrite,
                      NbEcrAtStart::Stored);
  restore_save_dir(bd);
  return chart_figures(bd, kind, decimal_separator(), ReponseTable::Private).chart;
}

namespace {

// Theme, size, groups and suffix are checked before home_chart, so a bad option is refused without
// locking the home or opening its store.
void export_result_chart(const fs::path& home, ChartKind kind, const ExportRequest& r) {
  ChartExport how;
  how.theme = theme_of(r);
  how.size =
      r.taille ? picture_size(*r.taille) : QSize(1280, kind == ChartKind::Historique ? kHistoryHeight : 720);
  how.groups = r.groupes ? group_range(*r.groupes) : std::nullopt;
  if (!picture_format(r.file))
    throw UserError("Le fichier de l'image doit finir par .png, .svg ou .pdf : " + r.file.toStdString());
  export_figures(home_chart(home, kind), how, r.file);
}

}  // namespace

std::string export_kinds() { return chart_words(", ") + ", balayage"; }

QString run_export(const fs::path& home, const ExportRequest& r) {
  try {
    if (r.kind == QLatin1String("balayage")) {
      if (r.groupes) throw UserError("--groupes ne vaut pas pour --exporter balayage");
      std::optional<int> scenario;
      if (r.scenario) {
        bool ok = false;
        // toInt clears ok for text such as "abc"; "-1" does parse, hence the separate test for
        // negatives. Without the option, scenario stays empty.
        scenario = r.scenario->toInt(&ok);
        if (!ok || *scenario < 0)
          throw UserError("--scenario attend un numéro de scénario, pas « " + r.scenario->toStdString() +
                          " »");
      }
      const ChartTheme theme = theme_of(r);
      const QSize size = r.taille ? picture_size(*r.taille) : QSize(1280, 720);
      export_sweep(fs::path(r.folder.toStdString()),
                   r.x ? std::optional<std::string>(r.x->toStdString()) : std::nullopt, scenario, theme, size,
                   r.file);
      return {};
    }
    // The counterpart of the --groupes refusal above: an option of the other branch is refused
    // rather than silently ignored.
    if (r.x || r.scenario) throw UserError("--x et --scenario ne valent que pour --exporter balayage");
    auto kind = chart_kind(r.kind.toStdString());
    if (!kind)
      throw UserError("--exporter : " + export_kinds() + " attendu, pas « " + r.kind.toStdString() + " »");
    export_result_chart(home, *kind, r);
    return {};
  } catch (const std::exception& e) {
    return QString::fromStdString(user_message(e));
  }
}

}  // namespace taviron::gui
