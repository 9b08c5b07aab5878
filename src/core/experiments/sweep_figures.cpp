/*
 * Turns the text cells of a sweep's resume.csv into chart lines. The header and row widths are
 * checked on reading, because the later code indexes cells without bounds checks. The x column is
 * then settled, the rows are narrowed to one scenario when x is an option, and the kept rows are
 * grouped by strategy and combination. Cells are matched as text and parsed only where a number is
 * needed. Sorting comes last, since grouping refers to lines by position.
 */
#include "experiments/sweep_figures.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>

#include "results/figures.h"
#include "store/errors.h"

namespace taviron::experiments {

namespace {

namespace fs = std::filesystem;

// The columns resume.csv has after the option columns, and the drift ones.
const std::vector<std::string> kFixed = {
    "strategie", "scenario",    "lectures_changees", "taux",     "requetes_deplacees", "n",
    "echecs",    "temps_moyen", "ecart_type",        "ic95_bas", "ic95_haut"};
const std::vector<std::string> kDrift = {"lectures_changees", "taux", "requetes_deplacees"};
// ecart_type and the drift columns are left out: the chart never reads the first and copes without
// the others.
const std::vector<std::string> kRequired = {"strategie",   "scenario", "n",        "echecs",
                                            "temps_moyen", "ic95_bas", "ic95_haut"};
// A column without an entry here keeps its own name as the axis title.
struct AxisTitle {
  const char* column;
  const char* title;
};
const AxisTitle kAxisTitles[] = {{"scenario", "Scénario"},
                                 {"lectures_changees", "Lectures changées en écritures (requêtes)"},
                                 {"taux", "Taux du changement (%)"},
                                 {"requetes_deplacees", "Requêtes déplacées (requêtes)"}};

bool is_fixed(const std::string& c) { return std::find(kFixed.begin(), kFixed.end(), c) != kFixed.end(); }

// The whole cell must parse: "12 %" stops after 12 and gives nothing. Empty and malformed text
// both give nullopt, so a caller that must tell them apart looks at the text too, as cell_number
// does.
std::optional<double> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // Gives -1 for an absent column, which must be ruled out before calling cell.
  int column(const std::string& name) const {
    auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? -1 : static_cast<int>(it - header.begin());
  }
  const std::string& cell(std::size_t row, int column) const {
    return rows[row][static_cast<std::size_t>(column)];
  }
};

Table read_resume(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError("Fichier introuvable : " + file.string() + " (le balayage a-t-il été fusionné ?)");
  auto rows = read_csv(in);
  if (rows.empty()) throw UserError("Fichier vide : " + file.string());
  // A file with a header alone passes: the table then has no rows and the chart no lines.
  Table t{rows.front(), {rows.begin() + 1, rows.end()}};
  for (const auto& name : kRequired)
    if (t.column(name) < 0)
      throw UserError(file.string() + " n'a pas la colonne « " + name + " » d'un resume.csv de balayage");
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    if (t.rows[r].size() != t.header.size())
      throw UserError(file.string() + ", ligne " + std::to_string(r + 2) + " : " +
                      std::to_string(t.rows[r].size()) + " champs au lieu de " +
                      std::to_string(t.header.size()));
  return t;
}

// An absent column or an empty cell gives nullopt, which the chart shows as a gap; text that is
// not a number throws instead.
std::optional<double> cell_number(const Table& t, std::size_t row, const std::string& column,
                                  const fs::path& file) {
  const int c = t.column(column);
  if (c < 0) return std::nullopt;
  const std::string& text = t.cell(row, c);
  auto v = number(text);
  if (!text.empty() && !v)
    throw UserError(file.string() + ", ligne " + std::to_string(row + 2) + " : « " + text +
                    " » n'est pas un nombre (colonne " + column + ")");
  return v;
}

// The legend text and colour of a strategy: its first series in the charts.
std::pair<std::string, Rgb> legend_of(const std::string& runner) {
  // The windows are tried in this order, whatever order the strategy lists its series in. An
  // unknown runner, or one with no series in these windows, keeps its own word and the default
  // colour.
  if (const Strategy* s = find_strategy(runner))
    for (ResultWindow w :
         {ResultWindow::ScenarioChart, ResultWindow::HistoryChart, ResultWindow::ClientChart})
      for (const Appearance& a : s->shown)
        if (a.window == w) return {std::string(a.text), a.colour};
  return {runner, Rgb{}};
}

// A runner missing from the table ranks after all the known ones.
int strategy_rank(const std::string& runner) {
  const auto& all = strategies();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].runner == runner) return static_cast<int>(i);
  return static_cast<int>(all.size());
}

}  // namespace

