/*
 * Describes the history chart: the family chooses the series and the gradient, and the rows come
 * from Query3.
 */
#include "results/detail_req_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/named_queries.h"

namespace taviron {

// An "order by" is appended to Query3's text, so that text must not end with one of its own.
ChartFigures historique(Tbd& bd, ResultFamily family) {
  ChartFigures c;
  c.title = "Historique des requêtes";
  c.extra_title_lines = {""};
  c.bottom_title = "Requêtes";
  c.bottom_bold = true;
  c.label_column = "client";
  if (family == ResultFamily::Strategies) {
    c.series = {{"Meilleur ancêtre", "Repanc", kLightCyan},
                {"Cascade", "Repcas", kRed},
                {"Meilleur client", "Repcli", kLightYellow},
                {"Pere commun", "Repper", kGreen}};
  } else {
    c.gradient = false;
    c.series = {{"Placement1", "repale", kRed},
                {"Placement2", "repale2", kGreen},
                {"Meilleur ancêtre", "repanc", kLightCyan}};
  }
  // The rows in the table's key order.
  c.data = query_rows(bd.db(), named_query(bd, NamedQuery::Query3).text() + "\norder by Debut, RW, Client");
  // Names are assigned by position, so this list must follow the order of Query3's select.
  // FigureTable::column ignores case, so "Repanc" still finds "repanc".
  c.data.columns = {"repcas", "repcli", "repper", "repanc", "repale", "repale2", "client"};
  return c;
}

}  // namespace taviron
