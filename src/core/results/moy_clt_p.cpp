/*
 * Builds the per-client chart: the family picks the series, the caption terms and the columns
 * averaged, while the rows come from Query8 in both cases. Two one-row selects over interrog then
 * fill the bottom title, first for the rows with pot '1', then for all rows. append_averages reads
 * each select by column name, so the aliases in the selects and the columns in the term lists must
 * agree.
 */
#include "results/moy_clt_p.h"

#include "results/averages.h"
#include "store/bd_p.h"
#include "store/named_queries.h"

namespace taviron {

namespace {

// The order here is the order in the caption. An average of 2.5 for the first term with '.' adds
// "Cascade   2.500.  ", the number being padded to 8 characters.
const std::vector<CaptionTerm> kStrategyTerms = {{"repcas", "Cascade", ".  "},
                                                 {"repcli", "Meilleur client", ".  "},
                                                 {"repper", "Père commun", ".  "},
                                                 {"repanc", "Meilleur ancêtre", ".  "},
                                                 {"repale", "Brute", "."}};
const std::vector<CaptionTerm> kPlacementTerms = {
    {"repale", "placement1", "."}, {"repale2", "placement2", "."}, {"repanc", "Meilleur ancêtre", ".  "}};

}  // namespace

ChartFigures moyenne_par_client(Tbd& bd, ResultFamily family, char decimal_separator) {
  ChartFigures c;
  c.title = "moyenne par client   ";
  c.label_column = "client";
  const bool strategies = family == ResultFamily::Strategies;
  if (strategies) {
    c.series = {{"Meilleur ancêtre", "Repanc", kLightCyan},
                {"Cascade", "Repcas", kRed},
                {"Meilleur client", "Repcli", kLightYellow},
                {"Pere commun", "Repper", kGreen},
                {"Brute", "Repale", kOrange}};
  } else {
    c.series = {{"placement1", "repale", kRed},
                {"placement2", "repale2", kGreen},
                {"Meilleur ancêtre", "Repanc", kLightCyan}};
  }
  c.data = query_rows(named_query(bd, NamedQuery::Query8));
  // The names as the query's text spells them (the store reports bare
  // columns under their declared spelling).
  c.data.columns = {"client", "ordre", "repcas", "repcli", "repper", "repanc", "repale", "repale2"};

  // avg skips nulls and gives null when there is nothing to average, and a select of aggregates
  // without grouping still returns one row. A strategy without results therefore leaves no trace
  // in the caption.
  Query req1 = bd.query();
  if (strategies) {
    req1.add("select avg(a.repcas)repcas,avg(a.repcli)repcli,avg(a.repper)repper,")
        .add("avg(a.repanc)repanc,avg(a.repale)repale")
        .add("from interrog a")
        .add("where a.pot='1'");
  } else {
    req1.add("select avg(a.repanc)repanc,avg(a.repale)repale, avg(a.repale2)repale2")
        .add("from interrog a")
        .add("where a.pot='1'");
  }
  const auto& terms = strategies ? kStrategyTerms : kPlacementTerms;
  // The two carriage returns leave an empty line between "Clients" and the averages.
  c.bottom_title = "Clients\r\rMoyenne générale (Clients Potentiels): ";
  append_averages(c.bottom_title, req1, terms, decimal_separator);

  // The same Query object serves both selects, so the first text is cleared before the second is
  // added.
  req1.clear();
  if (strategies) {
    req1.add("select avg(repcas)repcas,avg(repcli)repcli,avg(repper)repper,")
        .add("avg(repanc)repanc,avg(repale)repale")
        .add("from interrog");
  } else {
    req1.add("select avg(repanc)repanc, avg(repale)repale, avg(repale2)repale2").add("from interrog");
  }
  // This select has no condition on pot, so the potential clients counted above are included
  // again. The leading carriage return puts these averages on a line of their own.
  c.bottom_title += "\rMoyenne générale (Tous les clients): ";
  append_averages(c.bottom_title, req1, terms, decimal_separator);
  return c;
}

}  // namespace taviron
