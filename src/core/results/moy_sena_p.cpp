/*
 * Averages each scenario file of save_dir into a row of reponse, then draws the chart and its
 * caption from that table. moyenne_par_scenario drives the work: form_of settles the title and
 * variant, scenario_files gives the reading order, scenario_statement writes one SQL text for all
 * files, and file_averages runs it on each. The insert and the select must agree on column order,
 * which is why both take it from scenario_columns. Because reponse is emptied and refilled on
 * every call, its content belongs to the last selection made.
 */
#include "results/moy_sena_p.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "persistence/table_files.h"
#include "results/averages.h"
#include "results/resultats_p.h"
#include "store/bd_p.h"
#include "store/clock_text.h"
#include "store/database.h"
#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

constexpr const char* kProgressText = "EXECUTION EN COURS.   PATIENTEZ  S.V.P.............";

bool matches_wildcard(const std::string& name) {
  const std::string prefix = "interrog_";
  // The length test asks for 9 + 3 = 12 characters, so that the prefix and the extension cannot
  // overlap.
  return name.size() >= prefix.size() + 3 && iequals(name.substr(0, prefix.size()), prefix) &&
         iequals(name.substr(name.size() - 3), ".db");
}

// The scenario number: the text after "interrog_" up to the first ".".
std::optional<int> scenario_number(const std::string& name) {
  // The 9 is the length of "interrog_", so the name must already have passed matches_wildcard.
  // "interrog_12.old.db" gives the text "12".
  std::string rest = name.substr(9);
  return parse_int(rest.substr(0, rest.find('.')));
}

// The result columns the family's scenario chart shows, in the order of
// reponse.
std::vector<std::string> scenario_columns(ResultFamily family) {
  const std::vector<Shown> shown = shown_in(ResultWindow::ScenarioChart, family);
  std::vector<std::string> out;
  // Walking result_columns rather than the shown strategies fixes the order and lists a column
  // once even when several strategies share it.
  for (const std::string& column : result_columns())
    if (std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.strategy->column == column; }))
      out.push_back(column);
  return out;
}

// The averages of one scenario file for the selection, under the column
// names of reponse (lower case), in one row, in the order of scenario_columns.
std::string scenario_statement(ScenarioSelection selection, ResultFamily family) {
  std::string cols;
  for (const std::string& column : scenario_columns(family)) {
    const std::string c = to_lower(column);
    // The column name is repeated after the closing parenthesis as the alias, as in "avg(a.x)x".
    cols += (cols.empty() ? "avg(a." : ",avg(a.") + c + ")" + c;
  }
  switch (selection) {
    case ScenarioSelection::Tous:
      return "select " + cols + " from interrog a";
    case ScenarioSelection::Potentiels:
      return "select " + cols + " from interrog a where a.pot='1'";
    case ScenarioSelection::Nouveaux:
      // The pairs of a client and an item with more than Seuil requests,
      // counted once per file (an indexed set) rather than once per row.
      return "select " + cols +
             " from interrog a where (a.client, a.dt) in"
             " (select b.client, b.dt from interrog b group by b.client, b.dt having count(*)>:s)";
  }
  return {};
}

struct Form {
  bool placements = false;
  bool change_rate_prefix = false;
  bool timed = false;
  std::string title;
};

// Simul 1 selects the placement form except for Nouveaux, which always uses the strategies. For
// example, Potentiels gives placements without timing under Simul 1, but strategies with the
// change-rate caption and a timing under Simul 2.
Form form_of(ScenarioSelection selection, int simul) {
  Form f;
  f.placements = selection != ScenarioSelection::Nouveaux && simul == 1;
  f.change_rate_prefix = selection == ScenarioSelection::Nouveaux || (!f.placements && simul == 2);
  f.timed = !f.placements && selection != ScenarioSelection::Tous;
  switch (selection) {
    case ScenarioSelection::Tous:
      f.title = "Moyenne par sénario (tous les clients)";
      break;
    case ScenarioSelection::Potentiels:
      f.title = "Moyenne par sénario (clients potentiels)";
      break;
    case ScenarioSelection::Nouveaux:
      f.title = "Moyenne par sénario (nouveaux clients potentiels)";
      break;
  }
  return f;
}

