/*
 * Loads a save folder in two phases, so that a refusal leaves the store and the data folder as
 * they were. plan_load first reads each file present into memory and checks it against the tree,
 * the clients and the workload the load would leave. charger_dossier then stages the placement
 * files, replaces the tables in one transaction and lets the files follow the commit. Trestor_f
 * puts the dialog's folder rules in front of this and refreshes the settings held in memory
 * afterwards; its on_show must run first, because the other methods compare folders with the root
 * it sets.
 */
#include "persistence/restor_p.h"

#include <optional>
#include <set>
#include <vector>

#include "persistence/file_sets.h"
#include "persistence/save_folders.h"
#include "persistence/saved_tables.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/fault_points.h"
#include "store/schema.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

// One file of a save folder, with the message shown when it cannot be read.
struct FolderFile {
  const char* table;
  const char* name;
  // Also shown when the file is simply missing, in which case the load goes on without it.
  const char* message;
};

constexpr FolderFile kFolderFiles[] = {{"distrib", "distrib.db", "db"},
                                       {"niveau", "niveau.db", "db"},
                                       {"demande", "demande.db", "fichier requete innexistant"},
                                       {"interrog", "interrog.db", "fichier requete innexistant"},
                                       {"entete", "entete.db", "fichier requete innexistant"}};

// Asks about the entry itself, not what a link leads to: a broken link counts as present and so
// reaches save_file_fault, which refuses it, instead of passing for a missing file.
bool present(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

// Everything a load will put in place, read and checked.
struct LoadPlan {
  std::vector<SavedTable> tables;                           // in kFolderFiles order, present ones
  std::vector<std::pair<SavedTable, fs::path>> placements;  // rows, target in data/
  // The pointer leads into the vector, so it holds only while tables no longer grows; plan_load
  // calls this after its reading loop has ended.
  const SavedTable* find(std::string_view table) const {
    for (const auto& t : tables)
      if (t.table == table) return &t;
    return nullptr;
  }
};

// A fixed placement is a placement of the tree the load leaves (the same
// nodes), holding a replica of every item the workload asks for: the static
// run prices it unchanged.
void check_placement(const SavedTable& rows, const TreeNodes& tree, const std::set<std::string>& items) {
  const TreeNodes placed = check_tree(rows, nullptr);
  if (placed.nodes != tree.nodes) {
    // One differing node is enough for the message: the last one found, a node missing from the
    // placement taking precedence over one it has in excess.
    std::string odd;
    for (const auto& n : placed.nodes)
      if (!tree.has(n)) odd = n;
    for (const auto& n : tree.nodes)
      if (!placed.has(n)) odd = n;
    throw UserError(rows.shown + " : ce placement n'est pas celui de l'arbre chargé (le noeud " + odd +
                    " n'est que dans l'un des deux)");
  }
  for (const std::string& item : items) {
    const std::string column = replica_column(item);
    bool held = false;
    // One row with a value of zero or more is enough; null and negative values hold no replica. A
    // column reading null, -1, 0 passes at its third row.
    for (std::size_t i = 0; i < rows.rows.size() && !held; ++i) {
      const Value& v = field(rows, i, column);
      held = !is_null(v) && std::get<std::int64_t>(v) >= 0;
    }
    if (!held)
      throw UserError(rows.shown + " : aucune réplique de la donnée " + item +
                      ", que la charge demande : ce placement ne peut pas être simulé");
  }
}

// Being noreturn, it can end a catch block in a function that must return a value. It is called
// before the transaction opens, which is what makes "rien n'a été changé" true.
[[noreturn]] void refuse_load(Tbd& bd, const char* message, const std::string& why) {
  bd.ui().message(message);
  throw UserError("Chargement refusé, rien n'a été changé : " + why);
}

SavedTable read_checked(Tbd& bd, const FolderFile& f, const fs::path& file) {
  // The path is judged before the file is opened, so nothing is read through a link.
  if (std::string fault = save_file_fault(bd, file); !fault.empty()) refuse_load(bd, f.message, fault);
  try {
    return read_saved_table(f.table, file, shown_path(bd, file));
  } catch (const UserError& e) {
    refuse_load(bd, f.message, e.what());
  }
}

LoadPlan plan_load(Tbd& bd, const fs::path& dir) {
  LoadPlan plan;
  for (const auto& f : kFolderFiles) {
    fs::path file = dir / f.name;
    if (!present(file)) {
      bd.ui().message(f.message);
      continue;
    }
    plan.tables.push_back(read_checked(bd, f, file));
  }
  if (plan.tables.empty())
    throw UserError("Chargement refusé : " + shown_path(bd, dir) +
                    " ne contient aucun fichier de sauvegarde");
  // The tree the load leaves, and the requests against it.
  const SavedTable* distrib = plan.find("distrib");
  const SavedTable* niveau = plan.find("niveau");
  TreeNodes tree;
  try {
    // A distrib loaded alone is checked with the niveau the store will keep, as the two will stand
    // together after the load. Without a distrib in the folder the tree is the store's own.
    if (distrib) {
      std::optional<SavedTable> kept_niveau;
      if (!niveau) kept_niveau = read_store_table(bd.db(), "niveau", "niveau");
      tree = check_tree(*distrib, niveau ? niveau : &*kept_niveau);
    } else {
      tree = tree_of_store(bd.db());
    }
    for (const char* t : {"demande", "interrog"})
      if (const SavedTable* requests = plan.find(t)) check_clients(*requests, tree);
  } catch (const UserError& e) {
    refuse_load(bd, distrib ? "db" : "fichier requete innexistant", e.what());
  }

  // The items the workload the load leaves asks for.
  std::set<std::string> items;
  // The set drops repeats: requests for A, B and A make check_placement look for two items.
  // Without a demande file the current items count, since that workload stays.
  if (const SavedTable* demande = plan.find("demande")) {
    for (std::size_t i = 0; i < demande->rows.size(); ++i)
      items.insert(std::get<std::string>(field(*demande, i, "Dt")));
  } else {
    for (const auto& item : bd.data_items()) items.insert(item);
  }

  // The fixed placements follow the Simul the load leaves.
  std::int64_t simul = bd.settings.Simul;
  // The folder's entete wins over the running settings: with Simul = 1 now and 0 in the file, the
  // placements are not even looked for.
  if (const SavedTable* entete = plan.find("entete"))
    simul = std::get<std::int64_t>(field(*entete, 0, "Simul"));
  if (simul == 1) {
    for (const char* name : kPlacementFiles) {
      fs::path file = dir / name;
      // A missing placement does not stop the load; nothing is staged for it, so this load leaves
      // its file in the data folder alone.
      if (!present(file)) {
        bd.ui().message("db");
        continue;
      }
      // A placement has the layout of distrib under another file name, so it is read as that
      // table.
      const FolderFile f{"distrib", name, "db"};
      SavedTable rows = read_checked(bd, f, file);
      try {
        check_placement(rows, tree, items);
      } catch (const UserError& e) {
        refuse_load(bd, "db", e.what());
      }
      plan.placements.emplace_back(std::move(rows), bd.data_folder() / name);
    }
  }
  return plan;
}

}  // namespace

