// taviron: the desktop program. `taviron [--home DIR] [--seed N] [--exporter
// KIND FILE]`: DIR is the program folder holding data/ and sauv/, by default
// the one store/program_home names (as for the runner); N makes every random draw of the run come from one
// repeatable stream; --exporter saves one result chart, or a sweep's chart,
// as PNG, SVG or PDF without showing a window, then ends.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "gui/exporter.h"
#include "gui/menu_f.h"
#include "gui/qt_french.h"
#include "results/charts.h"
#include "store/build_info.h"
#include "store/errors.h"
#include "store/program_home.h"
#include "store/random_source.h"

namespace fs = std::filesystem;

namespace {

// Without XDG_RUNTIME_DIR (a root shell, a job without a login session) Qt
// warns on standard error and falls back to a shared folder of /tmp: the
// program gives itself a private folder for the run instead, removed at the
// end.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given) return;
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "taviron-execution-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) return;  // Qt's own fallback then
    folder_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  fs::path folder_;
};

// A variable that is set and not empty.
bool set_variable(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

// The command line is read before Qt starts: --version, --help and the
// refusals answer on a machine without a display, and an export picks its
// platform first.
int main(int argc, char** argv) {
  const RuntimeFolder runtime_folder;
  std::error_code exe_error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", exe_error);
  const fs::path executable_folder = exe_error ? fs::current_path() : exe.parent_path();
  std::optional<std::string> home_text;
  std::optional<std::uint64_t> seed;
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  taviron::gui::ExportRequest exporter;
  bool exporting = false;
  bool export_options = false;
  // The options of --exporter, by name.
  auto export_option = [&](const QString& name) -> std::optional<QString>* {
    const std::pair<const char*, std::optional<QString>*> options[] = {{"--groupes", &exporter.groupes},
                                                                       {"--taille", &exporter.taille},
                                                                       {"--theme", &exporter.theme},
                                                                       {"--x", &exporter.x},
                                                                       {"--scenario", &exporter.scenario}};
    for (const auto& [n, field] : options)
      if (name == QLatin1String(n)) {
        export_options = true;
        return field;
      }
    return nullptr;
  };
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--home")) {
      if (i + 1 >= args.size()) {
        std::cerr << "L'option --home attend une valeur\n";
        return 2;
      }
      home_text = args[++i].toStdString();
      if (home_text->empty()) {
        std::cerr << "L'option --home attend un dossier : le texte vide n'en désigne aucun\n";
        return 2;
      }
    } else if (args[i] == QLatin1String("--seed")) {
      const std::string v = i + 1 < args.size() ? args[++i].toStdString() : std::string();
      seed = taviron::seed_from_text(v);
      if (!seed) {
        std::cerr << "Graine invalide : « " << v << " » (chiffres seulement, de 0 à 18446744073709551615)\n";
        return 2;
      }
    } else if (args[i] == QLatin1String("--exporter")) {
      // KIND FILE, or balayage DIR FILE.
      const int words = i + 1 < args.size() && args[i + 1] == QLatin1String("balayage") ? 3 : 2;
      if (i + words >= args.size()) {
        std::cerr
            << "L'option --exporter attend un graphique (" << taviron::gui::export_kinds()
            << ") et un fichier .png, .svg ou .pdf (balayage : le dossier du balayage, puis le fichier)\n";
        return 2;
      }
      exporter.kind = args[i + 1];
      if (words == 3) exporter.folder = args[i + 2];
      exporter.file = args[i + words];
      exporting = true;
      i += words;
    } else if (auto* option = export_option(args[i])) {
      if (i + 1 >= args.size()) {
        std::cerr << "L'option " << args[i].toStdString() << " attend une valeur\n";
        return 2;
      }
      *option = args[++i];
    } else if (args[i] == QLatin1String("--version")) {
      std::cout << taviron::version_line("taviron") << "\n";
      return 0;
    } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      std::cout
          << "Usage : taviron [--home DIR] [--seed N] [--exporter GRAPHIQUE FICHIER [OPTIONS]]\n"
             "        taviron --version | --help\n"
             "  --home DIR   dossier du programme (contient data/ et sauv/) ; sinon $TAVIRON_HOME, sinon\n"
             "               $XDG_DATA_HOME/taviron ou ~/.local/share/taviron (le dossier de l'exécutable\n"
             "               quand il est lancé depuis son dossier de construction)\n"
             "  --seed N     graine de tous les tirages aléatoires (exécution reproductible)\n"
             "  --version    la version et le commit du programme\n"
             "  --exporter GRAPHIQUE FICHIER   enregistre le graphique ("
          << taviron::chart_words(", ")
          << ") en PNG, SVG ou PDF (selon l'extension) sans ouvrir de fenêtre\n"
             "  --exporter balayage DOSSIER FICHIER   le graphique du resume.csv d'un balayage\n"
             "  options de --exporter :\n"
             "    --groupes tous|A-B   les groupes de barres A à B (par défaut : tous)\n"
             "    --taille LxH         la taille de l'image en pixels (par défaut 1280x720, historique "
             "1280x545)\n"
             "    --theme ecran|article  l'aspect des fenêtres (par défaut) ou celui d'un article\n"
             "    --x COLONNE          balayage : la colonne en abscisse (une option qui varie, scenario, ou "
             "une colonne de dérive)\n"
             "    --scenario N         balayage : le scénario tracé\n";
      try {
        std::cout << taviron::home_in_force(taviron::program_home(home_text, executable_folder)) << "\n";
      } catch (const std::exception& e) {
        std::cout << "Dossier du programme : aucun (" << taviron::user_message(e) << ")\n";
      }
      return 0;
    } else {
      std::cerr << "Option inconnue : " << args[i].toStdString() << "\n";
      return 2;
    }
  }
  if (export_options && !exporting) {
    std::cerr << "Les options --groupes, --taille, --theme, --x et --scenario vont avec --exporter\n";
    return 2;
  }
  fs::path home;
  try {
    home = taviron::program_home(home_text, executable_folder).folder;
  } catch (const std::exception& e) {
    std::cerr << taviron::user_message(e) << "\n";
    return 1;
  }
  // Without a display an export draws off screen; the window needs one.
  if (!set_variable("QT_QPA_PLATFORM") && !set_variable("DISPLAY") && !set_variable("WAYLAND_DISPLAY")) {
    if (!exporting) {
      std::cerr
          << "Aucun écran : ni DISPLAY ni WAYLAND_DISPLAY n'est défini. Sans écran, « taviron --exporter » "
             "enregistre les graphiques et taviron-cli fait chaque commande des menus.\n";
      return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TAVIRON"));
  // Qt's own buttons and dialogs speak French too.
  const QString french = taviron::gui::install_qt_french(app);
  if (exporting) {
    QString error = taviron::gui::run_export(home, exporter);
    if (error.isEmpty()) return 0;
    std::cerr << error.toStdString() << "\n";
    return 1;
  }
  if (!french.isEmpty()) std::cerr << french.toStdString() << "\n";
  taviron::gui::Tmenu_f window(home, seed);
  // Without a window manager "maximized" has no effect: start at the size of
  // the screen so the window is as wide either way.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  // The start-up sequence runs once the window has its maximized width.
  QTimer::singleShot(0, &window, [&window] { window.startup(); });
  return app.exec();
}