// Reads one file's averages; a file that is not a readable interrog table
// stops the command with a message naming it.
std::vector<Value> file_averages(const fs::path& file, const std::string& sql, int seuil) {
  try {
    check_table_file("interrog", file);
    auto copy = Database::open(file, OpenMode::ReadCopy);
    Statement st = copy->prepare(sql);
    // Only the Nouveaux statement contains ":s", so the other two have nothing to bind.
    if (sql.find(":s") != std::string::npos) st.bind(":s", Value{std::int64_t{seuil}});
    std::vector<Value> row;
    // An aggregate without "group by" returns one row even for an empty table; its averages are
    // then null.
    if (st.step())
      for (int i = 0; i < st.column_count(); ++i) row.push_back(st.column(i));
    return row;
  } catch (const TavironError& e) {
    const std::string name = file.filename().string();
    std::string what = e.what();
    // The file name is added only when the message lacks it, so that it does not appear twice.
    if (what.find(name) == std::string::npos)
      what = "Le fichier " + name + " n'est pas une table lisible : " + what;
    throw UserError(what);
  }
}

}  // namespace

std::vector<fs::path> scenario_files(const fs::path& folder) {
  struct Entry {
    std::optional<int> number;
    fs::path path;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened simply gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!matches_wildcard(name) || !it->is_regular_file(ec)) continue;
    entries.push_back({scenario_number(name), it->path()});
  }
  // Rebuilds the name from the parsed number, so a name with extra text such as
  // "interrog_7.old.db" does not count as the scenario's own file.
  auto own = [](const Entry& e) {
    return e.number && e.path.filename() == "interrog_" + std::to_string(*e.number) + ".db";
  };
  // The order decides which duplicate is used, because moyenne_par_scenario keeps the first file
  // of each number. Files without a number go last.
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.number.has_value() != b.number.has_value()) return a.number.has_value();
    if (a.number && *a.number != *b.number) return *a.number < *b.number;
    if (own(a) != own(b)) return own(a);
    return a.path.filename() < b.path.filename();
  });
  std::vector<fs::path> files;
  for (auto& e : entries) files.push_back(std::move(e.path));
  return files;
}

