// taviron: the desktop program. `taviron [--home DIR] [--seed N] [--exporter
// KIND FILE]`: DIR is the program folder holding data/ and sauv/, by default
// the executable's folder; N makes every random draw of the run come from one
// repeatable stream; --exporter saves one result chart as PNG or SVG without
// showing a window, then ends.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "gui/menu_f.h"
#include "gui/result_menu.h"
#include "store/random_source.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TAVIRON"));
  fs::path home = fs::path(QCoreApplication::applicationDirPath().toStdString());
  std::optional<std::uint64_t> seed;
  QStringList args = QCoreApplication::arguments();
  std::optional<std::pair<QString, QString>> exporter;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--home")) {
      if (i + 1 >= args.size()) {
        std::cerr << "L'option --home attend une valeur\n";
        return 2;
      }
      std::string text = args[++i].toStdString();
      std::error_code ec;
      if (!text.empty()) home = fs::absolute(fs::path(text), ec);
      if (text.empty() || ec) {
        std::cerr << "L'option --home attend un dossier : « " << text << " » n'en désigne aucun\n";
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
      if (i + 2 >= args.size()) {
        std::cerr << "L'option --exporter attend un graphique (clients, scenarios, potentiels, nouveaux, "
                     "historique) et un fichier .png ou .svg\n";
        return 2;
      }
      exporter = std::make_pair(args[i + 1], args[i + 2]);
      i += 2;
    } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      std::cout
          << "Usage : taviron [--home DIR] [--seed N] [--exporter GRAPHIQUE FICHIER]\n"
             "  --home DIR   dossier du programme (contient data/ et sauv/) ; par défaut celui de "
             "l'exécutable\n"
             "  --exporter GRAPHIQUE FICHIER   enregistre le graphique (clients, scenarios, potentiels, "
             "nouveaux, historique) en PNG ou SVG sans ouvrir de fenêtre\n";
      return 0;
    } else {
      std::cerr << "Option inconnue : " << args[i].toStdString() << "\n";
      return 2;
    }
  }
  if (exporter) {
    QString error = taviron::gui::export_chart(home, exporter->first, exporter->second);
    if (error.isEmpty()) return 0;
    std::cerr << error.toStdString() << "\n";
    return 1;
  }
  taviron::gui::Tmenu_f window(home, seed);
  // Without a window manager "maximized" has no effect: start at the size of
  // the screen so the window is as wide either way.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();
  // The start-up sequence runs once the window has its maximized width.
  QTimer::singleShot(0, &window, [&window] { window.startup(); });
  return app.exec();
}
