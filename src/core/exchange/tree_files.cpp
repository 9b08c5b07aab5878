/*
 * Brings a tree in from CSV or JSON and writes the stored one out again. Both readers fill the
 * same TreeFile, so the structure checks, the ordering and the table writes do not depend on the
 * form. An import runs reader, check_structure, replica defaults, in_generation_order and
 * write_tree, and the tables change only in that last step. Later steps lean on earlier ones:
 * level_of and number_of parse identifiers without testing them, and write_tree reads the depth of
 * the tree from the first ordered node. An export builds the same NodeRow list from distrib and
 * turns it root first.
 */
#include "exchange/tree_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/csv_records.h"
#include "persistence/saved_tables.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"
#include "store/text_files.h"
#include "store/value.h"
#include "structure/distrib_p.h"

namespace taviron {

namespace {

using Json = nlohmann::ordered_json;

// The SQL statements below spell out D1 to D4 and Nb_repliq1 to Nb_repliq4, so this count cannot
// change without them.
constexpr int kItems = 4;
constexpr const char* kItemKeys[kItems] = {"d1", "d2", "d3", "d4"};
constexpr int kDefaultDataSize = 1000;  // the structure window's size field
constexpr int kMaxBande = std::numeric_limits<std::int16_t>::max();

// In d, 0 means a replica and -1 none, so a holder is found with d >= 0, not with a truth test.
struct NodeRow {
  std::string noeud;
  std::string pere;
  int bande = 0;
  std::array<int, kItems> d{-1, -1, -1, -1};
};

// What a tree file holds, and how its messages name a node's place.
struct TreeFile {
  std::string shown;
  std::string row_word;   // "ligne" (CSV) or "noeud" (JSON)
  std::size_t first_row;  // the place of nodes[0]
  std::vector<NodeRow> nodes;
  // True once the file speaks of the item: its column exists in CSV, or at least one node has its
  // key in JSON. The root-only default applies to the items left false, so when a single JSON node
  // gives d2, the nodes without d2 simply hold none.
  std::array<bool, kItems> item_given{};
  std::optional<int> data_size_mb;

