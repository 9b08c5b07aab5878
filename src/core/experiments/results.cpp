/*
 * Builds the two CSV texts of a sweep from the rows of its complete runs. The header and the cells
 * of the option columns come from two helpers that walk the same list of varying options, and each
 * ends its text with a comma so that the fixed columns follow directly. The detailed text writes
 * the rows as they come, while the summary first groups them across seeds and then has each
 * group's means summarized.
 */
#include "experiments/results.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "experiments/statistics.h"

namespace taviron::experiments {
namespace {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles inner quotes:
// 0,1,2 becomes "0,1,2" and stays one cell.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string optional_number(const std::optional<double>& v) { return v ? number_text(*v) : std::string(); }

std::string option_header(const Plan& plan) {
  std::string out;
  for (std::size_t i : varying_options(plan)) out += csv_field(plan.options[i].name) + ",";
  return out;
}

// Indexes run.values with positions from plan.options, so the run must have been expanded from
// this same plan.
std::string option_cells(const Plan& plan, const RunSpec& run) {
  std::string out;
  for (std::size_t i : varying_options(plan)) out += csv_field(run.values[i]) + ",";
  return out;
}

}  // namespace

// Without a precision argument, to_chars gives the shortest round-trip form and ignores the
// locale, so the decimal mark cannot turn into a comma. Such text fits well within 64 characters.
std::string number_text(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void merge_rows(std::vector<ResultRow>& rows, const std::vector<ResultRow>& more) {
  for (const auto& r : more) {
    auto same = std::find_if(rows.begin(), rows.end(), [&](const ResultRow& x) {
      return x.strategie == r.strategie && x.scenario == r.scenario;
    });
    if (same != rows.end())
      *same = r;
    else
      rows.push_back(r);
  }
}

std::string resultats_csv(const Plan& plan, const std::vector<CompleteRun>& runs) {
  std::string out = option_header(plan) + "graine,strategie,scenario,moyenne,moyenne_potentiels\n";
  for (const auto& c : runs)
    for (const auto& r : c.rows)
      out += option_cells(plan, *c.run) + std::to_string(c.run->graine) + "," + csv_field(r.strategie) + "," +
             std::to_string(r.scenario) + "," + optional_number(r.moyenne) + "," +
             optional_number(r.moyenne_potentiels) + "\n";
  return out;
}

std::string resume_csv(const Plan& plan, const std::vector<CompleteRun>& runs) {
  struct Group {
    const RunSpec* first;
    std::string strategie;
    int scenario;
    std::vector<double> values;
  };
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  for (const auto& c : runs)
    for (const auto& r : c.rows) {
      // The seed is left out of the key, so runs that differ only by seed fall into one group.
      std::string key = option_cells(plan, *c.run) + "\n" + r.strategie + "\n" + std::to_string(r.scenario);
      // groups.size() is the index the new group will get; for a known key, emplace keeps the
      // index already stored.
      auto [it, fresh] = index.emplace(key, groups.size());
      if (fresh) groups.push_back(Group{c.run, r.strategie, r.scenario, {}});
      if (r.moyenne) groups[it->second].values.push_back(*r.moyenne);
    }
  std::string out = option_header(plan) + "strategie,scenario,n,moyenne,ecart_type,ic95_bas,ic95_haut\n";
  for (const auto& g : groups) {
    // A group whose rows all lack a mean gets no line; summarize would throw on its empty list.
    if (g.values.empty()) continue;
    Summary s = summarize(g.values);
    out += option_cells(plan, *g.first) + csv_field(g.strategie) + "," + std::to_string(g.scenario) + "," +
           std::to_string(s.n) + "," + number_text(s.moyenne) + "," + optional_number(s.ecart_type) + "," +
           optional_number(s.ic95_bas) + "," + optional_number(s.ic95_haut) + "\n";
  }
  return out;
}

}  // namespace taviron::experiments
