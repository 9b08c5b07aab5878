#include "experiments/journal.h"

#include <fstream>
#include <sstream>

namespace taviron::experiments {
namespace fs = std::filesystem;
namespace {

fs::path journal_file(const fs::path& data_folder) { return data_folder / "journal.json"; }

}  // namespace

Json read_journal(const fs::path& data_folder) {
  std::ifstream in(journal_file(data_folder), std::ios::binary);
  if (!in) return Json::array();
  std::stringstream ss;
  ss << in.rdbuf();
  Json j = Json::parse(ss.str(), nullptr, false);
  return j.is_array() ? j : Json::array();
}

Json journal_entry(const std::vector<std::string>& words, std::optional<std::uint64_t> seed,
                   const std::string& answer) {
  return {
      {"commande", words}, {"graine", seed ? Json(*seed) : Json("horloge")}, {"code", 0}, {"sortie", answer}};
}

void record_command(const fs::path& data_folder, const Json& entry) {
  const bool new_tree = !entry["commande"].empty() && entry["commande"][0] == "structure";
  Json journal = new_tree ? Json::array() : read_journal(data_folder);
  journal.push_back(entry);
  write_manifest(journal_file(data_folder), journal);
}

}  // namespace taviron::experiments
