#include "persistence/bd_files.h"

#include "persistence/table_files.h"
#include "store/bd_p.h"
#include "store/errors.h"

namespace fs = std::filesystem;

namespace taviron {

void check_suffix(const std::string& suffix) {
  bool ok = suffix.size() >= 2 && suffix.size() <= 6 && suffix[0] == '_';
  for (std::size_t i = 1; ok && i < suffix.size(); ++i) ok = suffix[i] >= '0' && suffix[i] <= '9';
  if (!ok) throw StoreError("Suffixe de fichier invalide : " + suffix);
}

bool copy_table_out(Tbd& bd, const std::string& table, const fs::path& file, const std::string& message) {
  try {
    save_table_file(bd.db(), table, file);
    return true;
  } catch (const TavironError&) {
    bd.ui().message(message);
    return false;
  }
}

bool copy_table_in(Tbd& bd, const std::string& table, const fs::path& file, const std::string& message) {
  try {
    load_table_file(bd.db(), table, file);
    return true;
  } catch (const TavironError&) {
    bd.ui().message(message);
    return false;
  }
}

void sauv(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_out(bd, "interrog", fs::path(bd.ctx.save_dir) / ("interrog" + suffix + ".db"), suffix + "db");
}

void sauvgarder(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_out(bd, "distrib", fs::path(bd.ctx.save_dir) / ("distrib" + suffix + ".db"), "db");
}

void remplir(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_in(bd, "distrib", fs::path(bd.ctx.save_dir) / ("distrib" + suffix + ".db"), "db");
}

void enreg(Tbd& bd, const std::string& suffix) {
  check_suffix(suffix);
  copy_table_out(bd, "distrib", bd.data_folder() / ("distrib" + suffix + ".db"), "db");
}

}  // namespace taviron
