/*
 * Turns one table of a saved SQLite file or of the open store into checked rows, and writes
 * checked rows back to either. Both readers go through read_rows, which tests each value read
 * against its column, then the row against its table's own rules, then the table as a whole. The
 * later steps lean on that work: the tree and client checks take identifiers out with std::get and
 * read the level from the first digit without testing them again. check_tree or tree_of_store must
 * run before check_clients, which needs their node set and deepest level. Faults in the data leave
 * as UserError, in French.
 */
#include "persistence/saved_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "store/database.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/schema.h"
#include "store/strategy_table.h"

namespace fs = std::filesystem;

namespace taviron {

namespace {

constexpr std::int64_t kSmallMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kSmallMax = std::numeric_limits<std::int16_t>::max();

// Doubles inner quotes so a name taken from a file stays one SQL identifier: a"b becomes "a""b".
std::string quoted(const std::string& name) {
  std::string r = "\"";
  for (char c : name) {
    r += c;
    if (c == '"') r += '"';
  }
  return r + "\"";
}

// A value as a message shows it: quoted, cut after 20 characters.
std::string shown_value(const Value& v) {
  std::string t = value_text(v);
  if (t.size() > 20) t = t.substr(0, 20) + "…";
  return "« " + t + " »";
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so widths are compared in
// characters: "é" is two bytes and counts as 1.
std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// `row` counts from 0 and the message from 1. Only for rows being read from a table; refuse_row
// serves rows whose source may number them otherwise.
[[noreturn]] void refuse(const std::string& shown, std::size_t row, const std::string& why) {
  throw UserError(shown + ", ligne " + std::to_string(row + 1) + " : " + why);
}

// The reason a value does not fit its column, or "" when it does.
std::string value_fault(const ColumnDef& c, bool key, const Value& v, const std::string& type) {
  // `type` is what typeof gave for this very value, not the declared type: SQLite lets a column
  // declared integer hold a text. Keys are tested apart from required columns because SQLite also
  // accepts null in most primary keys.
  if (type == "null") {
    if (c.required || key) return "le champ " + c.name + " est vide";
    return "";
  }
  switch (c.type) {
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::Boolean: {
      // Must come before the std::get below, which throws when the value holds another
      // alternative.
      if (type != "integer")
        return "le champ " + c.name + " vaut " + shown_value(v) + ", qui n'est pas un entier";
      std::int64_t n = std::get<std::int64_t>(v);
      if (c.type == ColType::Boolean && n != 0 && n != 1)
        return "le champ " + c.name + " vaut " + std::to_string(n) + " au lieu de 0 ou 1";
      if (c.type == ColType::SmallInt && (n < kSmallMin || n > kSmallMax))
        return "le champ " + c.name + " vaut " + std::to_string(n) + ", hors de -32768 à 32767";
      return "";
    }
    case ColType::Float:
      // A whole number may be stored as an integer, so both storage classes pass for a float
      // column.
      if (type != "integer" && type != "real")
        return "le champ " + c.name + " vaut " + shown_value(v) + ", qui n'est pas un nombre";
      return "";
    case ColType::Text: {
      if (type != "text") return "le champ " + c.name + " n'est pas un texte";
      const std::string& s = std::get<std::string>(v);
      if (s.find('\0') != std::string::npos) return "le champ " + c.name + " contient un caractère nul";
      // A width of 0 or less means no limit.
      if (c.width > 0 && utf8_length(s) > static_cast<std::size_t>(c.width))
        return "le champ " + c.name + " dépasse " + std::to_string(c.width) + " caractère" +
               (c.width > 1 ? "s" : "");
      // A required text must be non-empty as well as non-null.
      if (c.required && s.empty()) return "le champ " + c.name + " est vide";
      return "";
    }
  }
  return "";
}

// The place found in the definition is also the place in a checked row, since read_rows stores one
// value per definition column in that order. Case is ignored.
std::size_t index_of(const TableDef& def, std::string_view column) {
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    if (iequals(def.columns[i].name, column)) return i;
  throw StoreError("Champ inconnu : " + def.name + "." + std::string(column));
}

// Gives false for null, so callers that allow an empty field test is_null first.
bool is_one_of(const Value& v, std::initializer_list<const char*> allowed) {
  if (!std::holds_alternative<std::string>(v)) return false;
  const std::string& s = std::get<std::string>(v);
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return s == a; });
}

// Throws on null or text: call it only on an integer column already known to be filled.
std::int64_t int_of(const Value& v) { return std::get<std::int64_t>(v); }

// The rules of each table beyond the types of its columns.
void check_row_rules(const TableDef& def, const std::vector<Value>& r, std::size_t row,
                     const std::string& shown) {
  // Every lambda below assumes value_fault has passed the row, so a non-null value has its
  // column's type. What is left to test is null, where it is not allowed, and the range or form.
  auto at = [&](std::string_view c) -> const Value& { return r[index_of(def, c)]; };
  auto need_node = [&](std::string_view c, bool required) {
    const Value& v = at(c);
    if (is_null(v)) {
      if (required) refuse(shown, row, "le champ " + std::string(c) + " est vide");
      return;
    }
    if (!is_node_id(std::get<std::string>(v)))
      refuse(shown, row,
             "le champ " + std::string(c) + " vaut " + shown_value(v) + ", qui n'est pas un noeud");
  };
  auto need_rw = [&](std::string_view c) {
    if (!is_one_of(at(c), {"0", "1"}))
      refuse(shown, row, "le champ " + std::string(c) + " vaut " + shown_value(at(c)) + " au lieu de 0 ou 1");
  };
  // client_pot marks a request moved by the change step with Dt "0".
  auto need_dt = [&] {
    if (!is_one_of(at("Dt"), {"1", "2", "3", "4"}) &&
        !(def.name == "client_pot" && is_one_of(at("Dt"), {"0"})))
      refuse(shown, row, "la donnée Dt " + shown_value(at("Dt")) + " n'est pas une donnée connue (1 à 4)");
  };
  // Both bounds are included, and null is refused; optional fields are tested for null before the
  // call.
  auto need_range = [&](std::string_view c, std::int64_t lo, std::int64_t hi) {
    const Value& v = at(c);
    if (is_null(v)) refuse(shown, row, "le champ " + std::string(c) + " est vide");
    std::int64_t n = int_of(v);
    if (n < lo || n > hi)
      refuse(shown, row,
             "le champ " + std::string(c) + " vaut " + std::to_string(n) + ", hors de " + std::to_string(lo) +
                 " à " + std::to_string(hi));
  };

  // A time or cost the program computes: empty, or a finite number >= 0.
  auto need_time = [&](std::string_view c) {
    const Value& v = at(c);
    if (is_null(v)) return;
    const double d = value_float(v);
    // Infinity would pass the sign test alone, hence isfinite.
    if (!std::isfinite(d) || d < 0)
      refuse(shown, row,
             "le champ " + std::string(c) + " vaut " + shown_value(v) +
                 " : un temps de réponse ou un coût est vide ou positif ou nul");
  };
  // A replica state: empty, -1 (none) or a holder (0 or more).
  auto need_state = [&](std::string_view c) {
    if (!is_null(at(c)) && int_of(at(c)) < -1)
      refuse(shown, row,
             "le champ " + std::string(c) + " vaut " + std::to_string(int_of(at(c))) +
                 " : un état de réplique vaut -1 (aucune) ou 0 et plus (réplique)");
  };

  if (def.name == "distrib") {
    need_node("Noeud", true);
    need_node("Pere", true);
    // Every path cost divides the data size by a link's bandwidth.
    const Value& bande = at("Bande");
    if (is_null(bande) || int_of(bande) < 1)
      refuse(shown, row,
             "la bande passante Bande vaut " +
                 (is_null(bande) ? std::string("« »") : std::to_string(int_of(bande))) +
                 " : elle doit être supérieure à 0");
    for (const char* c : {"D1", "D2", "D3", "D4", "D1s"}) need_state(c);
    for (const char* c : {"Maj", "Transfert", "Attente"}) need_time(c);
  } else if (def.name == "niveau") {
    // Niveau goes first: once it is known to be filled, the next line can read it to choose the
    // bound of Nb_noeud. One digit holds the level in a node identifier, hence 0 to 9.
    need_range("Niveau", 0, 9);
    // Level 0 holds the root alone, so exactly 1; other levels go up to 99, the highest number an
    // identifier can carry. Nb_noeud is then known to be filled and serves as the upper bound of
    // the replica counts: with 4 nodes, each count must lie in 0 to 4.
    need_range("Nb_noeud", 1, int_of(at("Niveau")) == 0 ? 1 : 99);
    const Value& repliq = at("Repliq");
    if (!is_null(repliq) && !is_one_of(repliq, {"", "O", "N"}))
      refuse(shown, row, "le champ Repliq vaut " + shown_value(repliq) + " au lieu de O ou N");
    // A level holds at most as many replicas of an item as it has nodes.
    for (const char* c : {"Nb_repliq1", "Nb_repliq2", "Nb_repliq3", "Nb_repliq4"})
      if (!is_null(at(c))) need_range(c, 0, int_of(at("Nb_noeud")));
    if (!is_null(at("Taille"))) need_range("Taille", 1, std::numeric_limits<std::int32_t>::max());
  } else if (def.name == "demande" || def.name == "interrog") {
    need_range("Debut", 0, kSmallMax);
    need_rw("RW");
    need_node("Client", true);
    need_dt();
    for (const char* c : {"Transfert", "Attente", "Maj", "Rep"}) need_time(c);
    // The result columns are one shared list; those this table does not have are skipped, as at()
    // would throw on them.
    for (const std::string& c : result_columns())
      if (is_column(def, c)) need_time(c);
    // The table name is tested first, so that Pot is looked up only in interrog.
    if (def.name == "interrog" && !is_null(at("Pot")) && !is_one_of(at("Pot"), {"0", "1"}))
      refuse(shown, row, "la marque Pot vaut " + shown_value(at("Pot")) + " au lieu de 0 ou 1");
  } else if (def.name == "client_pot") {
    need_range("Debut", 0, kSmallMax);
    need_rw("Rw");
    need_node("Client", true);
    need_dt();
  } else if (def.name == "entete") {
    // Bounds come from the settings table, so a setting added there is checked here without
    // further code, provided entete has its column.
    for (const SettingDecl& s : settings_table()) need_range(s.field, s.min, s.max);
  }
}

// Reads and checks the rows of `source_name` in `src` as rows of `def`.
SavedTable read_rows(Database& src, const TableDef& def, const std::string& source_name,
                     const std::string& shown) {
  std::vector<std::string> names;
  {
    // The table name is passed as a bound value, so it needs no quoting here, unlike in the select
    // below.
    Statement st = src.prepare("select name from pragma_table_info(?)");
    st.bind(1, source_name);
    while (st.step()) names.push_back(to_lower(st.column_text(0)));
  }
  // Only the sign counts: 1 for a column the source has, -1 for a missing extension column.
  std::vector<int> positions;
  std::string select;
  for (const auto& c : def.columns) {
    auto it = std::find(names.begin(), names.end(), to_lower(c.name));
    if (it == names.end()) {
      if (!c.extension)
        throw UserError(shown + " : le champ " + c.name + " de la table " + def.name + " manque");
      positions.push_back(-1);
      continue;
    }
    positions.push_back(1);
    if (!select.empty()) select += ", ";
    // Each present column yields two results, its value and its typeof. With columns A, B, C and B
    // missing, A is read at 0 and 1 and C at 2 and 3.
    select += quoted(c.name) + ", typeof(" + quoted(c.name) + ")";
  }

  SavedTable out{def.name, shown, {}};
  std::vector<bool> is_key(def.columns.size());
  for (std::size_t i = 0; i < def.columns.size(); ++i)
    is_key[i] = std::find(def.key.begin(), def.key.end(), def.columns[i].name) != def.key.end();
  // Maps each key already met to the index of its row, so that a repeated key can name the earlier
  // row too.
  std::map<std::string, std::size_t> keys;
  // The rowid order settles which row a message calls "ligne 3", and the order of the rows
  // returned.
  Statement sel = src.prepare("select " + select + " from " + quoted(source_name) + " order by rowid");
  std::size_t row = 0;
  while (sel.step()) {
    std::vector<Value> r;
    r.reserve(def.columns.size());
    int col = 0;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      // Nothing was selected for this column: null takes its place so later values keep their
      // positions, and `col` must not move.
      if (positions[i] < 0) {
        r.emplace_back(std::monostate{});
        continue;
      }
      Value v = sel.column(col);
      std::string type = sel.column_text(col + 1);
      col += 2;
      std::string fault = value_fault(def.columns[i], is_key[i], v, type);
      if (!fault.empty()) refuse(shown, row, fault);
      r.push_back(std::move(v));
    }
    // Runs after the whole row has passed value_fault and has all its values, since the rules look
    // columns up by their definition place.
    check_row_rules(def, r, row, shown);
    if (!def.key.empty()) {
      // The separator after each part keeps different keys apart: ("1", "23") and ("12", "3")
      // would both read "123" without it.
      std::string key;
      for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (is_key[i]) key += value_text(r[i]) + '\x1f';
      // emplace leaves an existing entry alone, so on a repeat it->second is still the first row
      // with that key.
      auto [it, fresh] = keys.emplace(key, row);
      if (!fresh) refuse(shown, row, "la clé de la ligne " + std::to_string(it->second + 1) + " revient");
    }
    out.rows.push_back(std::move(r));
    ++row;
  }
  if (def.name == "entete" && out.rows.size() != 1)
    throw UserError(shown + " : " + std::to_string(out.rows.size()) + " lignes de paramètres au lieu d'une");
  if (def.name == "niveau" && !out.rows.empty()) {
    // Niveau is the key: distinct values 0..9; they must be 0, 1, 2... with no gap.
    std::int64_t deepest = 0;
    for (const auto& r : out.rows) deepest = std::max(deepest, int_of(r[index_of(def, "Niveau")]));
    // With distinct levels, a count equal to the deepest plus one leaves no room for a gap. Levels
    // 0, 1, 3 give 4 against 3 rows and are refused. An empty niveau skips this test.
    if (out.rows.size() < 2 || static_cast<std::size_t>(deepest) + 1 != out.rows.size())
      throw UserError(shown + " : les niveaux doivent aller de 0 au dernier sans trou, au moins deux");
  }
  return out;
}

