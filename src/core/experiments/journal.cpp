/*
 * Keeps the commands that shaped a program folder as JSON rows, and builds a campaign's manifest
 * from such a list. Copies of loaded folders are tied to entries by position alone:
 * keep_loaded_folder names a copy after the number of rows already there, and
 * write_campaign_manifest looks for copy k beside commands[k]. Anything that dropped or reordered
 * entries would therefore pair commands with the wrong copies.
 */
#include "experiments/journal.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "campaigns/read_campaign.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/random_source.h"
#include "store/value.h"

namespace taviron::experiments {
namespace fs = std::filesystem;
namespace {

fs::path journal_file(const fs::path& data_folder) { return data_folder / "journal.jsonl"; }

}  // namespace

Json read_journal(Database& db) {
  Json out = Json::array();
  Statement st = db.prepare("select Entree from journal order by Numero");
  while (st.step()) {
    // With exceptions turned off, bad text gives a discarded value, which is not an object.
    // Stopping there, instead of skipping the row, keeps the positions of the entries in step with
    // the numbered copies.
    Json entry = Json::parse(st.column_text(0), nullptr, false);
    if (!entry.is_object()) break;
    out.push_back(std::move(entry));
  }
  return out;
}

Json read_journal(const fs::path& data_folder) {
  const fs::path store = data_folder / "simul.db";
  std::error_code ec;
  // The error_code form makes a store that cannot be examined count as absent instead of throwing.
  if (!fs::is_regular_file(store, ec)) return Json::array();
  auto db = Database::open(store, OpenMode::ReadOnly);
  if (!db->table_exists("journal")) return Json::array();
  return read_journal(*db);
}

Json draws_json(const RandomSource& random) {
  // Tested before the seed: a command that had a seed but drew nothing is still marked kNoDraw.
  if (!random.drawn()) return kNoDraw;
  return random.seed() ? Json(*random.seed()) : Json(kClockDraw);
}

Json journal_entry(const std::vector<std::string>& words, const Json& graine, const std::string& answer) {
  return {{"commande", words}, {"graine", graine}, {"code", 0}, {"sortie", answer}};
}

std::int64_t record_command(Database& db, const Json& entry, bool new_tree) {
  Transaction tx(db);
  if (new_tree) db.exec("delete from journal");
  // Runs after the delete, so a new tree's command gets number 1; after rows 1 to 4 the next is 5.
  const std::int64_t number = value_int(db.scalar("select coalesce(max(Numero), 0) + 1 from journal"));
  db.exec("insert into journal (Numero, Entree) values (?, ?)", {Value{number}, Value{entry.dump()}});
  tx.commit();
  return number;
}

void migrate_journal_file(Database& db, const fs::path& data_folder) {
  const fs::path file = journal_file(data_folder);
  std::error_code ec;
  // Looks at a link itself and not at its target, so a dangling link is also found and removed.
  const fs::file_status st = fs::symlink_status(file, ec);
  if (!fs::exists(st)) return;
  if (fs::is_directory(st))
    throw UserError(
        "data/journal.jsonl est un dossier et non le journal des commandes : retirez-le pour que "
        "le programme démarre");
  // Read once: when the store holds entries, the file is what a run killed
  // before removing it left.
  if (value_int(db.scalar("select count(*) from journal")) == 0) {
    Transaction tx(db);
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::int64_t number = 0;
    while (std::getline(in, line)) {
      Json entry = Json::parse(line, nullptr, false);
      // A line cut by a crash ends the readable part.
      if (!entry.is_object()) break;
      db.exec("insert into journal (Numero, Entree) values (?, ?)", {Value{++number}, Value{entry.dump()}});
    }
    tx.commit();
  }
  // Comes after the commit: removing the file first would lose the entries if the commit failed.
  fs::remove(file, ec);
  if (ec) throw UserError("data/journal.jsonl ne peut pas être retiré (" + french_errno(ec.value()) + ")");
}

bool loads_structure(const std::vector<std::string>& words) {
  if (words.size() < 2 || words[0] != "charger") return false;
  // The first word that is neither an option nor its value.
  for (std::size_t i = 1; i < words.size(); ++i) {
    // Skips the option's value too, so in "charger --dossier structure x" the deciding word is x
    // and the answer is false. The --dossier=x spelling is one word and falls to the next test.
    if (words[i] == "--dossier") {
      ++i;
      continue;
    }
    if (words[i].rfind("--", 0) == 0) continue;
    return words[i] == "structure";
  }
  return false;
}

// The last occurrence wins, and a final --dossier with no word after it is ignored.
std::string folder_option(const std::vector<std::string>& words) {
  const std::string inline_form = "--dossier=";
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == "--dossier" && i + 1 < words.size())
      out = words[++i];
    else if (words[i].rfind(inline_form, 0) == 0)
      out = words[i].substr(inline_form.size());
  return out;
}

