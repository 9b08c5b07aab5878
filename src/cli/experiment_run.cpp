/*
 * Turns a list of command lines into child runs of the same executable and gathers what they did
 * into one JSON manifest, and reads such a manifest back into steps for a replay. On the replay
 * side, manifest_steps yields steps and seeds of equal length, loaded_copies and
 * check_replay_steps can refuse them before anything starts, and run_steps executes them. The
 * children share no memory with the caller: what passes between them is their captured output,
 * exit code, and the store, journal and save folders under the home. The store is therefore
 * reopened read-only each time figures are needed, after the child that wrote them has ended.
 */
#include "cli/experiment_run.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli/processes.h"
#include "experiments/journal.h"
#include "store/database.h"
#include "store/errors.h"
#include "store/option_table.h"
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
  // The skipped start is that of the closing line run_program prints after a failed command. When
  // nothing else was printed the result is empty, and run_steps then reports the exit code
  // instead.
  while (std::getline(ss, line))
    if (!line.empty() && line.rfind("La commande « ", 0) != 0) last = line;
  return last;
}

// The reason `simuler` gave for a strategy that stopped, from its output.
std::optional<std::string> stop_reason(const std::string& output) {
  std::stringstream ss(output);
  std::string line;
  const std::string start = kStoppedLineStart;
  // The comma is searched from the start of the line, so the prefix length is taken off to get a
  // length: "  arrêt : aucun client potentiel, ..." gives "aucun client potentiel". Without a
  // comma the length stays huge and substr stops at the end of the line.
  while (std::getline(ss, line))
    if (line.rfind(start, 0) == 0) return line.substr(start.size(), line.find(',') - start.size());
  return std::nullopt;
}

// The steady clock never goes back, so a change of the system time during a run cannot give a
// negative duration.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string option_after(const std::vector<std::string>& words, const std::string& name,
                         const std::string& dflt) {
  // The bound i + 1 keeps a name standing last, with no value after it, from reading past the end;
  // it yields the default. The first occurrence wins: "--dossier 3" gives "3".
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == name) return words[i + 1];
  return dflt;
}

// "aucune" when the child's journal says that the command it just ran drew
// nothing; else the seed it was given.
Json step_draws(const fs::path& home, const std::vector<std::string>& words, const ProcessOutcome& r,
                std::optional<std::uint64_t> step_seed) {
  const Json journal = experiments::read_journal(home / "data");
  if (!journal.empty()) {
    const Json& last = journal.back();
    // A save or a load writes its entry with its own commit, before its
    // answer: an empty "sortie".
    const Json sortie = last.value("sortie", Json());
    // The last entry may belong to an earlier step, since a command that only reads adds none.
    // Both the words and the output must match before its draws are credited to this step.
    if (last.value("commande", Json()) == Json(words) && (sortie == Json(r.out) || sortie == Json("")) &&
        last.value("graine", Json()) == Json(experiments::kNoDraw))
      return experiments::kNoDraw;
  }
  // A step run without a seed is marked as drawn from the clock, the mark for which manifest_steps
  // later refuses a replay.
  return step_seed ? Json(*step_seed) : Json(experiments::kClockDraw);
}

// A file or folder argument that stays inside the folder it is read from:
// relative, and no ".." above it ("-" is standard output).
bool confined_path(const std::string& text) {
  if (text == "-") return true;
  if (text.empty()) return false;
  const fs::path p(text);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  // The path is folded as text, so it need not exist: "a/../b" becomes "b" and passes, while
  // "a/../../b" becomes "../b" and is refused.
  const fs::path normal = p.lexically_normal();
  return normal.empty() || *normal.begin() != "..";
}

std::string json_kind(const Json& j) {
  if (j.is_object()) return "un objet";
  if (j.is_array()) return "une liste";
  if (j.is_string()) return "un texte";
  if (j.is_boolean()) return "un booléen";
  if (j.is_number()) return "un nombre";
  return "null";
}

}  // namespace