void charger_dossier(Tbd& bd, const fs::path& folder) {
  LoadPlan plan = plan_load(bd, folder);
  FileSet files(bd.program_folder());
  // Staged before the transaction opens: a copy that fails ends the load with no table touched.
  try {
    for (const auto& [rows, target] : plan.placements) files.stage_rows(rows, target);
  } catch (const TavironError& e) {
    refuse_load(bd, "db", std::string("copie des placements dans data impossible (") + e.what() + ")");
  }
  Database& db = bd.db();
  Transaction tx(db);
  for (const auto& t : plan.tables) replace_table(db, t);
  ensure_entete_row(db);
  bd.rebuild_nb_donne();
  // The folder becomes save_dir in the same commit as the tables it gave.
  write_bookkeeping(bd, folder);
  // prepare needs the transaction still open, and finish runs only once the commit has succeeded;
  // an exception before that point never reaches finish.
  files.prepare(db);
  tx.commit();
  fault_point("apres-commit");
  files.finish();
}

void charger_dossier(Tbd& bd) { charger_dossier(bd, fs::path(bd.ctx.save_dir)); }

fs::path Trestor_f::on_show() {
  root_ = bd_.sauv_folder();
  return root_;
}

fs::path Trestor_f::confine(const fs::path& folder) const { return confine_to(root_, folder); }

// Judged on the number of parts below the root: "struct" and "result/rowa" are refused, "struct/3"
// and "result/rowa/2" are accepted. The names rowa and vote are refused at the second level under
// any parent.
bool Trestor_f::refused(const fs::path& folder) const {
  auto rel = relative_inside(root_, folder);
  if (!rel || *rel == ".") return true;
  std::vector<fs::path> parts(rel->begin(), rel->end());
  if (parts.size() == 1) return true;
  return parts.size() == 2 && (parts[1] == "rowa" || parts[1] == "vote");
}

bool Trestor_f::ok(const fs::path& folder) {
  if (refused(folder)) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  // Throws on a refused load, so save_dir and the settings below change only after a commit. The
  // settings and the data size must come after it, as they are taken from the tables just
  // replaced.
  charger_dossier(bd_, folder);
  bd_.ctx.save_dir = folder_text(folder);
  bd_.load_settings();
  bd_.ctx.data_size_mb = bd_.stored_data_size();
  return true;
}

}  // namespace taviron
