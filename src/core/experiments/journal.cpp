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

void write_campaign_manifest(const fs::path& folder, const std::string& kind, const Json& commands,
                             const Json& facts_before, std::optional<std::uint64_t> seed, double seconds,
                             const std::string& origin) {
  Json manifest = manifest_header();
  manifest["origine"] = origin;
  manifest["graine"] = seed ? Json(*seed) : Json("horloge");
  for (const auto& [k, v] : facts_before.items()) manifest[k] = v;
  manifest["commandes"] = commands;
  manifest["resultats"] = rows_json(campaign_rows(folder, kind));
  manifest["durees"] = {{"campagne_s", seconds}};
  write_manifest(folder / kManifestFile, manifest);
}

}  // namespace taviron::experiments