// Needs a valid node identifier: the first digit is the level, so "213" is at level 2.
int level_of(const std::string& node) { return node[0] - '0'; }

// A refusal of row i of checked rows, named as their source names rows.
[[noreturn]] void refuse_row(const SavedTable& rows, std::size_t i, const std::string& why) {
  throw UserError(rows.shown + ", " + rows.row_word + " " + std::to_string(rows.first_row + i) + " : " + why);
}

}  // namespace

// Bounds are checked: a row past the end throws std::out_of_range, an unknown column StoreError.
const Value& field(const SavedTable& rows, std::size_t row, std::string_view column) {
  return rows.rows.at(row).at(index_of(table_def(rows.table), column));
}

bool is_node_id(std::string_view t) {
  if (t.size() < 2 || t.size() > 3) return false;
  if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // The size test above guarantees this character exists. "01" and "213" pass; "10" and "205" do
  // not, since their number starts with 0.
  return t[1] != '0';
}

SavedTable read_saved_table(std::string_view table, const fs::path& file, const std::string& shown) {
  const TableDef& def = table_def(table);
  std::error_code ec;
  // With the error_code form, a path that cannot be examined is reported as missing instead of
  // throwing a filesystem error.
  if (!fs::is_regular_file(file, ec)) throw UserError(shown + " : fichier introuvable");
  try {
    auto copy = Database::open(file, OpenMode::ReadCopy);
    // Set before any query touches the file's schema: the first keeps expressions in that schema
    // from calling functions not marked innocuous, the second makes SQLite refuse writes on this
    // connection.
    copy->exec("PRAGMA trusted_schema=OFF; PRAGMA query_only=1;");
    std::string name;
    {
      Statement st =
          copy->prepare("select name, sql from sqlite_master where type='table' and lower(name)=lower(?)");
      st.bind(1, def.name);
      if (!st.step()) throw UserError(shown + " : ce fichier ne contient pas la table " + def.name);
      // The name as the file spells it is what read_rows then queries.
      name = st.column_text(0);
      // sqlite_master lists virtual tables under type 'table' too, so only the create statement
      // tells them apart.
      if (to_lower(st.column_text(1)).find("virtual") != std::string::npos)
        throw UserError(shown + " : la table " + def.name + " n'est pas une table ordinaire");
    }
    return read_rows(*copy, def, name, shown);
  } catch (const StoreError&) {
    // The engine's text names the whole path and is in English: the file's
    // name and what it is not are enough.
    throw UserError(shown + " : ce fichier n'est pas une table lisible");
  }
}

