// `stats` (requetes, clients, scenarios, historique) and `chemins-sauves`
// (cascade, client, commun): the windows of "&Resultats" and "Statistiques"
// as aligned tables with their caption lines, or as CSV files in the form the
// windows export. Numbers and captions follow the user's decimal separator;
// CSV numbers always have a point.
#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>

#include "cli/cli.h"
#include "results/charts.h"
#include "results/chemin_p.h"
#include "results/detail_req_p.h"
#include "results/optimum_gaps.h"
#include "results/resultats_p.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace taviron::cli {
namespace {

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 are the continuation bytes.
// "é" takes two bytes and counts as 1, so accented titles line up where size() would give one
// blank too few.
std::size_t display_width(const std::string& s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Doubles get three decimals and the caller's separator, so 2.5 with ',' becomes "2,500"; other
// kinds of value go through value_text unchanged.
std::string cell_text(const Value& v, char sep) {
  if (!std::holds_alternative<double>(v)) return value_text(v);
  char buf[64];
  // to_chars ignores the locale and writes a point, which the loop below then replaces. A number
  // whose fixed form does not fit the buffer yields an empty cell.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(v), std::chars_format::fixed, 3);
  std::string text = ec == std::errc() ? std::string(buf, end) : std::string();
  for (char& c : text)
    if (c == '.') c = sep;
  return text;
}

// Columns separated by two blanks; numbers right-aligned, texts left-aligned.
// No trailing blanks. Every row is measured first (widths, which columns
// hold numbers), then printed: rows read twice need not be held.
class AlignedTable {
 public:
  // numeric_ takes its size from the member titles_, not from the moved parameter, so titles_ must
  // stay declared before it. Widths start at those of the titles, so a column is never narrower
  // than its heading.
  AlignedTable(std::vector<std::string> titles, char sep)
      : titles_(std::move(titles)), numeric_(titles_.size(), false), sep_(sep) {
    for (const auto& t : titles_) widths_.push_back(display_width(t));
  }
  void measure(const std::vector<Value>& row) {
    // The titles fix the number of columns: a shorter row is filled with empty values, and cells
    // beyond the last title are ignored.
    for (std::size_t i = 0; i < titles_.size(); ++i) {
      const Value& v = i < row.size() ? row[i] : Value{};
      // One number is enough to make the whole column right-aligned, its title and any text cells
      // included. This is why the titles can be printed only after the measuring pass.
      if (std::holds_alternative<double>(v) || std::holds_alternative<std::int64_t>(v)) numeric_[i] = true;
      widths_[i] = std::max(widths_[i], display_width(cell_text(v, sep_)));
    }
  }
  void print_titles(std::ostream& out) const { print_line(titles_, out); }
  // line_ is a member so that its storage is reused from row to row. The cells are formatted
  // exactly as in measure, which the padding relies on.
  void print(const std::vector<Value>& row, std::ostream& out) {
    line_.clear();
    for (std::size_t i = 0; i < titles_.size(); ++i)
      line_.push_back(cell_text(i < row.size() ? row[i] : Value{}, sep_));
    print_line(line_, out);
  }

 private:
  void print_line(const std::vector<std::string>& line, std::ostream& out) const {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The subtraction is unsigned, so each printed row must have gone through measure first.
      // With a width of 7, "2,500" gets two blanks, placed before it in a numeric column and after
      // it otherwise.
      std::string pad(widths_[i] - display_width(line[i]), ' ');
      if (i) text += "  ";
      text += numeric_[i] ? pad + line[i] : line[i] + pad;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  }

  std::vector<std::string> titles_;
  std::vector<std::size_t> widths_;
  std::vector<bool> numeric_;
  std::vector<std::string> line_;
  char sep_;
};

// Rows handed one at a time to a visitor; called once per pass.
using RowSource = std::function<void(const RowVisitor&)>;

// Runs the source twice, so it must hand out the same rows both times: the second pass prints with
// the widths found by the first.
void print_streamed(const std::vector<std::string>& titles, const RowSource& rows, char sep,
                    std::ostream& out) {
  AlignedTable table(titles, sep);
  rows([&](const std::vector<Value>& row) { table.measure(row); });
  table.print_titles(out);
  rows([&](const std::vector<Value>& row) { table.print(row, out); });
}

// Wraps rows already in memory as a RowSource, so that held and streamed tables share one layout.
void print_table(const std::vector<std::string>& titles, const std::vector<std::vector<Value>>& rows,
                 char sep, std::ostream& out) {
  print_streamed(
      titles,
      [&](const RowVisitor& visit) {
        for (const auto& row : rows) visit(row);
      },
      sep, out);
}

// A CSV written a row at a time, into the file or ("-") onto the output.
void save_streamed_csv(const std::vector<std::string>& columns, const RowSource& rows,
                       const std::string& file, std::ostream& out) {
  auto write = [&](std::ostream& to) {
    write_csv_header(columns, to);
    rows([&](const std::vector<Value>& row) { write_csv_row(row, to); });
  };
  if (file == "-") {
    write(out);
    return;
  }
  // Binary mode keeps the line ends as the CSV writers produce them, and trunc replaces an
  // existing file.
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (f) write(f);
  // The flush comes before the test so that an error on buffered data shows in the stream's state.
  // A file that could not be opened skips the writing and ends in the same error.
  f.flush();
  if (!f) throw UserError("Impossible d'écrire le fichier " + file);
}

void print_grid(const Grid& g, char sep, std::ostream& out) { print_table(g.titles, g.data.rows, sep, out); }

// The chart's title lines, its label and series columns of each row, then
// its caption lines.
void print_chart(const ChartFigures& c, const RowSource& source, char sep, std::ostream& out) {
  out << c.title << "\n";
  for (const auto& line : c.extra_title_lines) out << line << "\n";
  std::vector<std::string> titles = {c.label_column};
  // cols runs parallel to titles: entry 0 is the label, then one entry per series. The positions
  // are looked up once here rather than for each row.
  std::vector<int> cols = {c.data.column(c.label_column)};
  for (const auto& s : c.series) {
    titles.push_back(s.title);
    cols.push_back(c.data.column(s.column));
  }
  // One buffer serves all rows and is refilled for each, so a visitor must finish with a row
  // before it returns.
  std::vector<Value> picked;
  print_streamed(
      titles,
      [&](const RowVisitor& visit) {
        source([&](const std::vector<Value>& r) {
          picked.clear();
          // A column the chart data does not have is given by a negative index and prints as an
          // empty cell instead of reading outside the row.
          for (int i : cols) picked.push_back(i >= 0 ? r[static_cast<std::size_t>(i)] : Value{});
          visit(picked);
        });
      },
      sep, out);
  out << "\n";
  for (const auto& line : caption_lines(c.bottom_title)) out << line << "\n";
}

void print_chart(const ChartFigures& c, char sep, std::ostream& out) {
  print_chart(
      c,
      [&](const RowVisitor& visit) {
        for (const auto& r : c.data.rows) visit(r);
      },
      sep, out);
}

// "+12.345 %": a gap as a percentage, the user's separator.
std::string gap_text(double gap, char sep) {
  // The gap is a fraction of the optimum: 0.25 becomes "25,000" with a comma separator, then
  // "+25,000 %". A negative gap already carries its minus sign, so only the plus is added.
  std::string text = cell_text(Value{gap * 100}, sep);
  return (gap >= 0 ? "+" : "") + text + " %";
}

// Each strategy's mean beside the optimum's over the requests both priced.
void print_gaps(const OptimumGaps& g, char sep, std::ostream& out) {
  // optimum_mean is read without a test, so callers must check that it is set; both calls in
  // run_stats do.
  out << "Écart à l'optimum\n"
      << g.column << " moyen : " << cell_text(Value{*g.optimum_mean}, sep) << " s (" << g.optimum_requests
      << " requêtes)\n";
  std::vector<std::vector<Value>> rows;
  // The gap is formatted to text here, so its column is left-aligned like the names. A strategy
  // without a gap gets an empty cell.
  for (const OptimumGap& r : g.rows)
    rows.push_back({r.strategies, r.column, r.requests, r.mean, r.optimum,
                    r.gap ? Value{gap_text(*r.gap, sep)} : Value{}});
  print_table({"Stratégie", "Colonne", "Requêtes", "Moyenne", "Optimum", "Écart"}, rows, sep, out);
}

// A CSV into the file named, or onto standard output for "-".
void write_csv_to(const FigureTable& table, const std::string& file, std::ostream& out) {
  if (file == "-")
    write_csv(table, out);
  else
    save_csv(table, file);
}

// Returns the first word after checking the count. More than max_words means index max_words
// exists, so the message can name the first word in excess.
std::string what_of(const Args& args, const std::string& command, std::size_t max_words) {
  if (args.positional().empty()) throw UserError(command + " : précisez quoi (voir --help)");
  if (args.positional().size() > max_words)
    throw UserError(command + " : argument en trop : " + args.positional()[max_words]);
  return args.positional().front();
}

int run_stats(Tbd& bd, const Args& args, std::ostream& out) {
  const std::string what = what_of(args, "stats", 1);
  const bool pot = args.flag("potentiels");
  const bool nouveaux = args.flag("nouveaux");
  // The two flags choose among the per-scenario charts below. Elsewhere they are refused rather
  // than silently ignored.
  if ((pot || nouveaux) && what != "scenarios")
    throw UserError("stats " + what + " : --potentiels et --nouveaux ne valent que pour « scenarios »");
  if (pot && nouveaux) throw UserError("stats scenarios : --potentiels ou --nouveaux, pas les deux");
  const auto csv = args.value("csv");
  const char sep = user_decimal_separator();

  if (what == "requetes") {
    // The request grid is read twice (widths, then lines), never held.
    ResultGrids g = resultats(bd, false);
    // Each call goes through the requests again, for the family that resultats settled on; the
    // grid's titles and columns come from g.
    RowSource requests = [&](const RowVisitor& visit) { request_rows(bd, g.family, visit); };
    // The CSV holds the request grid alone; the grids by client and by kind, the captions and the
    // gaps belong to the text output.
    if (csv) {
      save_streamed_csv(g.requests.data.columns, requests, *csv, out);
      return 0;
    }
    out << kResultatsCaption << "\n";
    print_streamed(g.requests.titles, requests, sep, out);
    // A coherence code other than 0 or 1 leaves the text after the colon blank.
    out << "\n"
        << g.seuil_label << "\n"
        << kCoherenceCaption << " : "
        << (g.coherence == 0   ? "ROWA"
            : g.coherence == 1 ? "Vote majoritaire"
                               : "")
        << "\n\n";
    print_grid(g.by_client, sep, out);
    out << "\n";
    print_grid(g.by_kind, sep, out);
    // Here the gaps are an extra and are left out when the optimum has no mean; "ecarts", which
    // asks for them by name, treats the same case as an error.
    OptimumGaps gaps = optimum_gaps(bd.db());
    if (gaps.optimum_mean) {
      out << "\n";
      print_gaps(gaps, sep, out);
    }
    return 0;
  }
  if (what == "ecarts") {
    OptimumGaps gaps = optimum_gaps(bd.db());
    if (!gaps.optimum_mean)
      throw UserError(
          "stats ecarts : l'optimum n'a pas de temps de réponse autre que 0 (lancez « simuler optimum »)");
    if (csv)
      write_csv_to(optimum_gap_table(gaps), *csv, out);
    else
      print_gaps(gaps, sep, out);
    return 0;
  }
  // Stays empty for a word that matches no chart, which is how an unknown argument is detected
  // after the words handled above.
  std::optional<ChartKind> kind;
  if (what == "clients") kind = ChartKind::Clients;
  if (what == "historique") kind = ChartKind::Historique;
  if (what == "scenarios")
    kind = pot ? ChartKind::Potentiels : nouveaux ? ChartKind::Nouveaux : ChartKind::Scenarios;
  if (!kind)
    throw UserError("stats : requetes, clients, scenarios, historique ou ecarts attendu, pas « " + what +
                    " »");
  // Handled apart from the other charts because its rows are streamed from the database, while
  // theirs come complete in the chart result.
  if (*kind == ChartKind::Historique) {
    // One row per request: read twice (widths, then lines), never held.
    ChartFigures c = historique(bd, result_family(bd.settings.Simul), false);
    RowSource rows = [&](const RowVisitor& visit) { historique_rows(bd, visit); };
    if (csv)
      save_streamed_csv(c.data.columns, rows, *csv, out);
    else
      print_chart(c, rows, sep, out);
    return 0;
  }
  // A reader shares the home: the per-scenario rows stay in its own connection.
  ChartResult r = chart_figures(bd, *kind, sep, ReponseTable::Private);
  if (csv)
    write_csv_to(r.chart.data, *csv, out);
  else
    print_chart(r.chart, sep, out);
  if (!r.timing.empty()) bd.ui().message(r.timing);
  return 0;
}

int run_chemins_sauves(Tbd& bd, const Args& args, std::ostream& out) {
  const std::string what = what_of(args, "chemins-sauves", 1);
  // Has no initial value: each branch below either sets it or throws, and a new branch must do the
  // same.
  SavedStructure which;
  if (what == "cascade")
    which = SavedStructure::Cascade;
  else if (what == "client")
    which = SavedStructure::MeilleurClient;
  else if (what == "commun")
    which = SavedStructure::PereCommun;
  else
    throw UserError("chemins-sauves : cascade, client ou commun attendu, pas « " + what + " »");
  // Called before the output form is chosen, so the saved tree is put back whether the result goes
  // to a table or to a CSV.
  Grid g = chemins_sauves(bd, which);
  if (auto csv = args.value("csv")) {
    write_csv_to(g.data, *csv, out);
    return 0;
  }
  out << kCheminCaption << "\n";
  print_grid(g, user_decimal_separator(), out);
  return 0;
}

Command stats_command() {
  Command c{
      "stats",
      "requetes | clients | scenarios [--potentiels | --nouveaux] | historique | ecarts [--csv FICHIER]",
      "Les fenêtres « Requêtes », « Moyenne par client », « Moyenne par sénario » (tous les clients, "
      "clients potentiels, nouveaux clients potentiels, fichiers interrog_<n>.db du dossier de sauvegarde "
      "courant) et « Historique des requêtes » : tableaux alignés et lignes de légende, ou CSV ; "
      "« ecarts » : la moyenne de chaque stratégie, celle de l'optimum et l'écart relatif.",
      declared_options("stats"), run_stats};
  // Nothing is written: the per-scenario rows stay in the connection's own reponse.
  c.read_only = true;
  c.positional = 1;
  return c;
}

Command chemins_sauves_command() {
  Command c{"chemins-sauves", "cascade | client | commun [--csv FICHIER]",
            "« Chemins » : remet l'arbre sauvegardé par la stratégie (remplir _1, _2, _3) et "
            "affiche, pour chaque client, sa destination et son chemin.",
            declared_options("chemins-sauves"), run_chemins_sauves};
  // read_only is not set, unlike for stats, because the command puts a saved tree back in place of
  // the current one.
  c.positional = 1;
  c.undone = "l'arbre courant est resté tel quel";
  return c;
}

TAVIRON_CLI_COMMAND(stats_command());
TAVIRON_CLI_COMMAND(chemins_sauves_command());

}  // namespace
}  // namespace taviron::cli
