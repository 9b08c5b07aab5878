// Trees handed over by other tools: the nodes of a grid as a CSV file
// "noeud,pere,bande" with optional replica columns d1..d4, or as JSON
// {"taille": MB, "noeuds": [{"noeud", "pere", "bande", "d1".."d4"}, ...]};
// loaded with the checks of a loaded structure and laid out as a generated
// tree is, and the current tree written in the same forms. The runner's
// `structure --importer / --exporter` and the structure window call them.
#pragma once

#include <filesystem>
#include <optional>

namespace taviron {

class Tbd;

// The form of a tree file, from its extension (.csv or .json, any case);
// UserError for any other.
enum class TreeFileForm { csv, json };
TreeFileForm tree_file_form(const std::filesystem::path& file);

struct TreeImportOptions {
  // The data size in MB: given, else the JSON file's "taille", else 1000 as
  // the structure window's size field.
  std::optional<int> data_size_mb;
  int window_width = 1280;  // the width the tree is spread over, as generation takes it
};

struct TreeSummary {
  int nodes = 0;
  int levels = 0;  // below the root: the client level
  int clients = 0;
  int data_size_mb = 0;
};

// Reads the whole file and checks it: every node identifier as the program
// numbers nodes (the level digit, then 1 to the level's node count without a
// gap), the father of each a node one level up, the root "01" alone on level
// 0 and its own father, 2 to 9 levels below it, bandwidths whole numbers of
// 1 to 32767 MB/s, replica states 0 (a replica) or -1 (none). A fault refuses
// the whole file with UserError "<file name>, ligne N : <reason>" (JSON:
// "noeud N", its place in the list) and nothing changes. Otherwise, in one
// transaction, distrib and niveau are replaced as a generation leaves them:
// Ordre from the deepest level to the root, each level's nodes in number
// order; an item without its column held by the root alone; per level the
// node count, Repliq "O" on a level above the clients holding a replica and
// "N" on the others, the replica counts of each item, the level's bandwidth
// when its nodes share one, Initial and Decalage; every node's X and Y; the
// data size in niveau and the run context (view_width too).
TreeSummary import_tree(Tbd& bd, const std::filesystem::path& file, const TreeImportOptions& options = {});

// Writes the store's tree into `file` in the form of its extension: nodes
// level by level, each level in number order, every replica column (0 for a
// replica, -1 for none); the JSON form with the data size. The file is
// replaced whole, or left as it was on failure.
TreeSummary export_tree(Tbd& bd, const std::filesystem::path& file);

}  // namespace taviron
