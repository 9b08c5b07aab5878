// "Moyenne par client" of "Statistiques": for every client with requests, the
// average response time of each strategy over its requests (Query8), and the
// caption with the overall averages over potential clients' requests and over
// all requests. The chart window and `taviron-cli stats clients` show it.
#pragma once

#include "results/figures.h"
#include "results/resultats_p.h"

namespace taviron {

class Tbd;

// The chart of the family: title "moyenne par client   ", series in legend
// order, Query8's rows (client, ordre, repcas .. repale2) in drawing order,
// the bottom title "Clients\r\rMoyenne générale (Clients Potentiels): ..."
// with the averages written with `decimal_separator`. Reads only; throws
// StoreError when a table cannot be read.
ChartFigures moyenne_par_client(Tbd& bd, ResultFamily family, char decimal_separator);

}  // namespace taviron