  // Takes an index into nodes and adds first_row: index 3 is shown as "ligne 5" for CSV (2 + 3)
  // and "noeud 4" for JSON (1 + 3).
  [[noreturn]] void refuse(std::size_t i, const std::string& why) const {
    throw UserError(shown + ", " + row_word + " " + std::to_string(first_row + i) + " : " + why);
  }
};

std::string guillemets(const std::string& text) { return "« " + text + " »"; }

// Needs an identifier that passed is_node_id. The level is the first character alone, so "312" is
// level 3, number 12.
int level_of(const std::string& node) { return node[0] - '0'; }
int number_of(const std::string& node) { return std::stoi(node.substr(1)); }

std::string id_rule(const char* what, const std::string& text) {
  return std::string(what) + " " + guillemets(text) +
         " n'est pas un identifiant de noeud (le chiffre du niveau, puis son numéro de 1 à 99 sans zéro "
         "devant)";
}

// Tests the form of the two identifiers only. Whether the father exists can be told once the whole
// list is read, in check_structure.
void check_identifiers(const TreeFile& tree, std::size_t i) {
  const NodeRow& n = tree.nodes[i];
  if (!is_node_id(n.noeud)) tree.refuse(i, id_rule("le noeud", n.noeud));
  if (!is_node_id(n.pere)) tree.refuse(i, id_rule("le père", n.pere));
}

std::string bande_rule(const std::string& text) {
  return "la bande " + guillemets(text) + " n'est pas un nombre entier de 1 à " + std::to_string(kMaxBande) +
         " (Mo/s)";
}

std::string replica_rule(const char* key, const std::string& text) {
  return std::string(key) + " vaut " + guillemets(text) + " au lieu de 0 (une réplique) ou -1 (aucune)";
}

TreeFile read_csv_tree(const std::filesystem::path& file, const std::string& shown) {
  CsvFile csv = read_csv_file(file, shown);
  check_csv_header(csv, {"noeud", "pere", "bande"}, {std::begin(kItemKeys), std::end(kItemKeys)});
  TreeFile tree{shown, "ligne", 2, {}, {}, std::nullopt};
  const int noeud = csv.column("noeud"), pere = csv.column("pere"), bande = csv.column("bande");
  std::array<int, kItems> item_column{};
  for (int k = 0; k < kItems; ++k) {
    // A missing optional column gives a negative position, which marks the item as not given here
    // and makes the row loop skip it.
    item_column[static_cast<std::size_t>(k)] = csv.column(kItemKeys[k]);
    tree.item_given[static_cast<std::size_t>(k)] = item_column[static_cast<std::size_t>(k)] >= 0;
  }
  for (const CsvRecord& r : csv.rows) {
    // Records follow the header line by line: record i is line i + 2.
    const std::size_t i = tree.nodes.size();
    auto at = [&](int c) -> const std::string& { return r.fields[static_cast<std::size_t>(c)]; };
    NodeRow n{at(noeud), at(pere), 0, {-1, -1, -1, -1}};
    // The node joins the list before its checks because check_identifiers reads it there by index.
    // A refusal throws, so a half-filled node does not reach the caller.
    tree.nodes.push_back(n);
    check_identifiers(tree, i);
    auto b = parse_int(at(bande));
    if (!b || *b < 1 || *b > kMaxBande) tree.refuse(i, bande_rule(at(bande)));
    tree.nodes[i].bande = *b;
    for (int k = 0; k < kItems; ++k) {
      const int c = item_column[static_cast<std::size_t>(k)];
      if (c < 0) continue;
      const std::string& v = at(c);
      // Compares the text, not a number, so spellings such as "00" or "+0" are refused.
      if (v != "0" && v != "-1") tree.refuse(i, replica_rule(kItemKeys[k], v));
      tree.nodes[i].d[static_cast<std::size_t>(k)] = v == "0" ? 0 : -1;
    }
  }
  return tree;
}

TreeFile read_json_tree(const std::filesystem::path& file, const std::string& shown) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError(shown + " : fichier illisible ou introuvable");
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json doc;
  try {
    // Parse errors become a UserError with the byte where reading stopped; the other faults below
    // are found by testing types before values are fetched.
    doc = Json::parse(buffer.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw UserError(shown + " : ce fichier n'est pas du JSON lisible (octet " + std::to_string(e.byte) + ")");
  }
  if (!doc.is_object() || !doc.contains("noeuds"))
    throw UserError(shown + " : un objet {\"taille\": Mo, \"noeuds\": [...]} est attendu");
  for (const auto& [key, value] : doc.items())
    if (key != "taille" && key != "noeuds")
      throw UserError(shown + " : la clé " + guillemets(key) + " n'est pas attendue (clés : taille, noeuds)");
  TreeFile tree{shown, "noeud", 1, {}, {}, std::nullopt};
  if (doc.contains("taille")) {
    const Json& t = doc["taille"];
    // The type test comes first because get throws on a value that is not a number. The range is
    // tested as long long, before the narrowing to int: 3000000000 is refused instead of wrapping,
    // and 1000.0 is refused as a float.
    if (!t.is_number_integer() || t.get<long long>() < 1 ||
        t.get<long long>() > std::numeric_limits<int>::max())
      throw UserError(shown + " : la taille " + guillemets(t.dump()) +
                      " n'est pas un nombre entier de Mo supérieur à 0");
    tree.data_size_mb = t.get<int>();
  }
  const Json& nodes = doc["noeuds"];
  if (!nodes.is_array()) throw UserError(shown + " : « noeuds » doit être une liste");
  for (const Json& e : nodes) {
    const std::size_t i = tree.nodes.size();
    // Added with its defaults before any test, so that i is the node's place in the list and an
    // absent d1 to d4 stays -1.
    tree.nodes.emplace_back();
    if (!e.is_object()) tree.refuse(i, "un objet {\"noeud\", \"pere\", \"bande\", ...} est attendu");
    for (const auto& [key, value] : e.items())
      if (key != "noeud" && key != "pere" && key != "bande" &&
          std::find(std::begin(kItemKeys), std::end(kItemKeys), key) == std::end(kItemKeys))
        tree.refuse(i,
                    "la clé " + guillemets(key) + " n'est pas attendue (clés : noeud, pere, bande, d1 à d4)");
    for (const char* key : {"noeud", "pere", "bande"})
      if (!e.contains(key)) tree.refuse(i, std::string("la clé ") + guillemets(key) + " manque");
    NodeRow& n = tree.nodes[i];
    n.noeud = e["noeud"].is_string() ? e["noeud"].get<std::string>() : e["noeud"].dump();
    n.pere = e["pere"].is_string() ? e["pere"].get<std::string>() : e["pere"].dump();
    // A bare number 21 is refused although its digits would make a valid identifier. dump keeps
    // the quotes of a real text, so the message shows which of the two values is not one.
    if (!e["noeud"].is_string() || !e["pere"].is_string())
      tree.refuse(i, "« noeud » et « pere » sont des textes (\"21\"), pas " + guillemets(e["noeud"].dump()) +
                         " ou " + guillemets(e["pere"].dump()));
    check_identifiers(tree, i);
    const Json& b = e["bande"];
    if (!b.is_number_integer() || b.get<long long>() < 1 || b.get<long long>() > kMaxBande)
      tree.refuse(i, bande_rule(b.dump()));
    n.bande = b.get<int>();
    for (int k = 0; k < kItems; ++k) {
      if (!e.contains(kItemKeys[k])) continue;
      const Json& v = e[kItemKeys[k]];
      if (!v.is_number_integer() || (v.get<long long>() != 0 && v.get<long long>() != -1))
        tree.refuse(i, replica_rule(kItemKeys[k], v.dump()));
      n.d[static_cast<std::size_t>(k)] = v.get<int>();
      // Set for the item as a whole as soon as one node gives it.
      tree.item_given[static_cast<std::size_t>(k)] = true;
    }
  }
  return tree;
}

// The tree checks of a loaded structure, the places named as the file names them.
void check_structure(const TreeFile& tree) {
  if (tree.nodes.empty()) throw UserError(tree.shown + " : aucun noeud");
  // check_tree works on a saved distrib table, so the nodes are presented as one, with Noeud and
  // Pere filled and the other columns left as default values. The row word and first row go along
  // so that places can be named as in the file.
  SavedTable distrib{"distrib", tree.shown, {}, tree.row_word, tree.first_row};
  const TableDef& def = table_def("distrib");
  // Column positions are looked up in the schema by name, so the order of the columns there can
  // change without touching this code.
  const auto index = [&](const char* column) {
    for (std::size_t c = 0; c < def.columns.size(); ++c)
      if (def.columns[c].name == column) return c;
    throw StoreError(std::string("Champ inconnu : distrib.") + column);
  };
  const std::size_t noeud = index("Noeud"), pere = index("Pere");
  for (const NodeRow& n : tree.nodes) {
    std::vector<Value> row(def.columns.size());
    row[noeud] = n.noeud;
    row[pere] = n.pere;
    distrib.rows.push_back(std::move(row));
  }
  const TreeNodes nodes = check_tree(distrib, nullptr);
  // A root with a single level below it stops here: client_level is then 1.
  if (nodes.client_level < 2) throw UserError(tree.shown + " : " + kMsgLevelRange);

  std::map<int, int> count;  // level -> nodes
  for (const NodeRow& n : tree.nodes) ++count[level_of(n.noeud)];
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const std::string& id = tree.nodes[i].noeud;
    const int level = level_of(id), n = count[level];
    // A level of n nodes must use the numbers 1 to n, so a number above n proves a gap. For 21, 22
    // and 24, n is 3 and 24 is too high; the search then stops at 3 and the message names 23. It
    // finds a gap before passing n, since at most n - 1 nodes are left for those n numbers.
    if (number_of(id) <= n) continue;
    int missing = 1;
    for (; missing <= n; ++missing)
      if (!nodes.has(std::to_string(level) + std::to_string(missing))) break;
    tree.refuse(i, "le niveau " + std::to_string(level) + " compte " + std::to_string(n) +
                       " noeuds, numérotés de " + std::to_string(level) + "1 à " + std::to_string(level) +
                       std::to_string(n) + " : " + id + " est hors de cette suite (" + std::to_string(level) +
                       std::to_string(missing) + " manque)");
  }
}

// The nodes in Ordre order: the deepest level first, each level in number order, the root last.
std::vector<NodeRow> in_generation_order(std::vector<NodeRow> nodes) {
  // Compares numbers, not text: as text "210" would come before "22", though it is node 10 of
  // level 2.
  std::sort(nodes.begin(), nodes.end(), [](const NodeRow& a, const NodeRow& b) {
    if (level_of(a.noeud) != level_of(b.noeud)) return level_of(a.noeud) > level_of(b.noeud);
    return number_of(a.noeud) < number_of(b.noeud);
  });
  return nodes;
}

// Needs a list that is not empty and comes from in_generation_order: the first node gives the
// client level, and Ordre is numbered along the list.
void write_tree(Tbd& bd, const std::vector<NodeRow>& ordered, int data_size_mb, int window_width) {
  Database& db = bd.db();
  const int client_level = level_of(ordered.front().noeud);
  struct Level {
    int nodes = 0;
    std::array<int, kItems> replicas{};
    std::optional<int> bande;
    bool shared_bande = true;
  };
  std::vector<Level> levels(static_cast<std::size_t>(client_level + 1));
  for (const NodeRow& n : ordered) {
    Level& l = levels[static_cast<std::size_t>(level_of(n.noeud))];
    ++l.nodes;
    for (std::size_t k = 0; k < kItems; ++k) l.replicas[k] += n.d[k] >= 0 ? 1 : 0;
    // bande keeps the first bandwidth met on the level, and one different value clears
    // shared_bande for good. Nodes at 100, 100 and 50 leave the level's Bande null.
    if (l.bande && *l.bande != n.bande) l.shared_bande = false;
    if (!l.bande) l.bande = n.bande;
  }

  Transaction tx(db);
  db.exec("delete from niveau");
  db.exec("delete from distrib");
  Statement level_row = db.prepare(
      "insert into niveau (Niveau, Nb_noeud, Repliq, Bande, Nb_repliq1, Nb_repliq2, Nb_repliq3, Nb_repliq4) "
      "values (?, ?, ?, ?, ?, ?, ?, ?)");
  for (int level = 0; level <= client_level; ++level) {
    const Level& l = levels[static_cast<std::size_t>(level)];
    const bool holds = std::any_of(l.replicas.begin(), l.replicas.end(), [](int r) { return r > 0; });
    // The client level's flag stays empty, as the level table leaves it; the
    // root's row carries no bandwidth, as generation leaves it.
    level_row.bind(1, std::int64_t{level}).bind(2, std::int64_t{l.nodes});
    level_row.bind(3, level == client_level ? Value{} : Value{std::string(holds ? "O" : "N")});
    // Reading *l.bande relies on the level having at least one node, which holds because each
    // father is a node one level up.
    level_row.bind(4, level > 0 && l.shared_bande ? Value{std::int64_t{*l.bande}} : Value{});
    for (std::size_t k = 0; k < kItems; ++k)
      level_row.bind(5 + static_cast<int>(k), std::int64_t{l.replicas[k]});
    level_row.run();
  }
  // The size is kept in niveau, so it is stored after the rows are inserted.
  bd.store_data_size(data_size_mb);
  // levels.back() is the client level, so the width is worked out from the number of clients.
  bd.ctx.view_width = spread_width(window_width, levels.back().nodes);
  for (int level = 0; level <= client_level; ++level)
    set_level_spacing(bd, level, levels[static_cast<std::size_t>(level)].nodes);

  Statement node_row = db.prepare(
      "insert into distrib (Ordre, Noeud, Pere, Bande, D1, D2, D3, D4) values (?, ?, ?, ?, ?, ?, ?, ?)");
  std::int64_t ordre = 1;
  for (const NodeRow& n : ordered) {
    node_row.bind(1, ordre++).bind(2, n.noeud).bind(3, n.pere).bind(4, std::int64_t{n.bande});
    for (std::size_t k = 0; k < kItems; ++k) node_row.bind(5 + static_cast<int>(k), std::int64_t{n.d[k]});
    node_row.run();
  }
  // X and Y are not in the insert above; they are set here, once all the nodes are in distrib and
  // still before the commit.
  Tdistrib_f::distr_pixel(bd);
  tx.commit();
  // Reached only after the commit, so a step that throws above does not get as far as this
  // assignment.
  bd.ctx.data_size_mb = data_size_mb;
}

// Takes two passes because the clients can be counted only once the deepest level is known: 01,
// 11, 12, 21, 22, 23 give 2 levels, 3 clients and 6 nodes.
TreeSummary summary_of(const std::vector<NodeRow>& nodes, int data_size_mb) {
  TreeSummary s;
  s.nodes = static_cast<int>(nodes.size());
  s.data_size_mb = data_size_mb;
  for (const NodeRow& n : nodes) s.levels = std::max(s.levels, level_of(n.noeud));
  for (const NodeRow& n : nodes) s.clients += level_of(n.noeud) == s.levels ? 1 : 0;
  return s;
}

}  // namespace

