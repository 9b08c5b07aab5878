// The window "Requêtes" of "&Resultats": the request sequence with every
// strategy's response time, the two workload counts, the threshold and the
// protocol in force. Read-only. The desktop window and `taviron-cli stats
// requetes` show what resultats() returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "results/figures.h"
#include "store/row_window.h"
#include "store/strategy_table.h"

namespace taviron {

class Tbd;

// A grid: its rows under the field names, and the title of each column
// (the field name where the column has no title of its own).
struct Grid {
  std::vector<std::string> titles;
  FigureTable data;
};

struct ResultGrids {
  ResultFamily family = ResultFamily::Strategies;
  std::string seuil_label;  // "Seuil = " + Seuil
  int coherence = 0;  // item of "Cohérence appliquée": Rowa (0 "ROWA", 1 "Vote majoritaire", other: none)
  Grid requests;      // interrog in key order, the family's result columns
  Grid by_client;     // per data item and client, busiest first (req1)
  Grid by_kind;       // per data item, kind and client (requete)
};

inline constexpr const char* kResultatsCaption = "Requêtes";
inline constexpr const char* kCoherenceCaption = "Cohérence appliquée";

// Reads the three grids and the two settings. Throws StoreError when a table
// cannot be read; writes nothing. Without requests, the request grid keeps
// its titles and fields and no row (request_rows reads them one at a time).
ResultGrids resultats(Tbd& bd, bool with_requests = true);

// The request grid's rows in key order, one at a time, none kept: each is
// handed to `row` with the values of the grid's fields.
void request_rows(Tbd& bd, ResultFamily family, const RowVisitor& row);
// The request grid's rows read a page at a time (the desktop's grid): the
// grid's fields in key order.
RowWindow request_window(Tbd& bd, ResultFamily family);

}  // namespace taviron
