/*
 * Turns CSV text into records that remember their line in the file, and builds CSV text from rows.
 * Reading cuts the text into lines first and each line into fields afterwards, so a quoted field
 * must close on the line where it opens. Header names are lowered on reading, and the names given
 * to column and check_csv_header must therefore be lower case. Every refusal is a UserError that
 * starts with the shown name of the file.
 */
#include "exchange/csv_records.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "store/errors.h"
#include "store/value.h"

namespace taviron {

namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Never returns, which lets callers go on after a failed check without a branch of their own.
[[noreturn]] void refuse_line(const std::string& shown, std::size_t line, const std::string& why) {
  throw UserError(shown + ", ligne " + std::to_string(line) + " : " + why);
}

// The fields of one line.
std::vector<std::string> split_fields(std::string_view text, const std::string& shown, std::size_t line) {
  // Each turn reads one field and stops on the comma after it or at the end. An empty text gives
  // one empty field, and "a," gives two, the second empty, because the comma is stepped over
  // before the end is tested again.
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string field;
    if (i < text.size() && text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) refuse_line(shown, line, "guillemet non fermé");
        if (text[i] == '"') {
          // Two quotes in a row stand for one and the field goes on; a single one closes it. So "a
          // ""b""" between its outer quotes reads as a "b".
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      // After the closing quote only blanks may precede the comma; other text would otherwise be
      // lost without notice.
      if (i < text.size() && text[i] != ',')
        refuse_line(shown, line, "texte après un champ entre guillemets");
    } else {
      std::size_t end = text.find(',', i);
      if (end == std::string_view::npos) end = text.size();
      field = trimmed(text.substr(i, end - i));
      // Quotes have a meaning only at the start of a field, so an entry such as 5" has to be
      // written "5""" to be accepted.
      if (field.find('"') != std::string::npos) refuse_line(shown, line, "guillemet au milieu d'un champ");
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= text.size()) break;
    ++i;  // the comma
  }
  return fields;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

// The index also serves for the fields of any row, since read_csv_file refuses rows whose width
// differs from the header's.
int CsvFile::column(std::string_view name) const {
  auto it = std::find(header.begin(), header.end(), name);
  return it == header.end() ? -1 : static_cast<int>(it - header.begin());
}

CsvFile read_csv_file(const std::filesystem::path& file, const std::string& shown) {
  // Binary mode hands over the bytes as stored on every platform; the "\r" of a "\r\n" ending is
  // removed by hand below.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError(shown + " : fichier illisible ou introuvable");
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw UserError(shown + " : fichier illisible");
  std::string text = buffer.str();
  // Left in place, the mark would become part of the first column name and that column would not
  // be recognised.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // A zero byte shows a binary file, or text in UTF-16, where plain letters carry one each.
  if (text.find('\0') != std::string::npos) throw UserError(shown + " : ce fichier n'est pas un texte CSV");

  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
  if (lines.empty()) throw UserError(shown + " : fichier vide, la ligne d'en-tête manque");

  CsvFile csv;
  csv.shown = shown;
  for (std::string& name : split_fields(lines[0], shown, 1)) csv.header.push_back(to_lower(name));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t line = i + 1;
    // Checked before splitting, because a blank line splits into one empty field and would pass as
    // a record in a file of one column.
    if (trimmed(lines[i]).empty()) refuse_line(shown, line, "ligne vide");
    CsvRecord r{line, split_fields(lines[i], shown, line)};
    if (r.fields.size() != csv.header.size())
      refuse_line(shown, line,
                  std::to_string(r.fields.size()) + " champs au lieu de " +
                      std::to_string(csv.header.size()) + " (" + joined(csv.header) + ")");
    csv.rows.push_back(std::move(r));
  }
  return csv;
}

void check_csv_header(const CsvFile& csv, const std::vector<std::string>& required,
                      const std::vector<std::string>& optional) {
  // Unknown and repeated names are refused before missing ones, so a misspelt required column is
  // reported under the name the user typed.
  std::vector<std::string> known = required;
  known.insert(known.end(), optional.begin(), optional.end());
  const std::string expected = "colonnes attendues : " + joined(required) +
                               (optional.empty() ? "" : ", et au choix " + joined(optional));
  for (const std::string& name : csv.header) {
    if (std::find(known.begin(), known.end(), name) == known.end())
      refuse_line(csv.shown, 1, "la colonne « " + name + " » n'est pas attendue (" + expected + ")");
    if (std::count(csv.header.begin(), csv.header.end(), name) > 1)
      refuse_line(csv.shown, 1, "la colonne « " + name + " » figure deux fois");
  }
  for (const std::string& name : required)
    if (csv.column(name) < 0)
      refuse_line(csv.shown, 1, "la colonne « " + name + " » manque (" + expected + ")");
}

std::string csv_text(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows) {
  // Quotes a field only when it needs it, doubling the quotes inside: a"b becomes "a""b", while
  // plain text goes out unchanged.
  auto field = [](const std::string& f) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) return f;
    std::string q = "\"";
    for (char c : f) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  std::string out;
  auto line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + field(fields[i]);
    out += '\n';
  };
  line(header);
  // Rows are written at whatever width they have; the caller must give each as many fields as the
  // header for read_csv_file to take the text back.
  for (const auto& r : rows) line(r);
  return out;
}

}  // namespace taviron