std::vector<std::string> copy_regular_files(const fs::path& from, const fs::path& to) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(from))
    if (e.symlink_status().type() == fs::file_type::regular) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  fs::path staging = to;
  // Adds to the name without a separator: "3" gives "3.nouveau", a sibling, so the rename stays
  // within one parent folder.
  staging += ".nouveau";
  // Clears what an interrupted copy may have left.
  fs::remove_all(staging);
  fs::create_directories(staging);
  // A saved file is never written in place (a save stages a new file and
  // renames it over the old one), so a hard link keeps the file as it is now
  // without copying it; a copy where links cannot be made.
  for (const auto& n : names) {
    std::error_code ec;
    fs::create_hard_link(from / n, staging / n, ec);
    if (ec) fs::copy_file(from / n, staging / n);
  }
  // The old folder goes only once the new one is complete, and it must go first because a rename
  // cannot replace a folder that holds files.
  fs::remove_all(to);
  fs::rename(staging, to);
  return names;
}

void keep_loaded_folder(Database& db, const fs::path& data_folder, const fs::path& loaded) {
  // The count before the append is the new entry's position from 0: with 4 rows the copy is folder
  // 4 and the entry gets Numero 5.
  const std::int64_t entry = value_int(db.scalar("select count(*) from journal"));
  copy_regular_files(loaded, data_folder / kLoadedCopies / std::to_string(entry));
}

void write_campaign_manifest(const fs::path& folder, const std::string& kind, const CampaignOutcome& outcome,
                             const Json& commands, const Json& facts_before,
                             std::optional<std::uint64_t> seed, double seconds, const std::string& origin,
                             const fs::path& data_folder) {
  Json manifest = manifest_header();
  Json loaded = Json::array();
  if (!data_folder.empty()) {
    std::error_code ec;
    // Drops the copies of an earlier manifest in this folder, so that those left match its
    // commands.
    fs::remove_all(folder / kLoadedCopies, ec);
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const auto words = commands[k].value("commande", std::vector<std::string>{});
      const fs::path copy = data_folder / kLoadedCopies / std::to_string(k);
      if (!loads_structure(words) || !fs::is_directory(copy, ec)) continue;
      // Folders count from 0 and "commande" from 1: the third command has its copy in folder 2 and
      // is listed as 3.
      loaded.push_back({{"commande", k + 1},
                        {"dossier", folder_option(words)},
                        {"fichiers", copy_regular_files(copy, folder / kLoadedCopies / std::to_string(k))}});
    }
  }
  manifest["origine"] = origin;
  manifest["graine"] = seed ? Json(*seed) : Json(kClockDraw);
  // A fact named like a key set above replaces it, while the keys set below replace a fact of the
  // same name.
  for (const auto& [k, v] : facts_before.items()) manifest[k] = v;
  manifest["commandes"] = commands;
  if (!loaded.empty()) manifest["chargements"] = loaded;
  manifest["resultats"] = rows_json(campaign_rows(kind, outcome.scenarios));
  manifest["durees"] = {{"campagne_s", seconds}};
  write_manifest(folder / kManifestFile, manifest);
}

}  // namespace taviron::experiments
