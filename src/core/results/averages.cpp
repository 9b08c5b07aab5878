/*
 * Builds the series, captions and figure rows of the result charts. caption_terms and
 * term_averages work as a pair with append_averages: the first names the columns, the second
 * selects their averages under those names, and the third reads them back by the same names.
 */
#include "results/averages.h"

#include "store/database.h"

namespace taviron {

std::vector<SeriesDef> series_of(ResultWindow window, ResultFamily family) {
  std::vector<SeriesDef> series;
  for (const Shown& s : shown_in(window, family))
    series.push_back({std::string(s.appearance->text), s.column(), s.appearance->colour});
  return series;
}

std::vector<CaptionTerm> caption_terms(ResultWindow window, ResultFamily family) {
  std::vector<CaptionTerm> terms;
  for (const Shown& s : shown_in(window, family)) {
    terms.push_back(
        {to_lower(s.strategy->column), std::string(s.appearance->text), std::string(s.appearance->after)});
  }
  return terms;
}

// With prefix "a." and terms repcas and x, gives "avg(a.repcas)repcas,avg(a.x)x". The alias must
// stay equal to t.column, as append_averages looks it up; no terms give an empty string.
std::string term_averages(const std::vector<CaptionTerm>& terms, const std::string& prefix) {
  std::string out;
  for (const CaptionTerm& t : terms)
    out += (out.empty() ? "avg(" : ",avg(") + prefix + t.column + ")" + t.column;
  return out;
}

FigureTable query_rows(Database& db, const std::string& sql, const Params& params) {
  FigureTable t;
  Statement st = db.prepare(sql);
  for (const auto& [name, value] : params) st.bind(name, value);
  // Names are taken before the first step, so a select without rows still returns its columns.
  for (int i = 0; i < st.column_count(); ++i) t.columns.push_back(st.column_name(i));
  while (st.step()) {
    std::vector<Value> row;
    row.reserve(t.columns.size());
    for (int i = 0; i < st.column_count(); ++i) row.push_back(st.column(i));
    t.rows.push_back(std::move(row));
  }
  return t;
}

FigureTable query_rows(const Query& query) {
  Cursor c = query.open();
  FigureTable t;
  t.columns = c.columns();
  for (c.first(); !c.eof(); c.next()) {
    std::vector<Value> row;
    for (const auto& name : t.columns) row.push_back(c.field(name));
    t.rows.push_back(std::move(row));
  }
  return t;
}

void append_averages(std::string& caption, const Query& query, const std::vector<CaptionTerm>& terms,
                     char decimal_separator) {
  Cursor c = query.open();
  c.first();
  for (const auto& term : terms) {
    // Only the first row is used. When there is none, each term gets no value instead of a field
    // read past the end.
    std::optional<double> avg = c.eof() ? std::nullopt : optional_number(c.field(term.column));
    append_average(caption, term.label, avg, term.terminator, decimal_separator);
  }
}

}  // namespace taviron
