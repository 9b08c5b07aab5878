/*
 * Opens the program's store and offers shared operations on it: settings, the list of distinct
 * data items, the level structure and cursors. Construction creates the folder, opens the database
 * in it and then prepares the tables, an order the later steps depend on. data_items reads
 * nb_donne as it stands, so refresh_nb_donne must run first once demande has changed. Cursors on
 * the level table get callbacks that consult the run context and cancel refused edits.
 */
#include "store/bd_p.h"

#include "store/errors.h"
#include "store/migrations.h"
#include "store/schema.h"

namespace taviron {

Tbd::Tbd(std::filesystem::path program_folder, std::optional<std::uint64_t> seed)
    : random(seed), program_folder_(std::move(program_folder)) {
  ctx.building_levels = false;
  // With an error code the call reports failure here instead of throwing its own exception, so
  // callers get a StoreError; an existing folder is no error.
  std::error_code ec;
  std::filesystem::create_directories(data_folder(), ec);
  if (ec)
    throw StoreError("Impossible de créer le dossier " + data_folder().string() + " : " +
                     french_errno(ec.value()) + " (" + ec.message() + ")");
  db_ = Database::open(data_folder() / "simul.db");
  open_store(*db_);
  ctx.save_dir = default_save_dir();
}

std::string Tbd::default_save_dir() const { return (sauv_folder() / "struct" / "0").string(); }

Cursor Tbd::table(std::string_view name) {
  Cursor c = Cursor::over_table(*db_, name);
  if (table_def(name).name == "niveau") install_level_guards(c, ctx);
  return c;
}

void Tbd::load_settings() { settings = taviron::load_settings(*db_); }

void Tbd::store_settings() { taviron::store_settings(*db_, settings); }

void Tbd::rebuild_nb_donne() {
  // The list and its flag are committed together, so the flag cannot vouch for a half-built list.
  Transaction tx(*db_);
  db_->exec("delete from nb_donne");
  db_->exec("insert into nb_donne select distinct Dt from demande");
  db_->exec("delete from nb_donne_etat");
  db_->exec("insert into nb_donne_etat (A_jour) values (1)");
  tx.commit();
}

void Tbd::refresh_nb_donne() {
  // A missing flag row counts as out of date, like any value other than 1.
  Value up_to_date = db_->scalar("select A_jour from nb_donne_etat");
  if (is_null(up_to_date) || value_int(up_to_date) != 1) rebuild_nb_donne();
}

std::vector<std::string> Tbd::data_items() {
  std::vector<std::string> items;
  Statement st = db_->prepare("select Dt from nb_donne order by rowid");
  while (st.step()) items.push_back(st.column_text(0));
  return items;
}

int Tbd::client_level() {
  Value v = db_->scalar("select Niveau from niveau order by Niveau desc limit 1");
  return is_null(v) ? -1 : static_cast<int>(value_int(v));
}

int Tbd::stored_data_size() {
  Value v = db_->scalar("select Taille from niveau where Taille is not null order by Niveau limit 1");
  if (is_null(v)) return 1000;
  return static_cast<int>(value_int(v));
}

// Updates existing rows only: with niveau empty nothing is recorded, and stored_data_size still
// answers 1000.
void Tbd::store_data_size(int mb) { db_->exec("update niveau set Taille=?", {std::int64_t{mb}}); }

// The callbacks hold a pointer to ctx, so it must outlive the cursor; a later change of
// building_levels also affects cursors already open.
void install_level_guards(Cursor& niveau, const RunContext& ctx) {
  const RunContext* c = &ctx;
  niveau.on_state_change = [c](Cursor& cur) {
    if (!c->building_levels && cur.state() == CursorState::Insert) cur.cancel();
  };
  niveau.on_field_change = [c](Cursor& cur, const std::string& field) {
    if (field == "Nb_noeud") {
      if (!c->building_levels && cur.integer("Niveau") == 0) cur.cancel();
      return;
    }
    // "Nb_repliq" has 9 characters, so exactly one more must follow: Nb_repliq0 is checked,
    // Nb_repliq10 is not.
    if (field.size() == 10 && field.rfind("Nb_repliq", 0) == 0) {
      Value v = cur.field(field);
      if (is_null(v)) return;
      std::int64_t n = value_int(v);
      // With Nb_noeud at 4, a count of 4 stays, while 5 or -1 is cancelled.
      if (n > cur.integer("Nb_noeud") || n < 0) cur.cancel();
    }
  };
}

}  // namespace taviron