void check_replay_steps(const Steps& steps) {
  for (const auto& words : steps) {
    // This lambda always throws, so the code after each check may rely on it: command is not null
    // and args holds a value once their checks are passed.
    auto refuse = [&](const std::string& why) {
      throw UserError("Manifeste : commande refusée « " + joined(words) + " » : " + why +
                      " ; rien n'a été exécuté");
    };
    if (words.empty()) refuse("commande vide");
    // Each word is checked, wherever it stands, in both spellings: "--seed" alone and "--seed=7".
    for (const auto& w : words)
      for (const char* global : {"--home", "--seed"})
        if (w == global || w.rfind(std::string(global) + "=", 0) == 0)
          refuse(std::string(global) + " est fixé par le rejeu lui-même");
    const Command* command = nullptr;
    for (const auto& c : commands())
      if (c.name == words[0]) command = &c;
    if (!command) refuse("« " + words[0] + " » n'est pas une commande du programme");
    // `balayage` (and its --executer) and `rejouer` start other runner
    // invocations: a manifest never runs them.
    if (command->run_alone) refuse("« " + command->name + " » ne se rejoue pas");
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // The optional lets args be built inside the try and outlive it; a parse error is thrown again
    // with the name of the command in front.
    std::optional<Args> args;
    try {
      args.emplace(rest, command->options);
    } catch (const UserError& e) {
      refuse(e.what());
    }
    for (const auto& def : command->options) {
      const OptionDecl* decl = find_option(command->name, def.name);
      if (!decl || decl->type != OptionType::Text) continue;
      for (const auto& v : args->values(def.name))
        if (!confined_path(v))
          refuse("--" + def.name + " " + v +
                 " sort du dossier du rejeu (chemin relatif attendu, sans « .. »)");
    }
    // Words after the first one name a file (`charger requete FICHIER`).
    const auto& positional = args->positional();
    // The count starts at 1 because the first positional word is a keyword, as "requete" in
    // `charger requete FICHIER`, and not a path.
    for (std::size_t i = 1; i < positional.size(); ++i)
      if (!confined_path(positional[i]))
        refuse(positional[i] + " sort du dossier du rejeu (chemin relatif attendu, sans « .. »)");
  }
}

fs::path campaign_folder(const fs::path& home, const std::string& dossier) {
  // The folder the campaign saved into is the store's current save folder.
  std::string rel;
  {
    // The inner block closes the store before the folders are looked at.
    auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
    rel = value_text(db->scalar("select Dossier from dossier_sauv limit 1"));
  }
  if (!rel.empty()) {
    fs::path kept = home / "sauv" / fs::path(rel);
    // The kept folder is trusted only if it has the shape result/<protocol>/<dossier>: for dossier
    // "3", "result/rowa/3" fits, since its last part is "3" and the one two levels up is "result".
    if (kept.filename() == dossier && kept.parent_path().parent_path().filename() == "result") return kept;
  }
  // With a folder of that name under both protocols, the one under rowa is returned.
  for (const char* protocol : {"rowa", "vote"}) {
    fs::path p = home / "sauv" / "result" / protocol / dossier;
    if (fs::is_directory(p)) return p;
  }
  throw UserError("Dossier de campagne introuvable : " + dossier);
}

