/*
 * Formats averages for captions and moves grids of values to and from CSV. The two output forms
 * differ on purpose: captions take the caller's decimal separator and three decimals, while CSV
 * numbers keep the point and their full precision. Every CSV path ends in write_csv_header and
 * write_csv_row, and both of these pass each field through csv_field, so the quoting rules sit in
 * one place.
 */
#include "results/figures.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>

#include "store/errors.h"

namespace taviron {

int FigureTable::column(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (iequals(columns[i], name)) return static_cast<int>(i);
  return -1;
}

std::string format_average(double value, char decimal_separator) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  // A number too long for the buffer in fixed notation, such as 1e80, comes out as "0.000".
  std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0.000");
  for (char& c : text)
    if (c == '.') c = decimal_separator;
  // Pads on the left to eight characters: 1.5 becomes "1.500" with three spaces before it. Longer
  // texts are kept whole.
  if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
  return text;
}

void append_average(std::string& caption, const std::string& label, const std::optional<double>& average,
                    const std::string& terminator, char decimal_separator) {
  if (!average || *average == 0) return;
  caption += label + format_average(*average, decimal_separator) + terminator;
}

std::vector<std::string> caption_lines(const std::string& caption) {
  // Starts with one line, so an empty caption yields one empty line and "a\r\rb" yields three.
  std::vector<std::string> lines(1);
  for (char c : caption) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

char user_decimal_separator() {
  // A separate locale object reads the user's environment without changing the process's own
  // locale.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // The character is copied before freelocale, since the radix text belongs to the locale. A radix
  // of several bytes cannot fit a char and falls back to the point.
  char sep = radix && radix[0] && !radix[1] ? radix[0] : '.';
  freelocale(loc);
  return sep;
}

std::optional<double> optional_number(const Value& v) {
  if (is_null(v)) return std::nullopt;
  return value_float(v);
}

namespace {

std::string csv_field(const Value& v) {
  if (is_null(v)) return {};
  if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
  if (std::holds_alternative<double>(v)) {
    double d = std::get<double>(v);
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : std::string();
  }
  const std::string& s = std::get<std::string>(v);
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string quoted = "\"";
  for (char c : s) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

void write_csv_header(const std::vector<std::string>& columns, std::ostream& out) {
  for (std::size_t i = 0; i < columns.size(); ++i) out << (i ? "," : "") << csv_field(Value{columns[i]});
  out << "\n";
}

void write_csv_row(const std::vector<Value>& row, std::ostream& out) {
  for (std::size_t i = 0; i < row.size(); ++i) out << (i ? "," : "") << csv_field(row[i]);
  out << "\n";
}

void write_csv(const FigureTable& table, std::ostream& out) {
  write_csv_header(table.columns, out);
  for (const auto& row : table.rows) write_csv_row(row, out);
}

void save_csv(const FigureTable& table, const std::string& file) {
  // Passes the table's rows through the streaming overload, so both forms share its error
  // handling.
  save_csv(
      table.columns,
      [&](const RowVisitor& row) {
        for (const auto& r : table.rows) row(r);
      },
      file);
}

void save_csv(const std::vector<std::string>& columns, const std::function<void(const RowVisitor&)>& rows,
              const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    write_csv_header(columns, out);
    rows([&](const std::vector<Value>& row) {
      // After a failed write the remaining rows are still visited but no longer written.
      if (out) write_csv_row(row, out);
    });
  }
  // Flushing first makes a failure on buffered data show in the test below.
  out.flush();
  if (!out) throw UserError("Impossible d'écrire le fichier " + file);
}

std::vector<std::vector<std::string>> read_csv(std::istream& in) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool any = false;
  for (char c; in.get(c);) {
    any = true;
    if (quoted) {
      if (c == '"') {
        // Inside quotes, a doubled quote stands for one and a lone quote closes the field: "a""b"
        // reads as a"b.
        if (in.peek() == '"') {
          in.get(c);
          field += '"';
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else if (c != '\r') {
      field += c;
    }
  }
  // Keeps a last line that has no line feed; after a final line feed nothing is pending and no
  // extra row appears.
  if (any) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace taviron
