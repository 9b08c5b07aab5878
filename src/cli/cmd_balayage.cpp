// `balayage`: parameter sweeps. Every combination of the plan times every
// seed runs in its own program folder DIR/runs/<id>/home, as a child
// `balayage --executer` (the same line taches.txt holds), up to --jobs at
// once; a run is complete once its experience.json is renamed into place, and
// the two CSV files are built from the complete runs only, so a sweep started
// again skips them and never writes a row twice.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "cli/cli.h"
#include "cli/experiment_run.h"
#include "cli/processes.h"
#include "experiments/journal.h"
#include "experiments/manifest.h"
#include "experiments/plan.h"
#include "experiments/results.h"
#include "experiments/step_seed.h"
#include "store/errors.h"

namespace taviron::cli {
namespace {

namespace fs = std::filesystem;
using experiments::Json;
using experiments::Plan;
using experiments::RunSpec;

constexpr const char* kPlanCopy = "plan.json";
// The runner's last line after a failure, which says what was not done.
constexpr const char* kClosingLine = "La commande « ";

// Binary mode keeps the bytes as they are, so the plan copy matches the file given.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UserError("Fichier introuvable : " + file.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The id is the only link between a run of the plan and its folder, so a restart finds finished
// work only while the same plan yields the same ids.
fs::path run_folder(const fs::path& dir, const RunSpec& run) { return dir / "runs" / run.id; }

// run_execute splits the result on whitespace again, so a step survives the round trip only if
// none of its words is empty or contains a space.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The runner invocation that makes one run: the line of taches.txt.
std::vector<std::string> run_argv(const fs::path& dir, const RunSpec& run) {
  // With graine 7 and the steps {a, b} and {c}, the line ends in --graine 7 --etape "a b" --etape
  // c. The order of the steps is kept, and the folder is the last part of the identity that the
  // child receives.
  std::vector<std::string> argv = {self_executable().string(),    "balayage", "--executer",
                                   run_folder(dir, run).string(), "--graine", std::to_string(run.graine)};
  for (const auto& step : run.steps) argv.insert(argv.end(), {"--etape", joined(step)});
  return argv;
}

// Each word is quoted for the shell because slurm.sh passes the line to eval; an --etape value of
// several words must come out as one argument.
std::string command_line(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& w : argv) out += (out.empty() ? "" : " ") + shell_word(w);
  return out;
}

// The rows of a complete run, or nothing when it is not complete.
std::optional<std::vector<experiments::ResultRow>> complete_rows(const fs::path& dir, const RunSpec& run) {
  // The presence of the manifest alone decides completeness. A manifest without "resultats" gives
  // an empty list, so its run still counts as complete but adds no row.
  fs::path file = run_folder(dir, run) / experiments::kManifestFile;
  if (!fs::exists(file)) return std::nullopt;
  return experiments::rows_from_json(experiments::read_manifest(file).value("resultats", Json::array()));
}

// The first count is of runs, the second of result rows; one run may bring several rows or none.
struct Merged {
  std::size_t complete = 0;
  std::size_t rows = 0;
};

// Calls f on every run of the plan in rank order, each built alone.
template <typename F>
void each_run(const Plan& plan, F&& f) {
  const std::uint64_t n = experiments::run_count(plan);
  for (std::uint64_t k = 0; k < n; ++k) f(experiments::run_at(plan, k));
}

// Writes resultats.csv and resume.csv from the complete runs.
Merged merge_results(const fs::path& dir, const Plan& plan) {
  std::vector<experiments::CompleteRun> done;
  Merged m;
  each_run(plan, [&](RunSpec run) {
    if (auto rows = complete_rows(dir, run)) {
      m.rows += rows->size();
      run.steps.clear();  // the files need the values and the seed only
      done.push_back({std::move(run), std::move(*rows)});
    }
  });
  m.complete = done.size();
  experiments::write_text_atomically(dir / "resultats.csv", experiments::resultats_csv(plan, done));
  experiments::write_text_atomically(dir / "resume.csv", experiments::resume_csv(plan, done));
  return m;
}

// The plan kept in DIR (the reference of --fusion and of a restart).
Plan kept_plan(const fs::path& dir) {
  const fs::path copy = dir / kPlanCopy;
  try {
    return experiments::parse_plan(read_file(copy));
  } catch (const UserError& e) {
    throw UserError("Le plan du balayage de " + dir.string() + " (" + kPlanCopy +
                    ") n'est pas accepté : " + e.what());
  }
}

// Copies the plan into DIR. A folder that already holds a plan keeps its
// runs: the new plan may only add runs to them (more values, more seeds),
// and then replaces the copy; a plan that would change or leave out a run
// of the folder is refused naming it, with nothing changed.
void keep_plan(const fs::path& dir, const std::string& text, const Plan& plan) {
  const fs::path copy = dir / kPlanCopy;
  if (!fs::exists(copy)) {
    experiments::write_text_atomically(copy, text);
    return;
  }
  const Plan before = kept_plan(dir);
  std::unordered_set<std::string> ids;
  each_run(plan, [&](const RunSpec& run) { ids.insert(run.id); });
  std::size_t kept = 0;
  each_run(before, [&](const RunSpec& run) {
    if (ids.contains(run.id)) {
      ++kept;
      return;
    }
    throw UserError("Le dossier " + dir.string() + " contient déjà le balayage d'un autre plan (" +
                    std::string(kPlanCopy) + ") : ce plan changerait ou retirerait son exécution " + run.id +
                    " (" + experiments::run_description(before, run) +
                    ") ; un plan peut seulement ajouter des valeurs ou des graines à celui du dossier");
  });
  if (ids.size() == kept) return;
  experiments::write_text_atomically(copy, text);
  std::cerr << "balayage : le plan ajoute " << ids.size() - kept << " exécutions aux " << kept
            << " du dossier\n";
}

// A folder name goes into taches.txt, one command per line: a line break in
// it would cut a line in two.
void check_folder_name(const fs::path& dir) {
  const std::string text = dir.string();
  if (text.find_first_of("\n\r") != std::string::npos)
    throw UserError(
        "--sortie : le nom du dossier contient un retour à la ligne, qui couperait les lignes de "
        "taches.txt ; choisissez un nom sans retour à la ligne");
}

// One sweep at a time per output folder.
int lock_folder(const fs::path& dir) {
  // The lock lasts as long as this descriptor is open, so the caller keeps it until the end; the
  // kernel also releases it if the process dies or an error ends the program. O_CLOEXEC keeps it
  // out of the programs started later, which could otherwise hold the folder locked after the
  // sweep is gone. The file itself stays behind and means nothing by its presence.
  int fd = ::open((dir / ".verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw UserError("Verrou impossible dans " + dir.string());
  // LOCK_NB makes a second sweep fail at once instead of waiting for the first.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    throw UserError("Un balayage est déjà en cours dans " + dir.string());
  }
  return fd;
}

void write_tasks(const fs::path& dir, const Plan& plan, std::ostream& out) {
  std::string lines;
  std::uint64_t count = 0;
  each_run(plan, [&](const RunSpec& run) {
    lines += command_line(run_argv(dir, run)) + "\n";
    ++count;
  });
  experiments::write_text_atomically(dir / "taches.txt", lines);
  const std::string tasks = shell_word((dir / "taches.txt").string());
  std::string slurm =
      "#!/bin/bash\n"
      "# Tableau de tâches Slurm du balayage : la tâche k exécute la ligne k de taches.txt.\n"
      "#SBATCH --job-name=taviron-balayage\n"
      "#SBATCH --array=1-" +
      std::to_string(count) +
      "\n"
      "#SBATCH --output=" +
      (dir / "runs" / "slurm-%A_%a.out").string() +
      "\n"
      "set -euo pipefail\n"
      ": \"${SLURM_ARRAY_TASK_ID:?SLURM_ARRAY_TASK_ID manque}\"\n"
      "ligne=$(sed -n \"${SLURM_ARRAY_TASK_ID}p\" " +
      tasks +
      ")\n"
      "if [ -z \"$ligne\" ]; then echo \"taches.txt n'a pas de ligne ${SLURM_ARRAY_TASK_ID}\" >&2; exit 1; "
      "fi\n"
      "eval \"$ligne\"\n";
  experiments::write_text_atomically(dir / "slurm.sh", slurm);
  fs::permissions(dir / "slurm.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
  out << "tâches : " << count << " lignes dans taches.txt, tableau Slurm dans slurm.sh\n";
}

// The desktop program beside the runner (installed), or in the build tree's
// gui folder beside the runner's, which draws the sweep's chart.
fs::path chart_program() {
  const fs::path here = self_executable().parent_path();
  const fs::path program = here / "taviron";
  std::error_code ec;
  if (fs::is_regular_file(program, ec)) return program;
  const fs::path built = here.parent_path() / "gui" / "taviron";
  if (here.filename() == "cli" && fs::is_regular_file(built, ec)) return built;
  throw UserError(
      "--graphique : le programme taviron, qui dessine le graphique, est introuvable à côté de "
      "taviron-cli (" +
      program.string() + ")");
}

// DIR/resume.png from DIR/resume.csv, drawn by the desktop program without a
// display.
void draw_chart(const fs::path& program, const fs::path& dir, std::ostream& out) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path picture = dir / "resume.png";
  ProcessOutcome r =
      run_captured({program.string(), "--exporter", "balayage", dir.string(), picture.string()});
  if (r.exit_code != 0) {
    std::string message = r.err;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    const auto last = message.rfind('\n');
    throw UserError("--graphique : " + (last == std::string::npos ? message : message.substr(last + 1)));
  }
  out << "graphique : " << picture.string() << "\n";
}

// Keeps the last non-empty line that is not the runner's closing line, so the cause is reported
// rather than the general statement after it. A log that cannot be opened reads as empty and gives
// "aucun message".
std::string failure_message(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty() && line.rfind(kClosingLine, 0) != 0) last = line;
  return last.empty() ? "aucun message" : last;
}

int run_sweep(const fs::path& plan_file, const fs::path& dir, int jobs, bool tasks_only,
              const std::optional<fs::path>& chart, std::ostream& out) {
  check_folder_name(dir);
  const std::string text = read_file(plan_file);
  const Plan plan = experiments::parse_plan(text);
  fs::create_directories(dir / "runs");
  const fs::path abs = fs::canonical(dir);
  check_folder_name(abs);
  const int lock = lock_folder(abs);
  keep_plan(abs, text, plan);
  if (tasks_only) {
    write_tasks(abs, plan, out);
    ::close(lock);
    return 0;
  }
  const std::uint64_t total = experiments::run_count(plan);
  std::vector<std::uint64_t> pending;  // ranks of the runs still to make
  each_run(plan, [&, k = std::uint64_t{0}](const RunSpec& run) mutable {
    if (!fs::exists(run_folder(abs, run) / experiments::kManifestFile)) pending.push_back(k);
    ++k;
  });
  const std::uint64_t skipped = total - pending.size();
  std::cerr << "balayage : " << total << " exécutions, " << skipped << " déjà faites, " << pending.size()
            << " à faire (" << jobs << " à la fois)\n";
  const bool tty = ::isatty(2);
  std::size_t finished = 0;
  std::vector<std::string> failures;
  stop_children_on_signals();
  auto log_of = [&](const RunSpec& run) { return run_folder(abs, run) / "journal.txt"; };
  run_pool(
      pending.size(),
      [&](std::size_t i) {
        const RunSpec run = experiments::run_at(plan, pending[i]);
        fs::create_directories(run_folder(abs, run));
        return PoolTask{run_argv(abs, run), log_of(run)};
      },
      jobs,
      [&](std::size_t i, int code) {
        ++finished;
        if (code != 0) {
          const RunSpec run = experiments::run_at(plan, pending[i]);
          failures.push_back(run.id + " : " + failure_message(log_of(run)));
        }
        std::cerr << (tty ? "\r" : "") << "balayage : " << skipped + finished << "/" << total
                  << " terminées, " << failures.size() << " en échec" << (tty ? "" : "\n") << std::flush;
      });
  if (tty && !pending.empty()) std::cerr << "\n";
  for (const auto& f : failures) std::cerr << "échec " << f << "\n";
  Merged m = merge_results(abs, plan);
  out << "exécutions : " << total << ", complètes " << m.complete << ", en échec " << failures.size() << "\n";
  out << "resultats.csv : " << m.rows << " lignes\n";
  if (chart) draw_chart(*chart, abs, out);
  ::close(lock);
  return failures.empty() ? 0 : 1;
}

int run_fusion(const fs::path& dir, const std::optional<fs::path>& chart, std::ostream& out) {
  const Plan plan = kept_plan(dir);
  const std::uint64_t total = experiments::run_count(plan);
  Merged m = merge_results(dir, plan);
  out << "exécutions : " << total << ", complètes " << m.complete << ", incomplètes " << total - m.complete
      << "\n";
  out << "resultats.csv : " << m.rows << " lignes\n";
  if (chart) draw_chart(*chart, dir, out);
  return 0;
}

// The run folder's lock, held for the whole run by the executor that makes
// it: a second executor of the same line (two batches of taches.txt at
// once) waits for it, then finds the run complete. Opened without following
// a link, and never inherited by the run's invocations, so that it goes with
// this process.
int lock_run(const fs::path& folder, std::ostream& err) {
  const fs::path file = folder / ".verrou";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0)
    throw UserError("Verrou impossible sur l'exécution " + folder.filename().string() + " : " +
                    french_errno(errno) + " (" + file.string() + ")");
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  err << "en attente : l'exécution " << folder.filename().string()
      << " est en cours dans un autre processus\n"
      << std::flush;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    throw UserError("Verrou impossible sur l'exécution " + folder.filename().string());
  }
  return fd;
}