ScenarioChart moyenne_par_scenario(Tbd& bd, ScenarioSelection selection, char decimal_separator,
                                   ReponseTable where) {
  const Form form = form_of(selection, bd.settings.Simul);
  const ResultFamily family = form.placements ? ResultFamily::Placements : ResultFamily::Strategies;
  Database& db = bd.db();
  const auto start = std::chrono::system_clock::now();
  if (selection != ScenarioSelection::Tous) {
    // The stored threshold replaces the one in the settings; a null leaves the current setting in
    // place.
    Value stored = db.scalar("select Seuil from entete limit 1");
    if (!is_null(stored)) bd.settings.Seuil = static_cast<int>(value_int(stored));
  }
  const std::vector<fs::path> files = scenario_files(fs::path(bd.ctx.save_dir));
  const bool progress = selection == ScenarioSelection::Nouveaux;
  const int steps_maximum = static_cast<int>(files.size()) + 2;
  if (progress) bd.ui().steps_begin(steps_maximum, kProgressText);

  // A reader's rows go into a table of its own connection, which the
  // statements below find before the store's.
  if (where == ReponseTable::Private)
    db.exec("create temp table if not exists reponse as select * from main.reponse where 0");
  ScenarioChart result;
  std::vector<std::string> ignored;
  // An exception in this block closes the progress display before it goes on to the caller. Rows
  // already inserted are not removed here.
  try {
    db.exec("delete from reponse");
    const std::string sql = scenario_statement(selection, family);
    const std::vector<std::string> stored_cols = scenario_columns(family);
    std::string insert = "insert into reponse (Client";
    std::string marks = "?";
    for (const auto& c : stored_cols) {
      insert += ", " + c;
      marks += ", ?";
    }
    insert += ") values (" + marks + ")";
    // Prepared once and rerun for each file with new bindings.
    Statement ins = db.prepare(insert);
    std::vector<int> seen;
    for (const auto& file : files) {
      if (progress) bd.ui().campaign_step();
      auto n = scenario_number(file.filename().string());
      // Duplicates are dropped before the file is opened, so an unreadable one does not stop the
      // command.
      if (n && std::find(seen.begin(), seen.end(), *n) != seen.end()) {
        ignored.push_back(file.filename().string());
        continue;
      }
      std::vector<Value> averages = file_averages(file, sql, bd.settings.Seuil);
      // This test comes after the read, so a file without a usable number must still be readable.
      // Numbers outside the signed 16-bit range, such as 40000, get no row.
      if (!n || *n < -32768 || *n > 32767) continue;
      seen.push_back(*n);
      ins.bind(1, Value{std::int64_t{*n}});
      // Parameter 1 is the scenario number, so average i goes to parameter i + 2. Missing averages
      // are bound as null.
      for (std::size_t i = 0; i < stored_cols.size(); ++i)
        ins.bind(static_cast<int>(i + 2), i < averages.size() ? averages[i] : Value{});
      ins.run();
    }
  } catch (...) {
    if (progress) bd.ui().campaign_end();
    throw;
  }

  // The warning waits until the loop is over, so one message names all the ignored files.
  if (!ignored.empty()) {
    std::string names;
    for (const std::string& name : ignored) names += (names.empty() ? "" : ", ") + name;
    bd.ui().message(
        "attention : plusieurs fichiers pour un même scénario ; seul interrog_<n>.db est lu, " +
        std::string(ignored.size() == 1 ? "ce fichier est ignoré : " : "ces fichiers sont ignorés : ") +
        names);
  }
  ChartFigures& c = result.chart;
  c.title = form.title;
  c.bottom_bold = true;
  // reponse keeps the scenario number in Client; the figures name it scenario.
  c.label_column = "scenario";
  c.series = series_of(ResultWindow::ScenarioChart, family);
  std::string columns;
  for (const std::string& column : result_columns()) columns += ", " + column;
  // Ordering by rowid keeps the insertion order, which is the order of scenario_files.
  c.data = query_rows(db, "select Client scenario" + columns + " from reponse order by rowid");

  if (form.change_rate_prefix) {
    c.bottom_title = "Sénarios (Taux/Chang=" + std::to_string(bd.settings.Prob) + ")";
  } else {
    // The product of items and Nb_ecr is shown: 20 items with Nb_ecr at 5 read "NB/E=100".
    auto items = value_int(db.scalar("select count(*) from nb_donne"));
    c.bottom_title = "Sénarios (NB/E=" + std::to_string(items * bd.settings.Nb_ecr) + ")";
  }
  c.bottom_title += "\rMoyenne générale (Tous les sénarios): ";
  const std::vector<CaptionTerm> terms = caption_terms(ResultWindow::ScenarioCaption, family);
  Query req1 = bd.query();
  // These averages run over reponse, so each scenario weighs the same whatever its number of
  // requests: means of 2 and 4 seconds give 3, even if one file holds far more requests.
  req1.add("select " + term_averages(terms, "")).add("from reponse");
  append_averages(c.bottom_title, req1, terms, decimal_separator);
  if (progress) {
    // The maximum is two more than the number of files, so the loop alone cannot fill the bar;
    // this moves it to the end.
    bd.ui().campaign_position(steps_maximum);
    bd.ui().campaign_end();
  }
  // The start was taken before the threshold and the files were read, so the time covers the whole
  // operation.
  if (form.timed) result.timing = timing_message(start, std::chrono::system_clock::now());
  return result;
}

}  // namespace taviron
