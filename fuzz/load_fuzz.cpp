// libFuzzer target of the loaders of saved tables and scenario files. The
// first byte of an input chooses which file of a whole save folder it stands
// for (fuzz_home.h); the other bytes are that file. Then "Charger structure"
// loads the folder, or "Charger requête" the scenario file. Property: either
// the load is made and what the store and data/ hold passes every check of a
// load, or it is refused with a French message and nothing changed: not the
// tables, not the files of data/, not save_dir. Anything else aborts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "fuzz_home.h"
#include "persistence/requetes_p.h"
#include "persistence/restor_p.h"
#include "persistence/saved_tables.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/schema.h"

namespace fs = std::filesystem;
using namespace taviron;

namespace {

class SilentPort : public UserPort {
 public:
  void message(const std::string&) override {}
  std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

const char* const kLoadedTables[] = {"distrib", "niveau",     "demande", "interrog",
                                     "entete",  "client_pot", "nb_donne"};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "propriété violée : %s\n", why.c_str());
  std::abort();
}

class Target {
 public:
  Target() {
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::path(tmp ? tmp : "/tmp");
    home_ = base / ("taviron-fuzz-" + std::to_string(getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    fuzz::build_home(home_);
    bd_ = std::make_unique<Tbd>(home_);
    bd_->set_ui(port_);
    bd_->load_settings();
    folder_ = fuzz::save_folder(home_);
    for (const auto& name : fuzz::slot_files()) pristine_[name] = read_bytes(folder_ / name);
    for (const char* t : kLoadedTables) base_tables_.push_back(read_store_table(bd_->db(), t, t));
    base_data_ = data_files();
  }
  ~Target() { fs::remove_all(home_); }

  void run(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    reset();
    const std::string& slot = fuzz::slot_files()[data[0] % fuzz::slot_files().size()];
    write_bytes(folder_ / slot, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const bool scenario = slot == fuzz::slot_files()[fuzz::kScenarioSlot];
    // "Charger requête" reads the current save folder.
    if (scenario) bd_->ctx.save_dir = folder_.string();
    const std::string before = snapshot();
    bool loaded = false;
    try {
      if (scenario) {
        loaded = charger_requete(*bd_, folder_ / slot) == RequeteLoad::loaded;
      } else {
        Trestor_f load(*bd_);
        load.on_show();
        loaded = load.ok(folder_);
      }
    } catch (const UserError&) {
      loaded = false;
    } catch (const std::exception& e) {
      fail(std::string("erreur qui n'est pas un refus : ") + e.what());
    }
    if (loaded)
      check_loaded();
    else if (snapshot() != before)
      fail("un chargement refusé a changé l'état");
  }

 private:
  // The files of data/ but the store and the lock.
  std::map<std::string, std::string> data_files() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(bd_->data_folder())) {
      std::string name = e.path().filename().string();
      if (name.rfind("simul.db", 0) == 0 || name == ".lock") continue;
      files[name] = read_bytes(e.path());
    }
    return files;
  }

  std::string snapshot() {
    std::string s = bd_->ctx.save_dir + "\n";
    for (const char* t : kLoadedTables) {
      Statement st = bd_->db().prepare(std::string("select * from ") + t + " order by rowid");
      while (st.step()) {
        s += t;
        for (int i = 0; i < st.column_count(); ++i) s += "|" + value_text(st.column(i));
        s += "\n";
      }
    }
    for (const auto& [name, bytes] : data_files()) s += name + ":" + bytes + "\n";
    return s;
  }

  void reset() {
    {
      Transaction tx(bd_->db());
      for (const auto& t : base_tables_) replace_table(bd_->db(), t);
      tx.commit();
    }
    bd_->load_settings();
    for (const auto& [name, bytes] : data_files())
      if (!base_data_.count(name)) fs::remove(bd_->data_folder() / name);
    for (const auto& [name, bytes] : base_data_) write_bytes(bd_->data_folder() / name, bytes);
    for (const auto& [name, bytes] : pristine_) write_bytes(folder_ / name, bytes);
    bd_->ctx.save_dir = bd_->default_save_dir();
  }

  // What a load leaves must pass the checks a load makes.
  void check_loaded() {
    try {
      Database& db = bd_->db();
      SavedTable distrib = read_store_table(db, "distrib", "distrib");
      SavedTable niveau = read_store_table(db, "niveau", "niveau");
      TreeNodes tree = check_tree(distrib, &niveau);
      for (const char* t : {"demande", "interrog"}) check_clients(read_store_table(db, t, t), tree);
      read_store_table(db, "entete", "entete");
      for (const char* name : {"distrib_4.db", "distrib_5.db"}) {
        fs::path file = bd_->data_folder() / name;
        if (fs::exists(file)) check_tree(read_saved_table("distrib", file, name), nullptr);
      }
    } catch (const UserError& e) {
      fail(std::string("état chargé invalide : ") + e.what());
    }
  }

  fs::path home_;
  fs::path folder_;
  SilentPort port_;
  std::unique_ptr<Tbd> bd_;
  std::map<std::string, std::string> pristine_;
  std::vector<SavedTable> base_tables_;
  std::map<std::string, std::string> base_data_;
};

Target* the_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!the_target) {
    // Lives for the whole run; its home goes when the fuzzer exits.
    the_target = new Target();
    std::atexit([] { delete the_target; });
  }
  the_target->run(data, size);
  return 0;
}
