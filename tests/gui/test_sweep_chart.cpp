// The chart of a small real sweep (two thresholds, three seeds, two
// strategies): every point and interval bar is the figure of resume.csv, a
// strategy that gave no time at a threshold leaves a gap, and the export
// writes the three formats or refuses with nothing written.
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProcess>
#include <QtTest>
#include <fstream>

#include "experiments/sweep_figures.h"
#include "gui/exporter.h"
#include "gui/sweep_chart.h"
#include "gui_test_support.h"
#include "results/figures.h"

using namespace taviron;
using namespace taviron::gui;
namespace fs = std::filesystem;

namespace {

// At threshold 8 the 3-level trees have no potential client: the cascade
// stops, the best ancestor and the static run still give times.
constexpr const char* kPlan = R"({
  "structure": {"niveaux": [3], "repliq": ["0,1"]},
  "requetes": {"moyenne": [10]},
  "parametres": {"seuil": [3, 8]},
  "simuler": ["cascade", "ancetre", "brute"],
  "graines": [1, 2, 3]
})";

// resume.csv's rows as name -> text.
std::vector<std::map<std::string, std::string>> resume_rows(const fs::path& dir) {
  std::ifstream in(dir / "resume.csv", std::ios::binary);
  auto rows = read_csv(in);
  std::vector<std::map<std::string, std::string>> out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    std::map<std::string, std::string> row;
    for (std::size_t c = 0; c < rows[0].size(); ++c) row[rows[0][c]] = rows[r][c];
    out.push_back(row);
  }
  return out;
}

}  // namespace

class SweepChartTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  fs::path sweep_;

  QString out(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() {
    const fs::path root = dir_.path().toStdString();
    std::ofstream(root / "plan.json") << kPlan;
    sweep_ = root / "sweep";
    QProcess p;
    p.start(QStringLiteral(TAVIRON_CLI_PATH),
            {"balayage", QString::fromStdString((root / "plan.json").string()), "--sortie",
             QString::fromStdString(sweep_.string()), "--jobs", "3"});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
  }

  void points_and_bars_are_the_figures_of_the_file() {
    SweepChartView view;
    view.set_figures(experiments::sweep_figures(sweep_, std::nullopt, std::nullopt), ChartTheme::Ecran);
    const auto& f = view.figures();
    QCOMPARE(f.x_column, std::string("seuil"));
    QCOMPARE(f.lines.size(), std::size_t{3});
    const auto rows = resume_rows(sweep_);
    QCOMPARE(rows.size(), std::size_t{6});
    std::size_t with_interval = 0;
    for (const auto& row : rows) {
      // The line of the row's strategy, its bar at the row's threshold.
      std::size_t line = 0;
      while (line < f.lines.size() && f.lines[line].strategie != row.at("strategie")) ++line;
      QVERIFY2(line < f.lines.size(), row.at("strategie").c_str());
      const auto bar = std::find_if(
          view.interval_bars().begin(), view.interval_bars().end(),
          [&](const SweepChartView::IntervalBar& b) { return b.line == line && b.x == row.at("seuil"); });
      if (row.at("ic95_bas").empty()) {
        QVERIFY(bar == view.interval_bars().end());
        continue;
      }
      ++with_interval;
      QVERIFY(bar != view.interval_bars().end());
      QCOMPARE(bar->low, std::stod(row.at("ic95_bas")));
      QCOMPARE(bar->high, std::stod(row.at("ic95_haut")));
      // Drawn from the low bound up to the high one.
      const auto points = bar->series->points();
      QCOMPARE(points[2].y(), bar->low);
      QCOMPARE(points[3].y(), bar->high);
      QVERIFY(!view.chart()->legend()->markers(bar->series).at(0)->isVisible());
    }
    QCOMPARE(view.interval_bars().size(), with_interval);
    QVERIFY(with_interval >= 4);
    // The lines' points are the means, and no point is a zero.
    for (std::size_t l = 0; l < f.lines.size(); ++l)
      for (QLineSeries* piece : view.pieces()[l])
        for (const QPointF& p : piece->points()) QVERIFY(p.y() > 0);
  }

  void a_strategy_without_time_leaves_a_gap() {
    const auto rows = resume_rows(sweep_);
    const auto stopped = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
      return r.at("strategie") == "cascade" && r.at("seuil") == "8";
    });
    QVERIFY(stopped != rows.end());
    QCOMPARE(stopped->at("temps_moyen"), std::string());
    QCOMPARE(stopped->at("echecs"), std::string("3"));
    SweepChartView view;
    view.set_figures(experiments::sweep_figures(sweep_, std::nullopt, std::nullopt), ChartTheme::Ecran);
    QCOMPARE(view.figures().lines[0].strategie, std::string("cascade"));
    // One piece with the point at threshold 3 only.
    QCOMPARE(view.pieces()[0].size(), std::size_t{1});
    QCOMPARE(view.pieces()[0][0]->count(), 1);
  }

  void exports_in_three_formats_and_refusals() {
    for (const char* theme : {"ecran", "article"}) {
      ExportRequest r;
      r.kind = "balayage";
      r.folder = QString::fromStdString(sweep_.string());
      r.theme = theme;
      for (const char* suffix : {".png", ".svg", ".pdf"}) {
        r.file = out(QString("balayage_%1%2").arg(theme, suffix));
        QCOMPARE(run_export({}, r), QString());
        QVERIFY(QFileInfo(r.file).size() > 1000);
      }
      QCOMPARE(QImage(out(QString("balayage_%1.png").arg(theme))).size(), QSize(1280, 720));
      QFile::copy(out(QString("balayage_%1.png").arg(theme)),
                  guitest::save_screenshot_path(QString("export_balayage_%1").arg(theme)));
    }
    struct Refusal {
      const char* name;
      const char* x;
      const char* scenario;
      const char* groupes;
      const char* says;
    };
    const Refusal refusals[] = {{"unknown column", "moyenne", nullptr, nullptr, "--x moyenne"},
                                {"absent scenario", nullptr, "3", nullptr, "--scenario 3"},
                                {"not a scenario number", nullptr, "trois", nullptr, "--scenario"},
                                {"groups of a bar chart", nullptr, nullptr, "1-2", "--groupes"}};
    for (const Refusal& f : refusals) {
      ExportRequest r;
      r.kind = "balayage";
      r.folder = QString::fromStdString(sweep_.string());
      r.file = out("refused.png");
      if (f.x) r.x = f.x;
      if (f.scenario) r.scenario = f.scenario;
      if (f.groupes) r.groupes = f.groupes;
      const QString message = run_export({}, r);
      QVERIFY2(message.contains(f.says), qPrintable(QString(f.name) + ": " + message));
      QVERIFY2(!QFile::exists(r.file), f.name);
    }
  }
};

QTEST_MAIN(SweepChartTest)
#include "test_sweep_chart.moc"
