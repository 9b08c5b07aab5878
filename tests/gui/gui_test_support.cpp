/*
 * Runs the program's windows without a person: dialogs are answered through hooks, trees and
 * requests are made directly in the database, and modal windows are handled from inside their own
 * event loop. The hooks are one shared set. A recorder installs its own when built and clears them
 * when destroyed, without restoring earlier ones, so two recorders must not overlap.
 * start_main_window uses one itself and has to be called before a test creates its own.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "gui/gui_port.h"
#include "gui/menu_f.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "support/structures.h"
#include "workload/distrib_req_p.h"

namespace taviron::guitest {
using gui::DialogHooks;
using gui::set_dialog_hooks;

RecordedDialogs::RecordedDialogs() {
  DialogHooks hooks;
  hooks.message = [this](const QString& m) { messages << m; };
  hooks.input = [](const QString&, const QString&, const QString& d) { return std::optional<QString>(d); };
  set_dialog_hooks(std::move(hooks));
}

RecordedDialogs::~RecordedDialogs() { set_dialog_hooks({}); }

ScriptedDialogs::ScriptedDialogs() {
  DialogHooks h;
  h.message = [this](const QString& m) {
    messages << m;
    if (on_message) on_message(m);
  };
  h.input = [this](const QString& c, const QString& p, const QString& d) -> std::optional<QString> {
    boxes.push_back({c, p, d});
    if (answers.empty()) return d;
    std::optional<QString> a = answers.front();
    answers.pop_front();
    return a;
  };
  set_dialog_hooks(std::move(h));
}

ScriptedDialogs::~ScriptedDialogs() { set_dialog_hooks({}); }

QStringList ScriptedDialogs::captions() const {
  QStringList out;
  for (const Box& b : boxes) out << b.caption;
  return out;
}

std::unique_ptr<gui::Tmenu_f> start_main_window(const Home& home) {
  auto w = std::make_unique<gui::Tmenu_f>(home.path());
  w->resize(1280, 800);
  RecordedDialogs quiet;
  if (!w->startup()) return nullptr;
  return w;
}

void distribute_requests(Tbd& bd, const std::string& mean) {
  Tdistrib_req_f req(bd);
  req.on_show();
  req.mean_text = mean;
  req.distribuer();
  req.on_close();
}

void generate_tree(Tbd& bd, int levels, int view_width) {
  test::StructurePlan plan;
  plan.levels = levels;
  plan.view_width = view_width;
  plan.replicated_levels.clear();
  for (int l = 0; l < levels; ++l) plan.replicated_levels.push_back(l);
  test::generate_structure(bd, plan);
  cherche_clt_repliq(bd);
}

void with_modal(const std::function<void()>& open, const std::function<void()>& inside) {
  // A zero timer fires once an event loop runs, here the one that open() starts, so it must be
  // queued before open() blocks. If no window opens, the call stays queued until events are next
  // processed.
  QTimer::singleShot(0, inside);
  // Being local, the timer is cancelled as soon as open() returns.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  watchdog.start(5000);
  open();
}

QString save_screenshot(QWidget& widget, const QString& name) {
  QString file = save_screenshot_path(name);
  widget.grab().save(file);
  return file;
}

QString save_screenshot_path(const QString& name) {
  QDir().mkpath(QStringLiteral(TAVIRON_SCREENSHOT_DIR));
  QString file = QStringLiteral(TAVIRON_SCREENSHOT_DIR) + "/" + name + ".png";
  // If saving fails, no picture from an earlier run is left to be taken for the new one.
  QFile::remove(file);
  return file;
}

}  // namespace taviron::guitest