Json run_steps(const fs::path& home, std::optional<std::uint64_t> seed, const Steps& steps,
               const StepSeeds& step_seeds, const std::function<void(std::size_t)>& before_step) {
  const auto start = std::chrono::steady_clock::now();
  const fs::path exe = self_executable();
  Json commands = Json::array();
  std::vector<experiments::ResultRow> rows;
  Json facts;
  std::optional<fs::path> campaign_dir;
  // Opens its own connection and closes it on return, so that none is held here while a child
  // works on the store.
  auto snapshot = [&] {
    auto db = Database::open(home / "data" / "simul.db", OpenMode::ReadOnly);
    facts = experiments::describe_home(*db);
  };
  // The facts are those before the campaign, or before the first strategy
  // run when there is no campaign, as a campaign's own manifest notes them.
  std::size_t facts_at = steps.size();
  // The order of the two names matters: a campaign found in the second pass replaces the index
  // from the first. For structure, simuler, campagne, the index is 1, then 2. With neither command
  // it stays at steps.size(), which the loop below never reaches.
  for (const char* first : {"simuler", "campagne"})
    for (std::size_t k = 0; k < steps.size(); ++k)
      if (!steps[k].empty() && steps[k][0] == first) {
        facts_at = k;
        break;
      }
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const auto& words = steps[k];
    // The list of seeds counts only when it has one entry per step; otherwise, as with the empty
    // default, all steps share seed. Within a full list, an empty entry means no --seed at all,
    // not a return to the shared one.
    const std::optional<std::uint64_t> step_seed = step_seeds.size() == steps.size() ? step_seeds[k] : seed;
    if (words.empty()) throw UserError("Commande vide");
    // The facts are read before before_step and the child, either of which may change the folder.
    if (k == facts_at) snapshot();
    if (before_step) before_step(k);
    std::vector<std::string> argv = {exe.string(), "--home", home.string()};
    if (step_seed) argv.insert(argv.end(), {"--seed", std::to_string(*step_seed)});
    argv.insert(argv.end(), words.begin(), words.end());
    const auto t0 = std::chrono::steady_clock::now();
    ProcessOutcome r = run_captured(argv, home);
    // The journal must be read now, while this child's entry is still the last one; the next step
    // may add its own.
    Json entry = {{"commande", words},   {"graine", step_draws(home, words, r, step_seed)},
                  {"code", r.exit_code}, {"sortie", r.out},
                  {"erreurs", r.err},    {"duree_s", seconds_since(t0)}};
    commands.push_back(entry);
    // A failure leaves by exception, so the entries gathered so far are dropped and no manifest is
    // written here.
    if (r.exit_code != 0)
      throw UserError(
          "« " + joined(words) + " » : " +
          (last_line(r.err).empty() ? "code de sortie " + std::to_string(r.exit_code) : last_line(r.err)));
    if (words[0] == "simuler" && words.size() >= 2) {
      // A stopped strategy still ends with exit code 0, so only its output tells it apart. Its row
      // is made from the reason given, without asking the store for figures.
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
  // Reached with no facts when no step was a simuler or a campagne: the home is then described as
  // the steps left it.
  if (facts.is_null()) snapshot();
  Json manifest = experiments::manifest_header();
  manifest["graine"] = seed ? Json(*seed) : Json(experiments::kClockDraw);
  for (const auto& [k, v] : facts.items()) manifest[k] = v;
  manifest["commandes"] = commands;
  manifest["resultats"] = experiments::rows_json(rows);
  manifest["durees"] = {{"total_s", seconds_since(start)}};
  // This replaces the campaign's own manifest, at the path its rows were read from in the loop, so
  // it must come after that reading. With several campaigns, the folder of the last one receives
  // it.
  if (campaign_dir) experiments::write_manifest(*campaign_dir / experiments::kManifestFile, manifest);
  return manifest;
}

std::map<std::size_t, fs::path> loaded_copies(const Json& manifest, const fs::path& folder,
                                              const Steps& steps) {
  std::map<std::size_t, fs::path> out;
  const Json listed = manifest.value("chargements", Json::array());
  if (!listed.is_array()) throw UserError("Manifeste : « chargements » n'est pas une liste");
  for (const Json& c : listed) {
    const Json number = c.is_object() ? c.value("commande", Json()) : Json();
    // Commands are numbered from 1 in the manifest, but steps and copy folders from 0: number 3
    // means steps[2] and the folder named "2". The range is tested first, because the index below
    // would wrap round on 0 or run past the end.
    if (!number.is_number_unsigned() || number.get<std::size_t>() < 1 ||
        number.get<std::size_t>() > steps.size() ||
        !experiments::loads_structure(steps[number.get<std::size_t>() - 1]))
      throw UserError(
          "Manifeste : « chargements » doit nommer des commandes « charger structure » par leur numéro");
    const std::size_t k = number.get<std::size_t>() - 1;
    const fs::path copy = folder / experiments::kLoadedCopies / std::to_string(k);
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not taken for a folder. An
    // error such as a missing path also ends in the refusal, through ec, and not in a filesystem
    // exception.
    if (!fs::is_directory(fs::symlink_status(copy, ec)))
      throw UserError("Manifeste : la copie de ce qu'a chargé « " + joined(steps[k]) + " » manque (" +
                      copy.string() + ") ; rien n'a été exécuté");
    out[k] = copy;
  }
  if (!steps.empty() && experiments::loads_structure(steps[0]) && out.count(0) == 0)
    throw UserError("Manifeste : « " + joined(steps[0]) +
                    " » charge un dossier dont le manifeste n'a pas gardé la copie ; rien n'a été exécuté");
  return out;
}

// Works on the regular files directly inside both folders, without going down into subfolders.
// With a and b in the copy, and b and c in the target, c is removed, b overwritten and a added.
void restore_loaded_copy(const fs::path& copy, const fs::path& target) {
  fs::create_directories(target);
  for (const auto& e : fs::directory_iterator(target))
    if (e.symlink_status().type() == fs::file_type::regular && !fs::exists(copy / e.path().filename()))
      fs::remove(e.path());
  for (const auto& e : fs::directory_iterator(copy))
    if (e.symlink_status().type() == fs::file_type::regular)
      fs::copy_file(e.path(), target / e.path().filename(), fs::copy_options::overwrite_existing);
}

Steps manifest_steps(const Json& manifest, StepSeeds& seeds) {
  if (!manifest.is_object())
    throw UserError("Manifeste : un objet JSON { \"commandes\": [...], ... } est attendu, pas " +
                    json_kind(manifest));
  if (manifest.contains("origine") && manifest["origine"] == experiments::kDesktopOrigin)
    throw UserError(
        "Manifeste d'une campagne du programme de bureau : les commandes qui ont fait l'arbre et "
        "la charge n'y sont pas, il ne peut pas être rejoué");
  if (!manifest.contains("commandes") || !manifest["commandes"].is_array())
    throw UserError("Manifeste : « commandes » doit être une liste de commandes");
  if (manifest.contains("resultats") && !manifest["resultats"].is_array())
    throw UserError("Manifeste : « resultats » n'est pas une liste");
  // The seed at the top serves the commands that carry none of their own. If it is missing too,
  // the clock is assumed and the replay refused.
  const Json top = manifest.value("graine", Json(experiments::kClockDraw));
  Steps steps;
  seeds.clear();
  for (const Json& c : manifest["commandes"]) {
    // Steps are counted from 1 in messages; the text is built before the push below, so the size
    // is still the index of this command.
    const std::string where = "Manifeste : la commande " + std::to_string(steps.size() + 1);
    if (!c.is_object()) throw UserError(where + " n'est pas un objet (« commande », « graine »)");
    const Json words = c.value("commande", Json());
    // The words are checked one by one here so that the conversion below cannot meet a value that
    // is not text and throw the JSON library's own error.
    if (!words.is_array() || words.empty() ||
        !std::all_of(words.begin(), words.end(), [](const Json& w) { return w.is_string(); }))
      throw UserError(where + " : « commande » doit être une liste de mots");
    if (c.contains("code") && !c["code"].is_number_integer())
      throw UserError(where + " : « code » doit être un nombre entier");
    steps.push_back(words.get<std::vector<std::string>>());
    // Each path that goes on adds exactly one seed for the step just added; run_steps needs the
    // two lists equal in length to use them.
    const Json g = c.value("graine", top);
    if (g == Json(experiments::kNoDraw)) {
      seeds.emplace_back(std::nullopt);
    } else if (g.is_number_unsigned() || (g.is_number_integer() && g.get<long long>() >= 0)) {
      seeds.emplace_back(g.get<std::uint64_t>());
    } else if (g == Json(experiments::kClockDraw)) {
      throw UserError("Manifeste : « " + joined(steps.back()) +
                      " » a tiré ses nombres de l'horloge ; il ne peut pas être rejoué");
    } else {
      throw UserError(where + " : « graine » doit être un nombre entier positif, « " + experiments::kNoDraw +
                      " » ou « " + experiments::kClockDraw + " »");
    }
  }
  if (steps.empty()) throw UserError("Manifeste : aucune commande à rejouer");
  return steps;
}

// Unlike manifest_steps, this never refuses a seed: one that is missing, negative or not a whole
// number gives nothing, just like the clock.
std::optional<std::uint64_t> manifest_seed(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  const Json g = manifest.value("graine", Json(experiments::kClockDraw));
  if (g.is_number_unsigned()) return g.get<std::uint64_t>();
  if (g.is_number_integer() && g.get<long long>() >= 0) return g.get<std::uint64_t>();
  return std::nullopt;
}

}  // namespace taviron::cli
