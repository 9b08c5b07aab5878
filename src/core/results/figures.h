// The figures that the result windows and the runner's `stats` commands show:
// a grid of values named as the table or query columns they come from, the
// description of a bar chart over such a grid, the bottom-axis captions with
// their averages, and the CSV form of a grid. Built by the results Parts'
// operations; drawn by the desktop program, printed or written by the runner.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/strategy_table.h"
#include "store/value.h"

namespace taviron {

// Rows of values under column names (the names the table or query gives them).
struct FigureTable {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;

  // Index of a column by name (case-insensitive); -1 when absent.
  int column(std::string_view name) const;
};

// One bar series: its legend title, the column of the data it reads, its colour.
struct SeriesDef {
  std::string title;
  std::string column;
  Rgb colour;
};

inline constexpr const char* kLeftAxisTitle = "Temps de réponse moyen (secondes)";

// A bar chart: one bar group per row of `data`, labelled by `label_column`,
// one bar per series in legend order. The bottom title's lines are separated
// by carriage returns ('\r').
struct ChartFigures {
  std::string title;
  std::vector<std::string> extra_title_lines;  // further title lines (may be empty texts)
  std::string bottom_title;
  bool bottom_bold = false;
  bool gradient = true;  // bars drawn with a colour gradient, or plain
  std::string label_column;
  std::vector<SeriesDef> series;
  FigureTable data;
};

// A column of a grid window: the field it shows and its title.
struct GridColumn {
  std::string field;
  std::string title;
};

// The value "%8.3f" gives, with `decimal_separator` in place of the point.
std::string format_average(double value, char decimal_separator);

// Appends label, the average as format_average gives it and the terminator,
// unless the average is empty or exactly zero.
void append_average(std::string& caption, const std::string& label, const std::optional<double>& average,
                    const std::string& terminator, char decimal_separator);

// The lines of a caption: its text split at every carriage return.
std::vector<std::string> caption_lines(const std::string& caption);

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC,
// LANG); '.' when that locale is unknown or unset.
char user_decimal_separator();

// The average of a value (null when the value is null).
std::optional<double> optional_number(const Value& v);

// Writes the table as CSV: UTF-8, a header row of the column names, one line
// per row, numbers with a point, null as an empty field, texts quoted when
// they hold a comma, a quote or a line break. Lines end with "\n".
void write_csv(const FigureTable& table, std::ostream& out);
// The same CSV a line at a time: the header line, then each row's line.
void write_csv_header(const std::vector<std::string>& columns, std::ostream& out);
void write_csv_row(const std::vector<Value>& row, std::ostream& out);
// Writes the CSV into `file` (replaced); throws UserError naming the file
// when it cannot be written.
void save_csv(const FigureTable& table, const std::string& file);
// Rows handed one at a time, none kept.
using RowVisitor = std::function<void(const std::vector<Value>& row)>;
// The same file, its rows handed one at a time by `rows` to the visitor it
// is given (a grid read from the store as it is written).
void save_csv(const std::vector<std::string>& columns, const std::function<void(const RowVisitor&)>& rows,
              const std::string& file);
// Reads back a CSV written by write_csv: texts of each field (tests, checks).
std::vector<std::vector<std::string>> read_csv(std::istream& in);

}  // namespace taviron