TreeFileForm tree_file_form(const std::filesystem::path& file) {
  const std::string ext = to_lower(file.extension().string());
  if (ext == ".csv") return TreeFileForm::csv;
  if (ext == ".json") return TreeFileForm::json;
  throw UserError(file.filename().string() + " : un fichier d'arbre finit par .csv ou .json");
}

TreeSummary import_tree(Tbd& bd, const std::filesystem::path& file, const TreeImportOptions& options) {
  const TreeFileForm form = tree_file_form(file);
  const std::string shown = file.filename().string();
  // The options are tested before the file is read.
  check_view_width(options.window_width);
  if (options.data_size_mb && *options.data_size_mb <= 0) throw UserError(kMsgSizeRange);
  TreeFile tree = form == TreeFileForm::csv ? read_csv_tree(file, shown) : read_json_tree(file, shown);
  check_structure(tree);
  // An item the file says nothing of is held by the root alone, as a
  // generated tree whose only replicated level is the root's holds it.
  for (std::size_t k = 0; k < kItems; ++k)
    if (!tree.item_given[k])
      for (NodeRow& n : tree.nodes) n.d[k] = n.noeud == "01" ? 0 : -1;
  const int size = options.data_size_mb.value_or(tree.data_size_mb.value_or(kDefaultDataSize));
  // Sorted only after check_structure, whose messages count places in the file's own order.
  const std::vector<NodeRow> ordered = in_generation_order(tree.nodes);
  write_tree(bd, ordered, size, options.window_width);
  return summary_of(ordered, size);
}

