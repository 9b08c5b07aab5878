#include "results/optimum_gaps.h"

#include "store/database.h"
#include "store/errors.h"
#include "store/strategy_table.h"

namespace taviron {

OptimumGaps optimum_gaps(Database& db) {
  const Strategy* optimum = find_strategy("optimum");
  if (!optimum) throw StoreError("Stratégie absente du tableau des stratégies : optimum");
  OptimumGaps out;
  out.column = std::string(optimum->column);
  const std::string& opt = out.column;
  // The columns come from the strategy table, never from outside input.
  std::vector<std::string> others;
  std::string sql = "select count(" + opt + "), avg(" + opt + ")";
  for (const std::string& column : result_columns()) {
    if (column == opt) continue;
    others.push_back(column);
    const std::string both = column + " is not null and " + opt + " is not null";
    sql += ", count(case when " + both + " then 1 end), avg(case when " + both + " then " + column +
           " end), avg(case when " + both + " then " + opt + " end)";
  }
  Statement st = db.prepare(sql + " from interrog");
  if (!st.step()) return out;
  out.optimum_requests = st.column_int(0);
  // A mean of exactly 0 reads as "not run", as below.
  if (!st.column_is_null(1) && st.column_float(1) != 0) out.optimum_mean = st.column_float(1);
  for (std::size_t k = 0; k < others.size(); ++k) {
    const int at = 2 + 3 * static_cast<int>(k);
    OptimumGap g;
    g.column = others[k];
    g.requests = st.column_int(at);
    if (g.requests == 0) continue;
    g.mean = st.column_float(at + 1);
    // As the captions do, a mean of exactly 0 is a column no run has filled
    // (the parameters' reset writes 0), not a time.
    if (g.mean == 0) continue;
    for (const Strategy& s : strategies())
      if (s.column == g.column) g.strategies += (g.strategies.empty() ? "" : " / ") + std::string(s.runner);
    g.optimum = st.column_float(at + 2);
    if (g.optimum != 0) g.gap = (g.mean - g.optimum) / g.optimum;
    out.rows.push_back(std::move(g));
  }
  return out;
}

FigureTable optimum_gap_table(const OptimumGaps& gaps) {
  FigureTable t;
  t.columns = {"strategie", "colonne", "requetes", "temps_moyen", "temps_moyen_optimum", "ecart_optimum"};
  for (const OptimumGap& g : gaps.rows)
    t.rows.push_back(
        {g.strategies, g.column, g.requests, g.mean, g.optimum, g.gap ? Value{*g.gap} : Value{}});
  return t;
}

}  // namespace taviron