// A run folder or its program folder that is a link is refused: the run
// removes and rewrites what it holds.
void refuse_link(const fs::path& p, const std::string& what) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(p, ec)))
    throw UserError(what + " " + p.string() + " est un lien symbolique : refusé, rien n'est supprimé");
}

// One run, from its taches.txt line: under the run folder's lock, a fresh
// program folder, then every step, each with its own seed derived from the
// run's (step_seed).
int run_execute(const fs::path& folder, const Args& args, std::ostream& out) {
  auto seed_text = args.value("graine");
  if (!seed_text) throw UserError("--executer attend --graine N");
  const std::uint64_t seed = parse_seed(*seed_text);
  Steps steps;
  for (const auto& e : args.values("etape")) {
    std::vector<std::string> words;
    std::stringstream ss(e);
    std::string w;
    while (ss >> w) words.push_back(w);
    if (words.empty()) throw UserError("--etape vide");
    steps.push_back(std::move(words));
  }
  if (steps.empty()) throw UserError("--executer attend au moins une --etape");
  check_replay_steps(steps);
  refuse_link(folder, "Le dossier d'exécution");
  fs::create_directories(folder);
  const int lock = lock_run(folder, std::cerr);
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};
  fs::path manifest_file = folder / experiments::kManifestFile;
  if (fs::exists(manifest_file)) {
    out << "déjà faite : " << folder.filename().string() << "\n";
    return 0;
  }
  const fs::path home = folder / "home";
  refuse_link(home, "Le dossier du programme de l'exécution");
  fs::remove_all(home);
  fs::create_directories(home);
  StepSeeds seeds;
  for (std::size_t k = 0; k < steps.size(); ++k) seeds.emplace_back(experiments::step_seed(seed, k + 1));
  stop_children_on_signals();
  Json manifest = run_steps(home, seed, steps, seeds);
  manifest["balayage"] = {{"id", folder.filename().string()}};
  experiments::write_manifest(manifest_file, manifest);
  out << "faite : " << folder.filename().string() << "\n";
  return 0;
}

