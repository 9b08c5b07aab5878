// `taviron --exporter`: a result chart (clients, scenarios, potentiels,
// nouveaux, historique) of a program folder, or the chart of a sweep's
// resume.csv (balayage), written as PNG, SVG or PDF without showing a
// window. main.cpp reads the words into an ExportRequest; run_export checks
// them all before it reads anything.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "results/charts.h"

namespace taviron::gui {

struct ExportRequest {
  QString kind;
  QString folder;  // balayage: the sweep's output folder
  QString file;
  // The export options as typed; unset: their defaults.
  std::optional<QString> groupes;   // "tous" or "A-B"
  std::optional<QString> taille;    // "LxH"
  std::optional<QString> theme;     // "ecran" or "article"
  std::optional<QString> x;         // balayage: the column along the x axis
  std::optional<QString> scenario;  // balayage: the scenario drawn
};

// The kinds, as the usage lines list them.
// What --exporter draws: the result charts by name, and the sweep summary.
std::string export_kinds();

// The figures of the result chart `kind` of the program folder `home`, as
// the export draws them (read only). Throws UserError or StoreError.
ChartFigures home_chart(const std::filesystem::path& home, ChartKind kind);

// The chart of the request on the program folder `home`, with save_dir as
// the runner leaves it. Returns an empty text on success, else the French
// message to print; nothing is written on a refusal.
QString run_export(const std::filesystem::path& home, const ExportRequest& request);

}  // namespace taviron::gui
