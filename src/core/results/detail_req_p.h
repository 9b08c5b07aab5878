// "Historique des requêtes" of "Statistiques": one bar group per request of
// interrog in key order, one bar per strategy's response time (Query3). The
// chart window and `taviron-cli stats historique` show it.
#pragma once

#include "results/figures.h"
#include "results/resultats_p.h"

namespace taviron {

class Tbd;

// The history chart of the family over interrog's rows in key order (Debut,
// RW, Client, Dt, the result columns and Requete: the client identifier, "-"
// and the kind). Reads only; throws StoreError when interrog cannot be read.
// Without rows, the chart keeps its columns and no row (historique_rows reads
// them one at a time).
ChartFigures historique(Tbd& bd, ResultFamily family, bool with_rows = true);
// The chart's rows in key order, one at a time, none kept.
void historique_rows(Tbd& bd, const RowVisitor& row);
// The chart's rows read a page at a time (the desktop's chart window), the
// columns of historique() in key order.
RowWindow historique_window(Tbd& bd);

}  // namespace taviron
