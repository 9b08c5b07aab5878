/*
 * Reads the facts of one program folder from its database, turns result rows into JSON and back,
 * and lists in French where two such records differ. describe_home and the two row builders query
 * the store or take campaign summaries; rows_json and rows_from_json must agree on the row keys,
 * since figure_differences rebuilds its rows through the second. Problems in what the user gave
 * become UserError, while a campaign scenario without an expected mean is a StoreError. Nothing is
 * kept between calls.
 */
#include "experiments/manifest.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "campaigns/campaign_frame.h"
#include "store/build_info.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/strategy_table.h"
#include "strategies/strategy_commands.h"

namespace taviron::experiments {
namespace fs = std::filesystem;
namespace {

// The strategies a campaign's scenario files hold, in the campaign's order.
std::vector<CampaignColumn> columns_of_campaign(const std::string& kind) {
  std::optional<CampaignKind> k = campaign_of(kind);
  if (!k) throw UserError("Campagne inconnue : " + kind);
  return campaign_columns(*k);
}

// A missing mean is written as null rather than left out, because get_time needs the key to be
// there when the row is read back.
Json optional_json(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// A row's figures as a difference shows them.
std::string row_text(const ResultRow& r) {
  auto time = [](const std::optional<double>& v) { return v ? number_text(*v) : std::string("-"); };
  std::string out = "statut " + r.statut + ", temps_moyen " + time(r.temps_moyen) +
                    ", temps_moyen_potentiels " + time(r.temps_moyen_potentiels);
  // The optional is tested, not its number, so a drift of 0 is still shown and only an unset one
  // is left out.
  const std::pair<const char*, std::optional<std::int64_t>> drift[] = {
      {"lectures_changees", r.drift.lectures_changees},
      {"taux", r.drift.taux},
      {"requetes_deplacees", r.drift.requetes_deplacees}};
  for (const auto& [name, v] : drift)
    if (v) out += std::string(", ") + name + " " + std::to_string(*v);
  return "(" + out + ")";
}

// Runs a query whose first column is a number and returns that of the first row, or 0 when the
// query gives no row.
std::int64_t count(Database& db, std::string_view sql) {
  Statement st = db.prepare(sql);
  return st.step() ? st.column_int(0) : 0;
}

}  // namespace

Json manifest_header() {
  return {{"programme", "taviron-cli"}, {"version", program_version()}, {"commit", build_commit()}};
}

Json describe_home(Database& db) {
  Json settings = Json::object();
  {
    // The column list is built from settings_table, so a setting declared there is recorded
    // without a change here.
    std::string fields;
    for (const SettingDecl& s : settings_table())
      fields += (fields.empty() ? "" : ", ") + std::string(s.field);
    Statement st = db.prepare("select " + fields + " from entete");
    // Only the first row of entete is read, and an empty table leaves an empty object. Values are
    // kept as text, with null for an unset column, so a later comparison is one of texts.
    if (st.step())
      for (int i = 0; i < st.column_count(); ++i)
        settings[st.column_name(i)] = st.column_is_null(i) ? Json(nullptr) : Json(st.column_text(i));
  }
  Json levels = Json::array();
  // Stands when no level has a Taille; otherwise the first non-null one in level order replaces
  // it, and size_seen keeps later levels from changing it.
  std::int64_t taille = 1000;
  {
    Statement st = db.prepare(
        "select Niveau, Nb_noeud, Repliq, Nb_repliq1, Nb_repliq2, Nb_repliq3, Nb_repliq4, Taille from niveau "
        "order by Niveau");
    bool size_seen = false;
    while (st.step()) {
      Json counts = Json::array();
      // Columns 3 to 6 are Nb_repliq1 to Nb_repliq4 of the query above. A null counts as 0, so the
      // list has four entries at each level.
      for (int k = 3; k <= 6; ++k) counts.push_back(st.column_is_null(k) ? 0 : st.column_int(k));
      levels.push_back({{"niveau", st.column_int(0)},
                        {"noeuds", st.column_is_null(1) ? 0 : st.column_int(1)},
                        {"repliq", st.column_text(2)},
                        {"repliques", counts}});
      if (!size_seen && !st.column_is_null(7)) taille = st.column_int(7), size_seen = true;
    }
  }
  Json placed = Json::array();
  // Counts, per column, the rows of distrib holding 0 or more; a null fails the comparison and is
  // not counted.
  for (const char* col : {"D1", "D2", "D3", "D4"})
    placed.push_back(count(db, std::string("select count(*) from distrib where ") + col + ">=0"));
  // Level 0 has a row of its own but is not counted: rows for levels 0, 1, 2 and 3 give "niveaux"
  // 3. The empty case is handled apart so that it gives 0, not -1.
  Json tree = {{"niveaux", levels.empty() ? 0 : static_cast<std::int64_t>(levels.size()) - 1},
               {"noeuds", count(db, "select count(*) from distrib")},
               {"taille_mo", taille},
               {"repliques_placees", placed},
               {"par_niveau", levels}};
  Json items = Json::array();
  {
    // In SQLite a comparison yields 1 or 0, so each sum counts the matching requests. The fixed
    // order matters, as figure_differences compares the lists entry by entry.
    Statement st = db.prepare("select Dt, sum(RW='0'), sum(RW='1') from demande group by Dt order by Dt");
    while (st.step())
      items.push_back(
          {{"donnee", st.column_text(0)}, {"lectures", st.column_int(1)}, {"ecritures", st.column_int(2)}});
  }
  Json workload = {{"demande", count(db, "select count(*) from demande")},
                   {"interrog", count(db, "select count(*) from interrog")},
                   {"client_pot", count(db, "select count(*) from client_pot")},
                   {"par_donnee", items}};
  return {{"reglages", settings}, {"arbre", tree}, {"charge", workload}};
}

ResultRow strategy_row(Database& db, const std::string& strategy) {
  const Strategy* s = find_strategy(strategy);
  if (!s) throw UserError("Stratégie inconnue : " + strategy);
  Averages a = average_response(db, std::string(s->column));
  return timed_row(strategy, 0, a.all, a.pot);
}

std::vector<ResultRow> campaign_rows(const std::string& kind, const std::vector<ScenarioSummary>& scenarios) {
  const auto cols = columns_of_campaign(kind);
  // Finds a scenario's mean by column name. A column that is listed with no value returns an empty
  // mean, whereas a column that is not listed at all throws.
  auto mean_of = [](const std::vector<std::pair<std::string, std::optional<double>>>& means,
                    const std::string& column, int scenario) {
    for (const auto& [name, mean] : means)
      if (name == column) return mean;
    throw StoreError("Campagne : le scénario " + std::to_string(scenario) + " n'a pas de moyenne " + column);
  };
  std::vector<ResultRow> rows;
  for (const ScenarioSummary& s : scenarios) {
    Drift drift;
    // The same progress figure is a rate for "changement" and a number of changed reads for the
    // other kinds, so it goes to a different field. The drift belongs to the scenario and is
    // repeated on each of its rows.
    if (kind == "changement") {
      drift.taux = s.progress;
      drift.requetes_deplacees = s.moved;
    } else {
      drift.lectures_changees = s.progress;
    }
    for (const auto& c : cols) {
      const std::string col(c.strategy->column);
      // Rows go scenario by scenario, and within one in column order: 3 scenarios of 4 strategies
      // give 12 rows, the first 4 from the first scenario.
      rows.push_back(timed_row(std::string(c.strategy->runner), s.number, mean_of(s.averages, col, s.number),
                               mean_of(s.potential_averages, col, s.number), drift));
    }
  }
  return rows;
}

namespace {

// An unset count writes no key at all, unlike a missing time; get_count reads both a missing key
// and a null as unset.
void put_count(Json& out, const char* key, const std::optional<std::int64_t>& v) {
  if (v) out[key] = *v;
}

std::optional<std::int64_t> get_count(const Json& in, const char* key) {
  if (!in.contains(key) || in.at(key).is_null()) return std::nullopt;
  return in.at(key).get<std::int64_t>();
}

// A missing key makes at() throw, which rows_from_json turns into its UserError; only an explicit
// null means "no time".
std::optional<double> get_time(const Json& in, const char* key) {
  if (in.at(key).is_null()) return std::nullopt;
  return in.at(key).get<double>();
}

}  // namespace

Json rows_json(const std::vector<ResultRow>& rows) {
  Json out = Json::array();
  for (const auto& r : rows) {
    Json row = {{"strategie", r.strategie},
                {"scenario", r.scenario},
                {"statut", r.statut},
                {"temps_moyen", optional_json(r.temps_moyen)},
                {"temps_moyen_potentiels", optional_json(r.temps_moyen_potentiels)}};
    put_count(row, "lectures_changees", r.drift.lectures_changees);
    put_count(row, "taux", r.drift.taux);
    put_count(row, "requetes_deplacees", r.drift.requetes_deplacees);
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<ResultRow> rows_from_json(const Json& rows) {
  std::vector<ResultRow> out;
  try {
    // The handler below takes only the JSON library's exceptions, so this more exact message
    // reaches the caller unchanged.
    if (!rows.is_array()) throw UserError("Manifeste : « resultats » n'est pas une liste");
    for (const auto& r : rows) {
      // The values follow the field order of ResultRow, so reordering that struct means reordering
      // this list. A missing key or a value of the wrong type throws here and ends in the handler.
      ResultRow row{
          r.at("strategie").get<std::string>(),
          r.at("scenario").get<int>(),
          r.at("statut").get<std::string>(),
          get_time(r, "temps_moyen"),
          get_time(r, "temps_moyen_potentiels"),
          {get_count(r, "lectures_changees"), get_count(r, "taux"), get_count(r, "requetes_deplacees")}};
      out.push_back(std::move(row));
    }
  } catch (const nlohmann::json::exception&) {
    throw UserError(
        "Manifeste : la liste « resultats » est illisible (attendu : strategie, scenario, statut, "
        "temps_moyen, "
        "temps_moyen_potentiels)");
  }
  return out;
}

std::vector<std::string> figure_differences(const Json& recorded, const Json& replayed) {
  std::vector<std::string> out;
  // A key missing from both records compares null with null and is no difference. Both arguments
  // must be JSON objects, as value() throws on anything else.
  for (const char* key : {"reglages", "arbre", "charge"})
    if (recorded.value(key, Json()) != replayed.value(key, Json()))
      out.push_back(std::string("« ") + key + " » diffère : " + recorded.value(key, Json()).dump() +
                    " puis " + replayed.value(key, Json()).dump());
  const Json a = recorded.value("commandes", Json::array());
  const Json b = replayed.value("commandes", Json::array());
  if (a.size() != b.size())
    out.push_back("nombre de commandes : " + std::to_string(a.size()) + " puis " + std::to_string(b.size()));
  // Only the common start of the two lists is compared, by position: with 5 and 3 commands, the
  // first 3 codes. A missing code reads as -1.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i].value("code", -1) != b[i].value("code", -1))
      out.push_back("code de sortie de « " + a[i].value("commande", Json()).dump() +
                    " » : " + std::to_string(a[i].value("code", -1)) + " puis " +
                    std::to_string(b[i].value("code", -1)));
  auto ra = rows_from_json(recorded.value("resultats", Json::array()));
  auto rb = rows_from_json(replayed.value("resultats", Json::array()));
  // Rows pair by strategy, scenario and origin: a campaign's scenario 0 is
  // not the `simuler` row of its strategy.
  auto what = [](const ResultRow& r) {
    return r.strategie + ", scénario " + std::to_string(r.scenario) +
           (is_campaign_row(r) ? " (campagne)" : "");
  };
  for (const auto& r : ra) {
    auto m = std::find_if(rb.begin(), rb.end(), [&](const ResultRow& x) { return same_row(x, r); });
    if (m == rb.end()) {
      out.push_back(what(r) + " : absent du rejeu");
    } else if (!(*m == r)) {
      out.push_back(what(r) + " : " + row_text(r) + " puis " + row_text(*m));
    }
  }
  // A campaign's own manifest records its rows only: the replay's `simuler`
  // rows before it are not figures it recorded.
  auto recorded_kind = [&](const ResultRow& r) {
    return std::any_of(ra.begin(), ra.end(),
                       [&](const ResultRow& x) { return is_campaign_row(x) == is_campaign_row(r); });
  };
  // The second pass finds rows that only the replay has. When the manifest recorded no rows,
  // recorded_kind is false for each of them and none is reported.
  for (const auto& r : rb)
    if (recorded_kind(r) &&
        std::none_of(ra.begin(), ra.end(), [&](const ResultRow& x) { return same_row(x, r); }))
      out.push_back(what(r) + " : absent du manifeste");
  return out;
}

std::string json_place(const std::string& text, std::size_t byte) {
  // The byte is counted from 1, so byte - 1 characters come before it. A 0 is taken as the start,
  // and a place past the end stops at the end.
  const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // UTF-8 continuation bytes are skipped, so an accented letter of two bytes advances one
      // column.
      ++column;
    }
  }
  return "ligne " + std::to_string(line) + ", colonne " + std::to_string(column);
}

Json read_manifest(const fs::path& file) {
  // Binary mode keeps the bytes as they are on disk, so the place of a parse error matches the
  // file.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError("Manifeste introuvable : " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw UserError("Manifeste illisible : " + file.string() + " n'est pas du JSON valide (" +
                    json_place(text, e.byte) + ")");
  }
}

void write_manifest(const fs::path& file, const Json& manifest) {
  write_text_atomically(file, manifest.dump(2) + "\n");
}

}  // namespace taviron::experiments
