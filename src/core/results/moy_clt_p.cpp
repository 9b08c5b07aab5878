/*
 * Builds the per-client chart from Query8, then completes its bottom title with two sets of
 * overall averages. Both sets use the same caption terms and differ only in their rows: requests
 * with pot='1' first, then all of interrog.
 */
#include "results/moy_clt_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/named_queries.h"

namespace taviron {

ChartFigures moyenne_par_client(Tbd& bd, ResultFamily family, char decimal_separator) {
  ChartFigures c;
  c.title = "moyenne par client   ";
  c.label_column = "Client";
  c.series = series_of(ResultWindow::ClientChart, family);
  c.data = query_rows(named_query(bd, NamedQuery::Query8));
  // The fields under the schema's spelling, as every CSV of the results names them.
  c.data.columns = {"Client", "Ordre"};
  // Names are assigned by position, so this list has to follow the order of Query8's columns.
  for (const std::string& column : result_columns()) c.data.columns.push_back(column);

  const std::vector<CaptionTerm> terms = caption_terms(ResultWindow::ClientCaption, family);
  Query req1 = bd.query();
  req1.add("select " + term_averages(terms, "a.")).add("from interrog a").add("where a.pot='1'");
  c.bottom_title = "Clients\r\rMoyenne générale (Clients Potentiels): ";
  append_averages(c.bottom_title, req1, terms, decimal_separator);

  // The query object is reused, so its first text must be cleared before the second is added.
  req1.clear();
  req1.add("select " + term_averages(terms, "")).add("from interrog");
  c.bottom_title += "\rMoyenne générale (Tous les clients): ";
  append_averages(c.bottom_title, req1, terms, decimal_separator);
  return c;
}

}  // namespace taviron