SavedTable read_store_table(Database& db, std::string_view table, const std::string& shown) {
  const TableDef& def = table_def(table);
  try {
    return read_rows(db, def, def.name, shown);
  } catch (const StoreError&) {
    throw UserError(shown + " : table illisible");
  }
}

TreeNodes check_tree(const SavedTable& distrib, const SavedTable* niveau) {
  const TableDef& def = table_def("distrib");
  const std::size_t noeud = index_of(def, "Noeud");
  const std::size_t pere = index_of(def, "Pere");
  TreeNodes tree;
  // A first pass gathers all nodes, because a father may stand after its children in the rows.
  for (std::size_t i = 0; i < distrib.rows.size(); ++i) {
    const std::string& n = std::get<std::string>(distrib.rows[i][noeud]);
    if (!tree.nodes.insert(n).second) refuse_row(distrib, i, "le noeud " + n + " figure deux fois");
    tree.client_level = std::max(tree.client_level, level_of(n));
  }
  // An empty tree is accepted with client_level left at -1; check_clients then refuses any request
  // row, as no node is known.
  if (distrib.rows.empty()) return tree;
  if (!tree.has("01")) throw UserError(distrib.shown + " : l'arbre n'a pas de racine 01");
  // 9 is the deepest level a single digit can name, so without niveau rows the depth test below
  // refuses nothing.
  int last_level = 9;
  if (niveau && !niveau->rows.empty()) {
    last_level = 0;
    for (std::size_t i = 0; i < niveau->rows.size(); ++i)
      last_level = std::max(last_level, static_cast<int>(int_of(field(*niveau, i, "Niveau"))));
  }
  for (std::size_t i = 0; i < distrib.rows.size(); ++i) {
    const std::string& n = std::get<std::string>(distrib.rows[i][noeud]);
    const std::string& p = std::get<std::string>(distrib.rows[i][pere]);
    const int level = level_of(n);
    // The root is its own father, so it has to leave the loop before the tests that want a father
    // one level up. Any other level 0 node, such as "02", is refused here.
    if (level == 0) {
      if (n != "01" || p != "01")
        refuse_row(distrib, i, "seule la racine 01, son propre père, est au niveau 0");
      continue;
    }
    if (!tree.has(p))
      refuse_row(distrib, i, "le père " + p + " du noeud " + n + " n'est pas un noeud de l'arbre");
    // Node "213" needs a father at level 1, such as "12"; "25" is refused. Since each step towards
    // the father lowers the level by exactly one, no cycle is possible.
    if (level_of(p) != level - 1)
      refuse_row(distrib, i, "le père " + p + " du noeud " + n + " n'est pas au niveau juste au-dessus");
    if (level > last_level)
      refuse_row(
          distrib, i,
          "le noeud " + n + " est plus profond que le dernier niveau (" + std::to_string(last_level) + ")");
  }
  // The levels give each level's node count: the tree must have as many.
  if (niveau && !niveau->rows.empty()) {
    std::map<int, std::int64_t> counted;
    for (const std::string& n : tree.nodes) ++counted[level_of(n)];
    for (std::size_t i = 0; i < niveau->rows.size(); ++i) {
      const int level = static_cast<int>(int_of(field(*niveau, i, "Niveau")));
      const std::int64_t said = int_of(field(*niveau, i, "Nb_noeud"));
      // A level without nodes reads as 0 from the map, so it is refused too, Nb_noeud being at
      // least 1. If niveau says 3 for level 2 and the tree has only "21" and "22", this fails with
      // 3 against 2.
      if (counted[level] != said)
        throw UserError(niveau->shown + ", ligne " + std::to_string(i + 1) + " : le niveau " +
                        std::to_string(level) + " annonce " + std::to_string(said) + " noeud" +
                        (said > 1 ? "s" : "") + " et l'arbre " + distrib.shown + " en a " +
                        std::to_string(counted[level]));
    }
  }
  return tree;
}

