#include "experiments/journal.h"

#include <fstream>
#include <sstream>

#include "campaigns/read_campaign.h"
#include "store/errors.h"
#include "store/random_source.h"

namespace taviron::experiments {
namespace fs = std::filesystem;
namespace {

fs::path journal_file(const fs::path& data_folder) { return data_folder / "journal.jsonl"; }

}  // namespace

Json read_journal(const fs::path& data_folder) {
  Json out = Json::array();
  std::ifstream in(journal_file(data_folder), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    Json entry = Json::parse(line, nullptr, false);
    // A line cut by a crash ends the readable part.
    if (!entry.is_object()) break;
    out.push_back(std::move(entry));
  }
  return out;
}

Json draws_json(const RandomSource& random) {
  if (!random.drawn()) return kNoDraw;
  return random.seed() ? Json(*random.seed()) : Json(kClockDraw);
}

Json journal_entry(const std::vector<std::string>& words, const Json& graine, const std::string& answer) {
  return {{"commande", words}, {"graine", graine}, {"code", 0}, {"sortie", answer}};
}

void record_command(const fs::path& data_folder, const Json& entry) {
  const bool new_tree = !entry["commande"].empty() && entry["commande"][0] == "structure";
  std::ofstream out(journal_file(data_folder),
                    std::ios::binary | (new_tree ? std::ios::trunc : std::ios::app));
  out << entry.dump() << "\n";
  if (!out.flush()) throw UserError("Écriture impossible : " + journal_file(data_folder).string());
}

void write_campaign_manifest(const fs::path& folder, const std::string& kind, const CampaignOutcome& outcome,
                             const Json& commands, const Json& facts_before,
                             std::optional<std::uint64_t> seed, double seconds, const std::string& origin) {
  Json manifest = manifest_header();
  manifest["origine"] = origin;
  manifest["graine"] = seed ? Json(*seed) : Json(kClockDraw);
  for (const auto& [k, v] : facts_before.items()) manifest[k] = v;
  manifest["commandes"] = commands;
  manifest["resultats"] = rows_json(campaign_rows(folder, kind, outcome.scenarios));
  manifest["durees"] = {{"campagne_s", seconds}};
  write_manifest(folder / kManifestFile, manifest);
}

}  // namespace taviron::experiments
