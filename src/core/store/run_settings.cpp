/*
 * Moves the settings between the RunSettings structure and the first row of entete, lowest rowid
 * first. Loading needs that row to exist, while storing creates it when the table is empty.
 */
#include "store/run_settings.h"

#include "store/database.h"
#include "store/errors.h"

namespace taviron {

RunSettings load_settings(Database& db) {
  // Columns are read back by position, so this list and the indexes below must change together.
  Statement st = db.prepare(
      "select Seuil, Attente, Rowa, Pot, Simul, Prob, Seuil_anc, Nb_ecr from entete order by rowid limit 1");
  if (!st.step()) throw StoreError("La table entete est vide");
  RunSettings s;
  s.Seuil = static_cast<int>(value_int(st.column(0)));
  s.Attente = value_bool(st.column(1));
  s.Rowa = static_cast<int>(value_int(st.column(2)));
  s.Pot = static_cast<int>(value_int(st.column(3)));
  s.Simul = static_cast<int>(value_int(st.column(4)));
  s.Prob = static_cast<int>(value_int(st.column(5)));
  s.Seuil_anc = value_bool(st.column(6));
  s.Nb_ecr = static_cast<int>(value_int(st.column(7)));
  return s;
}

void store_settings(Database& db, const RunSettings& s) {
  // The count and the write that depends on it share one transaction.
  Transaction tx(db);
  // One value list serves both statements below, so their columns keep this order: Seuil_anc comes
  // before Prob, unlike in the select of load_settings().
  std::vector<Value> v = {std::int64_t{s.Seuil}, std::int64_t{s.Attente}, std::int64_t{s.Rowa},
                          std::int64_t{s.Pot},   std::int64_t{s.Simul},   std::int64_t{s.Seuil_anc},
                          std::int64_t{s.Prob},  std::int64_t{s.Nb_ecr}};
  if (value_int(db.scalar("select count(*) from entete")) == 0) {
    db.exec(
        "insert into entete (Seuil, Attente, Rowa, Pot, Simul, Seuil_anc, Prob, Nb_ecr) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        v);
  } else {
    db.exec(
        "update entete set Seuil=?, Attente=?, Rowa=?, Pot=?, Simul=?, Seuil_anc=?, Prob=?, Nb_ecr=? "
        "where rowid=(select min(rowid) from entete)",
        v);
  }
  tx.commit();
}

}  // namespace taviron
