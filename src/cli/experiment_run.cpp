#include "cli/experiment_run.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "cli/processes.h"
#include "experiments/journal.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/value.h"

namespace taviron::cli {
namespace fs = std::filesystem;
using experiments::Json;

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The message of a failed invocation: its last line of standard error but
// the closing one that says what was not done.
std::string last_line(const std::string& text) {
  std::stringstream ss(text);
  std::string line, last;
  while (std::getline(ss, line))
    if (!line.empty() && line.rfind("La commande « ", 0) != 0) last = line;
  return last;
}

// The reason `simuler` gave for a strategy that stopped, from its output.
std::optional<std::string> stop_reason(const std::string& output) {
  std::stringstream ss(output);
  std::string line;
  const std::string start = kStoppedLineStart;
  while (std::getline(ss, line))
    if (line.rfind(start, 0) == 0) return line.substr(start.size(), line.find(',') - start.size());
  return std::nullopt;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string option_after(const std::vector<std::string>& words, const std::string& name,
                         const std::string& dflt) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == name) return words[i + 1];
  return dflt;
}

}  // namespace

fs::path campaign_folder(const fs::path& home, const std::string& dossier) {
  // The folder the campaign saved into is the store's current save folder.
  std::string rel;
  {
    auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
    rel = value_text(db->scalar("select Dossier from dossier_sauv limit 1"));
  }
  if (!rel.empty()) {
    fs::path kept = home / "sauv" / fs::path(rel);
    if (kept.filename() == dossier && kept.parent_path().parent_path().filename() == "result") return kept;
  }
  for (const char* protocol : {"rowa", "vote"}) {
    fs::path p = home / "sauv" / "result" / protocol / dossier;
    if (fs::is_directory(p)) return p;
  }
  throw UserError("Dossier de campagne introuvable : " + dossier);
}

Json run_steps(const fs::path& home, std::optional<std::uint64_t> seed, const Steps& steps,
               const StepSeeds& step_seeds) {
  const auto start = std::chrono::steady_clock::now();
  const fs::path exe = self_executable();
  Json commands = Json::array();
  std::vector<experiments::ResultRow> rows;
  Json facts;
  std::optional<fs::path> campaign_dir;
  auto snapshot = [&] {
    auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
    facts = experiments::describe_home(*db);
  };
  // The facts are those before the campaign, or before the first strategy
  // run when there is no campaign, as a campaign's own manifest notes them.
  std::size_t facts_at = steps.size();
  for (const char* first : {"simuler", "campagne"})
    for (std::size_t k = 0; k < steps.size(); ++k)
      if (!steps[k].empty() && steps[k][0] == first) {
        facts_at = k;
        break;
      }
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto& words = steps[k];
    const std::optional<std::uint64_t> step_seed = step_seeds.size() == steps.size() ? step_seeds[k] : seed;
    if (words.empty()) throw UserError("Commande vide");
    if (k == facts_at) snapshot();
    std::vector<std::string> argv = {exe.string(), "--home", home.string()};
    if (step_seed) argv.insert(argv.end(), {"--seed", std::to_string(*step_seed)});
    argv.insert(argv.end(), words.begin(), words.end());
    const auto t0 = std::chrono::steady_clock::now();
    ProcessOutcome r = run_captured(argv);
    Json entry = {{"commande", words},   {"graine", step_seed ? Json(*step_seed) : Json("horloge")},
                  {"code", r.exit_code}, {"sortie", r.out},
                  {"erreurs", r.err},    {"duree_s", seconds_since(t0)}};
    commands.push_back(entry);
    if (r.exit_code != 0)
      throw UserError(
          "« " + joined(words) + " » : " +
          (last_line(r.err).empty() ? "code de sortie " + std::to_string(r.exit_code) : last_line(r.err)));
    if (words[0] == "simuler" && words.size() >= 2) {
      if (auto reason = stop_reason(r.out)) {
        experiments::merge_rows(rows, {experiments::stopped_row(words[1], 0, *reason)});
      } else {
        auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
        experiments::merge_rows(rows, {experiments::strategy_row(*db, words[1])});
      }
    } else if (words[0] == "campagne" && words.size() >= 2) {
      // The campaign's own manifest holds its rows with the drift it counted.
      campaign_dir = campaign_folder(home, option_after(words, "--dossier", "1"));
      const Json own = experiments::read_manifest(*campaign_dir / experiments::kManifestFile);
      experiments::merge_rows(rows, experiments::rows_from_json(own.value("resultats", Json::array())));
    }
  }
  if (facts.is_null()) snapshot();
  Json manifest = experiments::manifest_header();
  manifest["graine"] = seed ? Json(*seed) : Json("horloge");
  for (const auto& [k, v] : facts.items()) manifest[k] = v;
  manifest["commandes"] = commands;
  manifest["resultats"] = experiments::rows_json(rows);
  manifest["durees"] = {{"total_s", seconds_since(start)}};
  if (campaign_dir) experiments::write_manifest(*campaign_dir / experiments::kManifestFile, manifest);
  return manifest;
}

Steps manifest_steps(const Json& manifest, StepSeeds& seeds) {
  if (manifest.value("origine", "") == experiments::kDesktopOrigin)
    throw UserError(
        "Manifeste d'une campagne du programme de bureau : les commandes qui ont fait l'arbre et "
        "la charge n'y sont pas, il ne peut pas être rejoué");
  Steps steps;
  seeds.clear();
  const auto global = manifest_seed(manifest);
  try {
    for (const auto& c : manifest.at("commandes")) {
      steps.push_back(c.at("commande").get<std::vector<std::string>>());
      const Json g = c.value("graine", global ? Json(*global) : Json("horloge"));
      if (!g.is_number_integer() || g.get<long long>() < 0)
        throw UserError("Manifeste : « " + joined(steps.back()) +
                        " » a tiré ses nombres de l'horloge ; il ne peut pas être rejoué");
      seeds.push_back(g.get<std::uint64_t>());
    }
  } catch (const nlohmann::json::exception&) {
    throw UserError("Manifeste : liste « commandes » illisible");
  }
  if (steps.empty()) throw UserError("Manifeste : aucune commande à rejouer");
  return steps;
}

std::optional<std::uint64_t> manifest_seed(const Json& manifest) {
  const Json g = manifest.value("graine", Json("horloge"));
  if (g.is_number_unsigned()) return g.get<std::uint64_t>();
  if (g.is_number_integer() && g.get<long long>() >= 0) return g.get<std::uint64_t>();
  return std::nullopt;
}

}  // namespace taviron::cli
