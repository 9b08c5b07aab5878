// CSV files handed to the program by other tools, read record by record with
// the line each record came from, and the CSV text the program writes back.
// The request traces and tree files read and write their rows through it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

struct CsvRecord {
  std::size_t line = 0;  // 1 for the header
  std::vector<std::string> fields;
};

struct CsvFile {
  std::string shown;                // how messages name the file
  std::vector<std::string> header;  // the column names, lower case
  std::vector<CsvRecord> rows;      // every record after the header
  // Index of the column in the header, or -1 when it has none of that name.
  int column(std::string_view name) const;
};

// Reads the file: UTF-8 (a byte-order mark is skipped), lines ending in "\n"
// or "\r\n", fields split at commas with the blanks around them dropped, a
// field in double quotes taken as it stands ("" for a quote inside), blank
// lines at the end ignored. Throws UserError "<shown> : <reason>" for a file
// that cannot be read or holds no header, and "<shown>, ligne N : <reason>"
// for a record with another number of fields than the header, an unclosed
// quote or a blank line before the last record.
CsvFile read_csv_file(const std::filesystem::path& file, const std::string& shown);

// Checks the header: each required name once, each optional name at most
// once, no other name. Throws UserError "<shown>, ligne 1 : <reason>".
void check_csv_header(const CsvFile& csv, const std::vector<std::string>& required,
                      const std::vector<std::string>& optional);

// The CSV text of a header and rows: fields joined by commas, lines ending in
// "\n", a field quoted when it holds a comma, a quote or a line break.
std::string csv_text(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows);

}  // namespace taviron
