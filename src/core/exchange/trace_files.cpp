/*
 * Moves a request workload between a CSV file and the table demande. An import first turns the
 * whole file into checked rows held in memory, and only then opens the transaction that replaces
 * demande and rebuilds what depends on it, so a bad line is refused before the first delete. An
 * export reads demande in key order and hands the finished text to an atomic write. Both take the
 * header from kTraceColumns, so an exported file has the one an import asks for.
 */
#include "exchange/trace_files.h"

#include <map>
#include <tuple>
#include <vector>

#include "exchange/csv_records.h"
#include "persistence/saved_tables.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/row_batch.h"
#include "store/text_files.h"
#include "store/value.h"
#include "workload/distrib_req_p.h"
#include "workload/requests_p.h"

namespace taviron {

namespace {

struct TraceRow {
  std::int64_t debut;
  std::string rw;
  std::string client;
  std::string dt;
};

[[noreturn]] void refuse(const std::string& shown, std::size_t line, const std::string& why) {
  throw UserError(shown + ", ligne " + std::to_string(line) + " : " + why);
}

std::string guillemets(const std::string& text) { return "« " + text + " »"; }

// Tests the lines in file order and stops at the first fault. The column positions serve as
// indexes without a test, so check_csv_header must have accepted the file before.
std::vector<TraceRow> checked_rows(const CsvFile& csv, const TreeNodes& tree) {
  const int debut = csv.column("debut"), rw = csv.column("rw"), client = csv.column("client"),
            donnee = csv.column("donnee");
  std::map<std::tuple<std::int64_t, std::string, std::string>, std::size_t> seen;  // key -> line
  std::vector<TraceRow> rows;
  rows.reserve(csv.rows.size());
  for (const CsvRecord& r : csv.rows) {
    auto at = [&](int c) -> const std::string& { return r.fields[static_cast<std::size_t>(c)]; };
    auto start = parse_int(at(debut));
    if (!start)
      refuse(csv.shown, r.line, "le début " + guillemets(at(debut)) + " n'est pas un nombre entier");
    if (*start < 0 || *start > kMaxDemandeDebut)
      refuse(csv.shown, r.line,
             "le début " + std::to_string(*start) + " est hors de 0 à " + std::to_string(kMaxDemandeDebut) +
                 " (les dates rejouées dépasseraient " + std::to_string(kMaxDebut) + ")");
    if (at(rw) != "0" && at(rw) != "1")
      refuse(csv.shown, r.line, "le type rw " + guillemets(at(rw)) + " n'est ni 0 (lecture) ni 1 (écriture)");
    const std::string& who = at(client);
    // The form is tested first so that who[0] can be read as the level digit. With client_level 3,
    // "24" is refused even when the tree has it.
    if (!is_node_id(who) || !tree.has(who) || who[0] - '0' != tree.client_level)
      refuse(csv.shown, r.line, "le demandeur " + guillemets(who) + " n'est pas un client de l'arbre");
    const std::string& item = at(donnee);
    if (item != "1" && item != "2" && item != "3" && item != "4")
      refuse(csv.shown, r.line, "la donnée " + guillemets(item) + " n'est pas une donnée connue (1 à 4)");
    auto [it, fresh] = seen.emplace(std::tuple{std::int64_t{*start}, at(rw), who}, r.line);
    if (!fresh)
      refuse(csv.shown, r.line,
             "la requête (début " + std::to_string(*start) + ", rw " + at(rw) + ", client " + who +
                 ") figure déjà ligne " + std::to_string(it->second));
    rows.push_back({*start, at(rw), who, item});
  }
  return rows;
}

}  // namespace

std::int64_t import_trace(Tbd& bd, const std::filesystem::path& file) {
  const std::string shown = file.filename().string();
  CsvFile csv = read_csv_file(file, shown);
  check_csv_header(csv, {std::begin(kTraceColumns), std::end(kTraceColumns)}, {});
  Database& db = bd.db();
  const TreeNodes tree = tree_of_store(db);
  if (tree.client_level < 1)
    throw UserError(shown + " : l'arbre n'a aucun client ; générez ou chargez d'abord une structure");
  const std::vector<TraceRow> rows = checked_rows(csv, tree);

  Transaction tx(db);
  db.exec("delete from demande");
  std::map<std::string, std::int64_t> last_start;
  RowBatch insert = RowBatch::insert(db, "demande", {"Debut", "RW", "Client", "Dt"});
  for (const TraceRow& r : rows) {
    insert.add({r.debut, r.rw, r.client, r.dt});
    // The rows keep the file's order, so the last one need not be the latest: starts 40, 10, 25
    // for one client leave 40.
    auto& t = last_start.try_emplace(r.client, r.debut).first->second;
    t = std::max(t, r.debut);
  }
  // The rebuilds that follow need demande complete, so rows still waiting in the batch go in
  // first.
  insert.flush();
  write_client_clocks(db, last_start);
  suite_req(bd);
  bd.rebuild_nb_donne();
  tx.commit();
  return static_cast<std::int64_t>(rows.size());
}

std::int64_t export_trace(Database& db, const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  Statement st = db.prepare("select Debut, RW, Client, Dt from demande order by Debut, RW, Client");
  while (st.step())
    rows.push_back({st.column_text(0), st.column_text(1), st.column_text(2), st.column_text(3)});
  write_text_atomically(file, csv_text({std::begin(kTraceColumns), std::end(kTraceColumns)}, rows));
  return static_cast<std::int64_t>(rows.size());
}

}  // namespace taviron