int run_balayage(const Args& args, std::ostream& out) {
  if (auto folder = args.value("executer")) return run_execute(fs::absolute(*folder), args, out);
  // Checked before anything runs: the program that draws it is there.
  std::optional<fs::path> chart;
  if (args.flag("graphique")) {
    if (args.flag("taches"))
      throw UserError(
          "--graphique ne va pas avec --taches : tracer après coup avec --fusion DIR --graphique");
    chart = chart_program();
  }
  if (auto dir = args.value("fusion")) {
    if (!args.positional().empty()) throw UserError("--fusion DIR ne prend pas de plan");
    return run_fusion(fs::absolute(*dir), chart, out);
  }
  if (args.positional().size() != 1)
    throw UserError("balayage attend un plan : balayage PLAN.json --sortie DIR");
  auto dir = args.value("sortie");
  if (!dir) throw UserError("--sortie DIR est obligatoire");
  int jobs = int_option(args, "jobs", 1);
  if (jobs < 1) throw UserError("--jobs doit être au moins 1");
  return run_sweep(args.positional()[0], *dir, jobs, args.flag("taches"), chart, out);
}

Command balayage_command() {
  Command c{
      "balayage", "PLAN.json --sortie DIR [--jobs N] [--taches] [--graphique] | --fusion DIR [--graphique]",
      "Balayage de paramètres : chaque combinaison du plan, pour chaque graine, dans son propre dossier "
      "DIR/runs/<id>/ ; résultats dans DIR/resultats.csv et DIR/resume.csv.",
      declared_options("balayage"), nullptr};
  c.transactional = false;
  c.positional = 1;
  c.run_alone = run_balayage;
  c.undone = "les exécutions déjà complètes restent dans DIR/runs ; la même commande relancée les saute";
  return c;
}

