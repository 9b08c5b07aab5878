/*
 * Fills an empty home in two stages: fixed rows go into the store by plain SQL, then the store and
 * persistence routines derive the rest and write the table files. The transaction has to be
 * committed and the settings reloaded before the placements and the save folder are written, since
 * both are taken from the store. The save folder is finished last, when each file in it is
 * rewritten with small pages.
 */
#include "fuzz_home.h"

#include "persistence/bd_files.h"
#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/database.h"

namespace fs = std::filesystem;

namespace taviron::fuzz {

const std::vector<std::string>& slot_files() {
  // The order matters: an input's first byte modulo 7 picks the entry, so byte 9 gives 9 % 7 = 2,
  // demande.db. kScenarioSlot is 6 and must stay the index of interrog_1.db.
  static const std::vector<std::string> files = {"distrib.db", "niveau.db",    "demande.db",   "interrog.db",
                                                 "entete.db",  "distrib_4.db", "interrog_1.db"};
  return files;
}

fs::path save_folder(const fs::path& home) { return home / "sauv" / "struct" / "1"; }

namespace {

// Rewrites a saved copy with small pages.
void shrink(const fs::path& file) {
  auto db = Database::open(file, OpenMode::Plain);
  db->exec("PRAGMA page_size=512; VACUUM;");
}

}  // namespace

void build_home(const fs::path& home) {
  Tbd bd(home);
  Database& db = bd.db();
  {
    Transaction tx(db);
    db.exec(
        "insert into niveau (Niveau, Nb_noeud, Repliq, Bande) values (0, 1, 'O', 1000), (1, 2, 'O', 100), "
        "(2, 4, 'N', 10)");
    // Leaves 21 to 24 hang under 11 and 12, which hang under 01, and the root is its own Pere. The
    // rows must agree with niveau: 1 + 2 + 4 = 7 nodes, with Bande 1000, 100 and 10 by level.
    db.exec(
        "insert into distrib (Ordre, Noeud, Pere, Bande, D1, D2, D3, D4) values "
        "(1, '21', '11', 10, -1, -1, -1, -1), (2, '22', '11', 10, -1, -1, -1, -1), "
        "(3, '23', '12', 10, -1, -1, -1, -1), (4, '24', '12', 10, -1, -1, -1, -1), "
        "(5, '11', '01', 100, -1, -1, -1, -1), (6, '12', '01', 100, 0, -1, -1, -1), "
        "(7, '01', '01', 1000, 0, 0, 0, 0)");
    // Each Client here and in interrog is a leaf of the tree above.
    db.exec(
        "insert into demande (Debut, RW, Client, Dt) values (0, '0', '21', '1'), (1, '1', '22', '2'), "
        "(2, '0', '23', '1'), (3, '0', '24', '3')");
    db.exec(
        "insert into interrog (Debut, RW, Client, Dt, Pot, Repcas) values (4, '0', '21', '1', '1', 2.5), "
        "(5, '1', '22', '2', '0', 3.5), (6, '0', '23', '1', '0', 1.0), (7, '0', '24', '3', '1', 4.0)");
    db.exec("update entete set Seuil=2, Simul=1, Prob=0, Nb_ecr=1");
    tx.commit();
  }
  bd.load_settings();
  bd.rebuild_nb_donne();
  enreg(bd, "_4");
  enreg(bd, "_5");
  const fs::path folder = save_folder(home);
  fs::create_directories(folder);
  for (const char* table : {"distrib", "niveau", "demande", "interrog", "entete", "client_pot"})
    save_table_file(db, table, folder / (std::string(table) + ".db"));
  save_table_file(db, "interrog", folder / "interrog_1.db");
  // distrib_5.db belongs to the folder although no slot stands for it, so inputs never replace it.
  for (const char* name : {"distrib_4.db", "distrib_5.db"}) {
    shrink(bd.data_folder() / name);
    fs::copy_file(bd.data_folder() / name, folder / name);
  }
  for (const auto& e : fs::directory_iterator(folder)) shrink(e.path());
}

}  // namespace taviron::fuzz