SweepFigures sweep_figures(const fs::path& dir, const std::optional<std::string>& x,
                           const std::optional<int>& scenario) {
  const fs::path file = dir / "resume.csv";
  const Table t = read_resume(file);
  std::vector<std::string> options;
  for (const auto& c : t.header)
    if (!is_fixed(c)) options.push_back(c);

  SweepFigures f;
  f.x_column = x ? *x : (options.empty() ? "scenario" : options.front());
  const bool along_option = std::find(options.begin(), options.end(), f.x_column) != options.end();
  const bool drift =
      std::find(kDrift.begin(), kDrift.end(), f.x_column) != kDrift.end() && t.column(f.x_column) >= 0;
  // Past this check the x column is known to exist in the header, which the cell lookups below
  // rely on.
  if (!along_option && !drift && f.x_column != "scenario") {
    std::string choices;
    for (const auto& o : options) choices += o + ", ";
    choices += "scenario";
    for (const auto& d : kDrift)
      if (t.column(d) >= 0) choices += ", " + d;
    throw UserError("--x " + f.x_column + " : " + file.string() +
                    " n'a pas cette colonne ; au choix : " + choices);
  }
  // Rows are filtered by scenario only along an option, so the argument would have no effect on
  // the other axes.
  if (!along_option && scenario)
    throw UserError("--scenario ne va qu'avec une option en abscisse, pas avec --x " + f.x_column);

  // Along an option, one scenario: the one asked, or the smallest.
  std::optional<int> drawn;
  if (along_option) {
    // The set is ordered, so its first element is the smallest scenario, the default below.
    std::set<int> present;
    for (std::size_t r = 0; r < t.rows.size(); ++r)
      present.insert(static_cast<int>(*cell_number(t, r, "scenario", file)));
    if (scenario && !present.contains(*scenario))
      throw UserError("--scenario " + std::to_string(*scenario) + " : " + file.string() +
                      " n'a pas ce scénario");
    // Without rows nothing is drawn, and the subtitle then names no scenario.
    if (!present.empty()) drawn = scenario ? *scenario : *present.begin();
  }

  f.title = "Temps de réponse moyen par stratégie";
  f.subtitle = drawn ? "scénario " + std::to_string(*drawn) +
                           ", moyenne sur les graines, intervalle de confiance à 95 %"
                     : "moyenne sur les graines, intervalle de confiance à 95 %";
  f.x_title = f.x_column;
  for (const auto& a : kAxisTitles)
    if (f.x_column == a.column) f.x_title = a.title;

  const int x_col = t.column(f.x_column);
  std::vector<std::size_t> kept;
  for (std::size_t r = 0; r < t.rows.size(); ++r)
    if (!drawn || static_cast<int>(*cell_number(t, r, "scenario", file)) == *drawn) kept.push_back(r);
  // One empty or non-numeric cell among the kept rows makes the whole axis categorical. The
  // emptiness test is needed because all_of is true on an empty range.
  f.numeric_x = !kept.empty() && std::all_of(kept.begin(), kept.end(), [&](std::size_t r) {
    return number(t.cell(r, x_col)).has_value();
  });
  // Distinct values are compared as text and kept in file order: "1" and "1.0" would be two
  // values.
  for (std::size_t r : kept) {
    const std::string& v = t.cell(r, x_col);
    if (std::find(f.x_values.begin(), f.x_values.end(), v) == f.x_values.end()) f.x_values.push_back(v);
  }
  if (f.numeric_x)
    std::stable_sort(f.x_values.begin(), f.x_values.end(),
                     [](const std::string& a, const std::string& b) { return *number(a) < *number(b); });

  // One line per strategy and combination of the other options.
  std::vector<std::string> others;
  for (const auto& o : options)
    if (o != f.x_column) others.push_back(o);
  // A campaign's rows (their drift filled) and the `simuler` rows of the
  // same strategy are separate lines; the campaign's says so when both are drawn.
  auto campaign_row = [&](std::size_t r) {
    // One filled drift cell is enough, and drift columns the file lacks are skipped.
    for (const auto& d : kDrift) {
      const int c = t.column(d);
      if (c >= 0 && !t.cell(r, c).empty()) return true;
    }
    return false;
  };
  // Judged on the kept rows only: when they are all of one kind, no line needs the "campagne"
  // mark.
  const bool mixed = std::any_of(kept.begin(), kept.end(), campaign_row) &&
                     !std::all_of(kept.begin(), kept.end(), campaign_row);
  // Numbers the combinations by first appearance, across strategies, so that lines of different
  // strategies with the same combination share a variant.
  std::map<std::string, int> variants;
  // Maps strategy and combination to a position in f.lines; positions stay valid as the vector
  // grows, but not once it is sorted.
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  const int strategie = t.column("strategie");
  for (std::size_t r : kept) {
    std::string combination;
    // With x on scenario, options seuil and nb-repliq at 5 and 2 give "seuil=5, nb-repliq=2",
    // followed by ", campagne" for a marked campaign row.
    for (const auto& o : others)
      combination += (combination.empty() ? "" : ", ") + o + "=" + t.cell(r, t.column(o));
    const bool of_campaign = mixed && campaign_row(r);
    if (of_campaign) combination += std::string(combination.empty() ? "" : ", ") + "campagne";
    // The size is taken before the insertion, so the first combination gets 0 and the next new one
    // 1; a known combination keeps its number.
    const int variant = variants.emplace(combination, static_cast<int>(variants.size())).first->second;
    const std::string& runner = t.cell(r, strategie);
    // An existing entry is left alone, and fresh says whether a line must be created at that
    // position.
    auto [it, fresh] = index.emplace(std::make_pair(runner, combination), f.lines.size());
    if (fresh) {
      auto [text, colour] = legend_of(runner);
      f.lines.push_back(
          {runner, combination.empty() ? text : text + " (" + combination + ")", colour, variant, {}});
    }
    SweepPoint p;
    p.x = t.cell(r, x_col);
    p.x_value = f.numeric_x ? number(p.x) : std::nullopt;
    p.temps_moyen = cell_number(t, r, "temps_moyen", file);
    p.ic95_bas = cell_number(t, r, "ic95_bas", file);
    p.ic95_haut = cell_number(t, r, "ic95_haut", file);
    // An empty count becomes 0, unlike the mean and the bounds above, which stay empty.
    p.n = static_cast<int>(cell_number(t, r, "n", file).value_or(0));
    p.echecs = static_cast<int>(cell_number(t, r, "echecs", file).value_or(0));
    f.lines[it->second].points.push_back(std::move(p));
  }
  // Each point's x cell comes from a kept row, so it is always found in x_values.
  auto place = [&](const std::string& v) {
    return std::find(f.x_values.begin(), f.x_values.end(), v) - f.x_values.begin();
  };
  // Sorting by position in x_values serves numeric and categorical axes alike; points with the
  // same x keep their file order.
  for (auto& l : f.lines)
    std::stable_sort(l.points.begin(), l.points.end(),
                     [&](const SweepPoint& a, const SweepPoint& b) { return place(a.x) < place(b.x); });
  // Lines follow the strategy table, then the variant number. This must wait until the last use of
  // index.
  std::stable_sort(f.lines.begin(), f.lines.end(), [](const SweepLine& a, const SweepLine& b) {
    return std::make_pair(strategy_rank(a.strategie), a.variant) <
           std::make_pair(strategy_rank(b.strategie), b.variant);
  });
  return f;
}

}  // namespace taviron::experiments
