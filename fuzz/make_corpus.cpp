// Writes the seed corpus of the load fuzz target into the folder given as its
// argument (fuzz/corpus): for every file of the save, the whole file, empty,
// cut short, with the wrong table or a missing column, with values of the
// wrong type, and bytes that are not SQLite. Each seed is one byte naming the
// file (fuzz_home.h) followed by the file's bytes.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fuzz_home.h"
#include "store/database.h"

namespace fs = std::filesystem;
using namespace taviron;

namespace {

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The bytes of `file` after `sql` ran on a copy of it.
std::string altered(const fs::path& file, const std::string& sql) {
  fs::path copy = file.parent_path() / ("altere-" + file.filename().string());
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  {
    auto db = Database::open(copy, OpenMode::Plain);
    db->exec(sql);
    db->exec("VACUUM");
  }
  std::string bytes = read_bytes(copy);
  fs::remove(copy);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : taviron_fuzz_corpus DOSSIER\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path home = fs::temp_directory_path() / "taviron-fuzz-corpus";
  fs::remove_all(home);
  fs::create_directories(home);
  fuzz::build_home(home);
  fs::create_directories(out);
  const auto& files = fuzz::slot_files();
  auto seed = [&](std::size_t slot, const std::string& label, const std::string& bytes) {
    std::string name = files[slot].substr(0, files[slot].size() - 3) + "-" + label;
    std::ofstream(out / name, std::ios::binary | std::ios::trunc) << static_cast<char>(slot) << bytes;
  };
  for (std::size_t slot = 0; slot < files.size(); ++slot) {
    const fs::path file = fuzz::save_folder(home) / files[slot];
    const std::string table = files[slot].rfind("distrib", 0) == 0 ? "distrib"
                              : files[slot].rfind("interrog", 0) == 0
                                  ? "interrog"
                                  : files[slot].substr(0, files[slot].size() - 3);
    const std::string whole = read_bytes(file);
    seed(slot, "entier", whole);
    seed(slot, "vide", "");
    seed(slot, "coupe", whole.substr(0, whole.size() / 2));
    seed(slot, "en-tete", whole.substr(0, 100));
    seed(slot, "texte", "ceci n'est pas une table\n");
    seed(slot, "autre-table", altered(file, "alter table " + table + " rename to autre"));
    const std::string bad_type = table == "distrib"   ? "update distrib set Pere='39' where Ordre=1"
                                 : table == "niveau"  ? "update niveau set Nb_noeud='beaucoup'"
                                 : table == "entete"  ? "update entete set Seuil='six'"
                                 : table == "demande" ? "update demande set Dt='x'"
                                                      : "update interrog set Debut='abc'";
    seed(slot, "mauvais-type", altered(file, bad_type));
    // A second settings row; the keyed tables refuse a doubled row themselves.
    if (table == "entete")
      seed(slot, "ligne-doublee", altered(file, "insert into entete select * from entete"));
  }
  fs::remove_all(home);
  return 0;
}
