/*
 * Builds the result rows of a sweep and turns completed runs into two CSV texts, one with a line
 * per row and one that averages rows over the seeds. A row comes from timed_row or stopped_row,
 * merge_rows puts it into a run's list, and the two CSV writers read those lists next to the plan.
 * The plan alone decides the columns, so header and cells must be built from the same varying
 * options, drift columns and optimum test, in the same order.
 */
#include "experiments/results.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "experiments/statistics.h"

namespace taviron::experiments {
namespace {

// Quotes a field only when a comma, quote or line break would split it, and doubles inner quotes:
// 0,1,2 is written "0,1,2" and stays one cell.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string optional_number(const std::optional<double>& v) { return v ? number_text(*v) : std::string(); }

std::string optional_count(const std::optional<std::int64_t>& v) {
  return v ? std::to_string(*v) : std::string();
}

// The drift columns of the plan's campaign: what each of its rows counts.
struct DriftColumn {
  const char* name;
  // A pointer to member lets both writers loop over the campaign's columns without testing its
  // kind again.
  std::optional<std::int64_t> Drift::*field;
};

const std::vector<DriftColumn>& read_drift() {
  static const std::vector<DriftColumn> c = {{"lectures_changees", &Drift::lectures_changees}};
  return c;
}

const std::vector<DriftColumn>& change_drift() {
  static const std::vector<DriftColumn> c = {{"taux", &Drift::taux},
                                             {"requetes_deplacees", &Drift::requetes_deplacees}};
  return c;
}

// No campaign gives no drift columns; any kind other than "changement" gets the read columns.
std::vector<DriftColumn> drift_columns(const Plan& plan) {
  if (!plan.campagne) return {};
  return *plan.campagne == "changement" ? change_drift() : read_drift();
}

// Every fixed column of the two files, whatever the campaign.
const std::vector<std::string>& fixed_columns() {
  // Names an option column may not take bare. A column added to either file belongs here too, or
  // an option of the same name would give two identical headers.
  static const std::vector<std::string> c = {"graine",
                                             "strategie",
                                             "scenario",
                                             "statut",
                                             "temps_moyen",
                                             "temps_moyen_potentiels",
                                             "n",
                                             "echecs",
                                             "ecart_type",
                                             "ic95_bas",
                                             "ic95_haut",
                                             "lectures_changees",
                                             "taux",
                                             "requetes_deplacees",
                                             "ecart_optimum"};
  return c;
}

// The strategy a plan may run as the yardstick of the others.
constexpr const char* kOptimum = "optimum";

// Looks at the plan and not at the rows, so the gap column is there even when no optimum row has a
// time.
bool runs_optimum(const Plan& plan) {
  return std::find(plan.simuler.begin(), plan.simuler.end(), kOptimum) != plan.simuler.end();
}

// The row's relative gap to the optimum's mean of the same run and scenario;
// empty when either has no time or the optimum's is 0.
std::optional<double> optimum_gap(const CompleteRun& run, const ResultRow& row) {
  // The optimum runs as a `simuler` step: a campaign's rows, on the drifted
  // workload, have no optimum to compare with.
  if (!row.temps_moyen || is_campaign_row(row)) return std::nullopt;
  // The gap is a fraction of the optimum's mean: 12 against 10 gives 0.2. The zero test keeps the
  // division defined, and the optimum's own row gets 0.
  for (const ResultRow& o : run.rows)
    if (o.strategie == kOptimum && o.scenario == row.scenario && o.temps_moyen && *o.temps_moyen != 0)
      return (*row.temps_moyen - *o.temps_moyen) / *o.temps_moyen;
  return std::nullopt;
}

std::string header_of(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ",") + csv_field(n);
  return out;
}

// Each cell ends with its comma, so the result goes straight before the next cell and is empty
// when no option varies. Cells are already quoted here and must not go through csv_field again.
std::string option_cells(const Plan& plan, const RunSpec& run) {
  std::string out;
  for (std::size_t i : varying_options(plan)) out += csv_field(run.values[i]) + ",";
  return out;
}

std::vector<std::string> with_options(const Plan& plan, std::vector<std::string> columns) {
  std::vector<std::string> names = option_column_names(plan);
  names.insert(names.end(), columns.begin(), columns.end());
  return names;
}

}  // namespace

// Without a mean time the second time is dropped too, so a row with kStatusNoTime never carries a
// time.
ResultRow timed_row(const std::string& strategie, int scenario, std::optional<double> temps_moyen,
                    std::optional<double> temps_moyen_potentiels, const Drift& drift) {
  return ResultRow{strategie,
                   scenario,
                   temps_moyen ? kStatusOk : kStatusNoTime,
                   temps_moyen,
                   temps_moyen ? temps_moyen_potentiels : std::nullopt,
                   drift};
}

// The message itself becomes the status, hence the quoting of statut in the CSV.
ResultRow stopped_row(const std::string& strategie, int scenario, const std::string& message) {
  return ResultRow{strategie, scenario, message, std::nullopt, std::nullopt, {}};
}

// to_chars writes the shortest text that reads back as the same double and ignores the locale, so
// no decimal comma can split a cell. That text is far shorter than 64 characters, so the
// conversion cannot run out of room.
std::string number_text(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Tests whether a count is present, not its value: a campaign that changed 0 reads is still a
// campaign row.
bool is_campaign_row(const ResultRow& row) {
  return row.drift.lectures_changees || row.drift.taux || row.drift.requetes_deplacees;
}

bool same_row(const ResultRow& a, const ResultRow& b) {
  return a.strategie == b.strategie && a.scenario == b.scenario && is_campaign_row(a) == is_campaign_row(b);
}

// A matching row is replaced where it stands, so the order of the list is kept; new rows go to the
// end. When `more` holds the same row twice, the later one wins.
void merge_rows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& more) {
  for (const auto& r : more) {
    auto same = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& x) { return same_row(x, r); });
    if (same != rows.end())
      *same = r;
    else
      rows.push_back(r);
  }
}