TAVIRON_CLI_COMMAND(balayage_command());

int run_rejouer(const Args& args, std::ostream& out) {
  if (args.positional().size() != 1) throw UserError("rejouer attend un dossier contenant experience.json");
  const fs::path folder = fs::absolute(args.positional()[0]);
  const Json recorded = experiments::read_manifest(folder / experiments::kManifestFile);
  StepSeeds seeds;
  const Steps steps = manifest_steps(recorded, seeds);
  const auto seed = manifest_seed(recorded);
  // Every command is checked before the first one runs.
  check_replay_steps(steps);
  const auto loaded = loaded_copies(recorded, folder, steps);
  std::string pattern = (fs::absolute(fs::temp_directory_path()) / "taviron-rejeu-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw UserError("Dossier temporaire impossible");
  const fs::path home = pattern;
  stop_children_on_signals();
  std::vector<std::string> diffs;
  try {
    // Each load finds the files it loaded when the manifest was made.
    const Json replayed = run_steps(home, seed, steps, seeds, [&](std::size_t k) {
      if (auto c = loaded.find(k); c != loaded.end() && !experiments::folder_option(steps[k]).empty())
        restore_loaded_copy(c->second, home / "sauv" / experiments::folder_option(steps[k]));
    });
    diffs = experiments::figure_differences(recorded, replayed);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(home, ec);
    throw;
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  const std::size_t figures = recorded.value("resultats", Json::array()).size();
  for (const auto& d : diffs) out << "différence : " << d << "\n";
  out << "rejouer : " << steps.size() << " commandes, " << figures << " résultats, "
      << (diffs.empty() ? "identiques" : std::to_string(diffs.size()) + " différences") << "\n";
  return diffs.empty() ? 0 : 1;
}

Command rejouer_command() {
  Command c{"rejouer",
            "DOSSIER",
            "Rejoue les commandes du manifeste DOSSIER/experience.json dans un dossier neuf, avec sa graine, "
            "et dit si chaque chiffre est le même (code de sortie 1 sinon).",
            {},
            nullptr};
  c.transactional = false;
  c.positional = 1;
  c.run_alone = run_rejouer;
  return c;
}

TAVIRON_CLI_COMMAND(rejouer_command());

}  // namespace
}  // namespace taviron::cli