// Unlike check_tree, skips unusable identifiers instead of refusing them and does not look at
// fathers.
TreeNodes tree_of_store(Database& db) {
  TreeNodes tree;
  Statement st = db.prepare("select Noeud from distrib");
  while (st.step()) {
    if (st.column_is_null(0)) continue;
    std::string n = st.column_text(0);
    if (!is_node_id(n)) continue;
    // The level is read before the next line moves the string away.
    tree.client_level = std::max(tree.client_level, level_of(n));
    tree.nodes.insert(std::move(n));
  }
  return tree;
}

void check_clients(const SavedTable& requests, const TreeNodes& tree) {
  const std::size_t client = index_of(table_def(requests.table), "Client");
  for (std::size_t i = 0; i < requests.rows.size(); ++i) {
    const std::string& c = std::get<std::string>(requests.rows[i][client]);
    // Existing is not enough: in a tree whose deepest level is 3, a request from node "25" is
    // refused even if that node is there.
    if (!tree.has(c) || level_of(c) != tree.client_level)
      refuse_row(requests, i, "le demandeur " + c + " n'est pas un client de l'arbre");
  }
}

// The delete and the inserts share one Transaction, committed only after the last row, so a failed
// insert never commits an emptied table.
void replace_table(Database& db, const SavedTable& rows) {
  const TableDef& def = table_def(rows.table);
  std::string marks;
  for (std::size_t i = 0; i < def.columns.size(); ++i) marks += i ? ", ?" : "?";
  Transaction tx(db);
  db.exec("delete from " + quoted(def.name));
  Statement ins =
      db.prepare("insert into " + quoted(def.name) + " (" + column_list(def) + ") values (" + marks + ")");
  for (const auto& r : rows.rows) {
    // SQLite numbers parameters from 1. The values match the columns because both column_list and
    // the rows follow the definition's order.
    for (std::size_t i = 0; i < r.size(); ++i) ins.bind(static_cast<int>(i + 1), r[i]);
    ins.run();
  }
  tx.commit();
}

void write_table_copy(const SavedTable& rows, const fs::path& file) {
  const TableDef& def = table_def(rows.table);
  auto copy = Database::open(file, OpenMode::Plain);
  // The file is staged under a temporary name, flushed once whole before it
  // is renamed into place: no journal beside it, no flush of its own.
  copy->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  Transaction tx(*copy);
  copy->exec(create_table_sql(def, def.name));
  std::string marks;
  for (std::size_t i = 0; i < def.columns.size(); ++i) marks += i ? ", ?" : "?";
  Statement ins =
      copy->prepare("insert into " + quoted(def.name) + " (" + column_list(def) + ") values (" + marks + ")");
  for (const auto& r : rows.rows) {
    for (std::size_t i = 0; i < r.size(); ++i) ins.bind(static_cast<int>(i + 1), r[i]);
    ins.run();
  }
  tx.commit();
}

}  // namespace taviron
