// Helpers of the result charts: the rows of a statement as a FigureTable, and
// the averages a one-row statement gives, appended to a caption term by term.
// Used by the per-client and per-scenario charts.
#pragma once

#include <string>
#include <vector>

#include "results/figures.h"
#include "store/cursor.h"
#include "store/query.h"

namespace taviron {

class Database;

// One strategy of a caption: the column of the averages row, its label and
// the text that follows its value.
struct CaptionTerm {
  std::string column;
  std::string label;
  std::string terminator;
};

// The bar series and the caption terms of a window of one family, in the
// strategy table's places.
std::vector<SeriesDef> series_of(ResultWindow window, ResultFamily family);
std::vector<CaptionTerm> caption_terms(ResultWindow window, ResultFamily family);
// "avg(<prefix>repcas)repcas,..." over the terms' columns.
std::string term_averages(const std::vector<CaptionTerm>& terms, const std::string& prefix);

// Every row of the select, under the column names the statement gives.
// Throws StoreError when the statement fails.
FigureTable query_rows(Database& db, const std::string& sql, const Params& params = {});
FigureTable query_rows(const Query& query);

// Opens the query (one row of averages) and appends, for each term in order,
// its label, value and terminator when the value is neither empty nor zero.
void append_averages(std::string& caption, const Query& query, const std::vector<CaptionTerm>& terms,
                     char decimal_separator);

}  // namespace taviron