std::vector<std::string> option_column_names(const Plan& plan) {
  // A name the plan gives under two commands, varying or not, says which.
  auto taken = [&](const PlanOption& o) {
    const auto& fixed = fixed_columns();
    if (std::find(fixed.begin(), fixed.end(), o.label()) != fixed.end()) return true;
    // The count includes the option itself, so only 2 or more means a clash. A "seuil" given under
    // two commands becomes, for instance, "structure.seuil".
    return std::count_if(plan.options.begin(), plan.options.end(),
                         [&](const PlanOption& other) { return other.label() == o.label(); }) > 1;
  };
  std::vector<std::string> names;
  for (std::size_t i : varying_options(plan)) {
    const PlanOption& o = plan.options[i];
    names.push_back(taken(o) ? o.command + "." + o.label() : o.label());
  }
  return names;
}

std::string resultats_csv(const Plan& plan, const std::vector<CompleteRun>& runs) {
  const auto drift = drift_columns(plan);
  const bool gaps = runs_optimum(plan);
  std::vector<std::string> columns = {"graine", "strategie",   "scenario",
                                      "statut", "temps_moyen", "temps_moyen_potentiels"};
  // The gap comes before the drift columns, as in the row loop below.
  if (gaps) columns.emplace_back("ecart_optimum");
  for (const auto& d : drift) columns.emplace_back(d.name);
  std::string out = header_of(with_options(plan, columns)) + "\n";
  for (const auto& c : runs)
    for (const auto& r : c.rows) {
      out += option_cells(plan, c.run) + std::to_string(c.run.graine) + "," + csv_field(r.strategie) + "," +
             std::to_string(r.scenario) + "," + csv_field(r.statut) + "," + optional_number(r.temps_moyen) +
             "," + optional_number(r.temps_moyen_potentiels);
      if (gaps) out += "," + optional_number(optimum_gap(c, r));
      for (const auto& d : drift) out += "," + optional_count(r.drift.*d.field);
      out += "\n";
    }
  return out;
}

std::string resume_csv(const Plan& plan, const std::vector<CompleteRun>& runs) {
  const auto drift = drift_columns(plan);
  // The rows that differ only by seed; values.size() + failures is the number of rows gathered.
  struct Group {
    std::string options;
    std::string strategie;
    int scenario;
    std::vector<double> values;
    std::size_t failures = 0;
    std::vector<std::vector<double>> drift;
    std::vector<double> gaps;
  };
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  for (const auto& c : runs)
    for (const auto& r : c.rows) {
      const std::string options = option_cells(plan, c.run);
      // The seed is left out of the key, which is what brings the seeds together. The suffix keeps
      // a campaign's rows apart from the `simuler` rows of the same strategy and scenario.
      std::string key = options + "\n" + r.strategie + "\n" + std::to_string(r.scenario) +
                        (is_campaign_row(r) ? "\ncampagne" : "");
      // The map holds positions because push_back may move the groups. The size taken before the
      // insertion is the index the new group will get, and groups stay in order of first
      // appearance.
      auto [it, fresh] = index.emplace(key, groups.size());
      if (fresh)
        groups.push_back(Group{
            options, r.strategie, r.scenario, {}, 0, std::vector<std::vector<double>>(drift.size()), {}});
      Group& g = groups[it->second];
      if (r.temps_moyen)
        g.values.push_back(*r.temps_moyen);
      else
        ++g.failures;
      // Drift counts are gathered whether or not the row has a time, so their mean can cover more
      // rows than n.
      for (std::size_t k = 0; k < drift.size(); ++k)
        if (auto v = r.drift.*drift[k].field) g.drift[k].push_back(static_cast<double>(*v));
      if (auto gap = optimum_gap(c, r)) g.gaps.push_back(*gap);
    }
  const bool gaps = runs_optimum(plan);
  std::vector<std::string> columns = {"strategie", "scenario"};
  for (const auto& d : drift) columns.emplace_back(d.name);
  for (const char* name : {"n", "echecs", "temps_moyen", "ecart_type", "ic95_bas", "ic95_haut"})
    columns.emplace_back(name);
  if (gaps) columns.emplace_back("ecart_optimum");
  std::string out = header_of(with_options(plan, columns)) + "\n";
  for (const auto& g : groups) {
    out += g.options + csv_field(g.strategie) + "," + std::to_string(g.scenario) + ",";
    for (const auto& values : g.drift)
      out += (values.empty() ? std::string() : number_text(summarize(values).moyenne)) + ",";
    out += std::to_string(g.values.size()) + "," + std::to_string(g.failures);
    if (g.values.empty()) {
      // Four empty cells, for the mean, the deviation and the two interval bounds, keep the line
      // aligned with the header.
      out += ",,,,";
    } else {
      Summary s = summarize(g.values);
      out += "," + number_text(s.moyenne) + "," + optional_number(s.ecart_type) + "," +
             optional_number(s.ic95_bas) + "," + optional_number(s.ic95_haut);
    }
    // The mean over the seeds of each run's gap to its own optimum.
    if (gaps) out += "," + (g.gaps.empty() ? std::string() : number_text(summarize(g.gaps).moyenne));
    out += "\n";
  }
  return out;
}

}  // namespace taviron::experiments