TreeSummary export_tree(Tbd& bd, const std::filesystem::path& file) {
  const TreeFileForm form = tree_file_form(file);
  std::vector<NodeRow> nodes;
  {
    Statement st = bd.db().prepare("select Noeud, Pere, Bande, D1, D2, D3, D4 from distrib");
    while (st.step()) {
      NodeRow n{st.column_text(0), st.column_text(1), static_cast<int>(st.column_int(2)), {}};
      // Brings stored states down to the two values an import accepts: null or negative becomes
      // -1, and 0 or more becomes 0.
      for (int k = 0; k < kItems; ++k)
        n.d[static_cast<std::size_t>(k)] = !st.column_is_null(3 + k) && st.column_int(3 + k) >= 0 ? 0 : -1;
      // Must come before the sort, which parses the level and number out of each identifier.
      if (!is_node_id(n.noeud))
        throw UserError("Le noeud " + guillemets(n.noeud) +
                        " de l'arbre n'est pas un identifiant de noeud : l'arbre n'est pas écrit");
      nodes.push_back(std::move(n));
    }
  }
  if (nodes.empty()) throw UserError("L'arbre est vide : générez, chargez ou importez d'abord une structure");
  std::vector<NodeRow> ordered = in_generation_order(nodes);
  // Turns the levels root first, and being stable it keeps the number order inside each: 31, 32,
  // 21, 11, 01 becomes 01, 11, 21, 31, 32.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const NodeRow& a, const NodeRow& b) { return level_of(a.noeud) < level_of(b.noeud); });
  const int size = bd.stored_data_size();
  if (form == TreeFileForm::csv) {
    std::vector<std::vector<std::string>> rows;
    for (const NodeRow& n : ordered) {
      std::vector<std::string> r = {n.noeud, n.pere, std::to_string(n.bande)};
      for (int d : n.d) r.push_back(std::to_string(d));
      rows.push_back(std::move(r));
    }
    write_text_atomically(file, csv_text({"noeud", "pere", "bande", "d1", "d2", "d3", "d4"}, rows));
  } else {
    // One node a line: the file reads as a table.
    std::string text = "{\n  \"taille\": " + std::to_string(size) + ",\n  \"noeuds\": [";
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      const NodeRow& n = ordered[i];
      // Json is the ordered variant, so the keys keep this order on every line.
      Json node = {{"noeud", n.noeud}, {"pere", n.pere}, {"bande", n.bande}};
      for (int k = 0; k < kItems; ++k) node[kItemKeys[k]] = n.d[static_cast<std::size_t>(k)];
      // The comma goes before each node but the first, since JSON allows none after the last.
      text += (i ? ",\n    " : "\n    ") + node.dump();
    }
    write_text_atomically(file, text + "\n  ]\n}\n");
  }
  return summary_of(ordered, size);
}

}  // namespace taviron
