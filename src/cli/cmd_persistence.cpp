// `sauver` (structure, placement1, placement2, requetes) and `charger`
// (structure, requete): the save and load commands of the menus, through the
// logic of the two folder dialogs. save_dir is read from the data folder at
// the start of each command and written back whenever it changes, so one
// runner invocation sees the folder the previous one chose.
#include <iostream>

#include "cli/cli.h"
#include "mainwindow/menu_p.h"
#include "persistence/bd_files.h"
#include "persistence/rep_sauv_p.h"
#include "persistence/requetes_p.h"
#include "persistence/restor_p.h"
#include "persistence/save_folders.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/value.h"

namespace fs = std::filesystem;

namespace taviron::cli {
namespace {

// A folder as the program folder names it: "sauv/struct/12".
std::string shown(const Tbd& bd, const fs::path& folder) { return shown_path(bd, folder); }

// A folder below sauv/ reached through a link is refused, saying so.
void refuse_link(const Tbd& bd, const fs::path& folder) {
  // Callers run this before they test, create or load the folder, because is_directory follows
  // links and would accept a linked folder as a real one.
  if (auto link = link_below(bd.sauv_folder(), folder))
    throw UserError("Dossier refusé : " + link_refusal(bd, *link));
}

// Returns the first word after the command name, so "sauver placement1" gives "placement1". The
// empty case throws first, since front() on an empty vector is undefined.
std::string what_of(const Args& args, const std::string& command) {
  if (args.positional().empty()) throw UserError(command + " : précisez quoi (voir --help)");
  return args.positional().front();
}

// The expected count is also the index of the first extra word: with expected 1 and the words
// "structure foo", the size 2 exceeds 1 and word 1, "foo", is named. Too few words pass here and
// are checked by the callers.
void no_more_words(const Args& args, std::size_t expected, const std::string& command) {
  if (args.positional().size() > expected)
    throw UserError(command + " : argument en trop : " + args.positional()[expected]);
}

int sauver_structure(Tbd& bd, const Args& args, std::ostream& out) {
  auto text = args.value("dossier");
  if (!text) throw UserError("sauver structure : --dossier N est obligatoire");
  if (!parse_folder_number(*text)) throw UserError("répertoire invalide");
  bd.ctx.save_mode = SaveMode::structure;
  Trep_sauv_f dialog(bd);
  fs::path root = dialog.on_show();
  // The path is built from the parsed number in plain decimal form, not from the typed text. The
  // dereference relies on the check above having thrown for an invalid number.
  fs::path folder = root / std::to_string(*parse_folder_number(*text));
  refuse_link(bd, folder);
  // With an error code the filesystem tests report failure as false instead of throwing a
  // filesystem_error, which the TavironError handler below would not catch.
  std::error_code ec;
  // A name taken by something other than a folder is refused before save_dir moves.
  if (fs::exists(fs::symlink_status(folder, ec)) && !fs::is_directory(fs::symlink_status(folder, ec)))
    throw UserError("Dossier refusé : " + shown(bd, folder) +
                    " existe et n'est pas un dossier ; rien n'a été sauvegardé");
  // Taken before nouveau_dossier and ok run, as this is the value to go back to when either fails.
  const std::string before = bd.ctx.save_dir;
  try {
    // An existing folder is reused and only a missing one is created; ok runs in both cases.
    if (!fs::is_directory(folder, ec)) dialog.nouveau_dossier(*text);
    if (!dialog.ok(folder)) throw UserError("Dossier refusé : " + shown(bd, folder));
  } catch (const TavironError&) {
    // The old value goes back in memory first, then remember_save_dir stores it. Without both
    // steps the next invocation could start from the folder of a save that failed.
    bd.ctx.save_dir = before;
    remember_save_dir(bd);
    throw;
  }
  out << "Structure sauvegardée dans " << shown(bd, bd.ctx.save_dir) << "\n";
  return 0;
}

int sauver_placement(Tbd& bd, const std::string& suffix, std::ostream& out) {
  // The qualified name calls the function of the enclosing namespace, not this wrapper of the same
  // name. True means the tree went to the save folder as well as to data, false that it went to
  // data alone.
  const bool both = taviron::sauver_placement(bd, suffix);
  out << "Placement " << (suffix == "_4" ? 1 : 2) << " : distrib" << suffix << ".db dans ";
  if (both)
    out << shown(bd, bd.ctx.save_dir) << " et dans data\n";
  else
    out << "data (le dossier de sauvegarde " << shown(bd, bd.ctx.save_dir) << " n'existe pas encore)\n";
  return 0;
}

// The option check comes before the word is recognised, so "sauver foo --dossier 3" is answered
// with the --dossier message and "sauver foo" with the list of accepted words.
int run_sauver(Tbd& bd, const Args& args, std::ostream& out) {
  std::string what = what_of(args, "sauver");
  no_more_words(args, 1, "sauver");
  if (what != "structure" && args.value("dossier"))
    throw UserError("sauver " + what + " : --dossier ne vaut que pour « structure »");
  if (what == "structure") return sauver_structure(bd, args, out);
  if (what == "placement1") return sauver_placement(bd, "_4", out);
  if (what == "placement2") return sauver_placement(bd, "_5", out);
  if (what == "requetes") {
    copie_requetes(bd);  // throws, after its messages, when nothing was saved
    out << "Requêtes sauvegardées dans " << shown(bd, bd.ctx.save_dir) << "\n";
    return 0;
  }
  throw UserError("sauver : structure, placement1, placement2 ou requetes attendu, pas « " + what + " »");
}

void print_menu_states(const MenuStates& s, std::ostream& out) {
  out << "Menus actifs :";
  bool any = false;
  // Each table item pairs a caption with a pointer to a member of MenuStates, so a new state is
  // printed once it has an item in the table.
  for (const MenuStateItem& item : kMenuStateItems)
    if (s.*item.state) {
      // The first caption follows a space and later ones a comma, giving "Menus actifs : A, B";
      // with no active state the line ends in "aucun".
      out << (any ? ", " : " ") << item.caption;
      any = true;
    }
  out << (any ? "" : " aucun") << "\n";
}

int charger_structure(Tbd& bd, const Args& args, std::ostream& out) {
  auto text = args.value("dossier");
  if (!text)
    throw UserError("charger structure : --dossier CHEMIN (sous sauv, par exemple struct/3) est obligatoire");
  Trestor_f dialog(bd);
  fs::path root = dialog.on_show();
  fs::path folder = folder_from_input(root, *text);
  refuse_link(bd, folder);
  // Tested before existence, so a folder that is not a numbered save gets the hint about numbered
  // folders rather than "introuvable".
  if (dialog.refused(folder))
    throw UserError("Dossier refusé : " + shown(bd, folder) +
                    " (choisissez un dossier de sauvegarde numéroté)");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw UserError("Dossier introuvable : " + shown(bd, folder));
  if (!dialog.ok(folder)) throw UserError("Dossier refusé : " + shown(bd, folder));
  out << "Structure chargée depuis " << shown(bd, bd.ctx.save_dir) << "\n";
  // The counts are queried after ok has succeeded, so they describe the loaded structure and not
  // the one it replaced.
  out << "noeuds : " << value_int(bd.db().scalar("select count(*) from distrib"))
      << ", niveaux : " << value_int(bd.db().scalar("select count(*) from niveau"))
      << ", requêtes : " << value_int(bd.db().scalar("select count(*) from demande"))
      << ", Simul : " << bd.settings.Simul << ", données de " << bd.ctx.data_size_mb << " Mo\n";
  // The states are worked out from the startup ones and the loaded Simul value; nothing is carried
  // over from earlier commands.
  print_menu_states(menu_states_after_load(startup_menu_states(), bd.settings.Simul), out);
  return 0;
}

int charger_requete_cmd(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.positional().size() < 2)
    throw UserError("charger requete : FICHIER (interrog_<n>.db) est obligatoire");
  no_more_words(args, 2, "charger requete");
  // --dossier makes the folder save_dir for the load; it stays so only when
  // the scenario is loaded.
  const std::string before = bd.ctx.save_dir;
  if (auto text = args.value("dossier")) {
    fs::path folder = folder_from_input(bd.sauv_folder(), *text);
    refuse_link(bd, folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw UserError("Dossier introuvable : " + shown(bd, folder));
    if (!relative_inside(bd.sauv_folder(), folder)) throw UserError("Dossier refusé : " + *text);
    // Only the value in memory moves here. The checks above throw before this point and need no
    // undo, while each later failure path must put "before" back.
    bd.ctx.save_dir = folder_text(folder);
  }
  // A bare name or a path relative to save_dir, or an absolute path.
  fs::path file(args.positional()[1]);
  // With --dossier struct/3, "interrog_2.db" becomes that folder's interrog_2.db. An absolute path
  // is used unchanged, but charger_requete can still answer outside_save_dir for it.
  fs::path chosen = file.is_absolute() ? file : fs::path(bd.ctx.save_dir) / file;
  RequeteLoad result = RequeteLoad::invalid_file;
  try {
    result = charger_requete(bd, chosen);
  } catch (const TavironError&) {
    bd.ctx.save_dir = before;
    throw;
  }
  if (result != RequeteLoad::loaded) {
    // The text is built before save_dir is restored, because the message must name the folder the
    // file was checked against.
    const std::string folder = shown(bd, bd.ctx.save_dir);
    bd.ctx.save_dir = before;
    if (result == RequeteLoad::outside_save_dir)
      throw UserError("Le fichier doit se trouver dans le dossier de sauvegarde courant " + folder + " : " +
                      args.positional()[1]);
    return 1;
  }
  // The new folder is stored only once the scenario is loaded, which is why the failure paths
  // above restore memory without calling this.
  remember_save_dir(bd);
  Database& db = bd.db();
  out << "Scénario " << chosen.filename().string() << " chargé depuis " << shown(bd, bd.ctx.save_dir) << "\n";
  out << "interrog : " << value_int(db.scalar("select count(*) from interrog")) << " requêtes\n";
  // Total, reads and writes are three separate counts, so a row whose RW is neither '0' nor '1'
  // would show as a total larger than the sum of the other two.
  out << "demande : " << value_int(db.scalar("select count(*) from demande")) << " requêtes, "
      << value_int(db.scalar("select count(*) from demande where RW='0'")) << " lectures, "
      << value_int(db.scalar("select count(*) from demande where RW='1'")) << " écritures, Debut de "
      << value_text(db.scalar("select min(Debut) from demande")) << " à "
      << value_text(db.scalar("select max(Debut) from demande")) << "\n";
  out << "données :";
  for (const auto& item : bd.data_items()) out << " " << item;
  out << "\n";
  return 0;
}

int run_charger(Tbd& bd, const Args& args, std::ostream& out) {
  std::string what = what_of(args, "charger");
  if (what == "structure") {
    // The word limit depends on the form, one word for structure and two for requete, so it is
    // checked in each branch instead of once at the top as in run_sauver.
    no_more_words(args, 1, "charger structure");
    return charger_structure(bd, args, out);
  }
  if (what == "requete") return charger_requete_cmd(bd, args, out);
  throw UserError("charger : structure ou requete attendu, pas « " + what + " »");
}

Command sauver_command() {
  Command c{"sauver", "structure --dossier N | placement1 | placement2 | requetes",
            "Sauvegarde la structure dans sauv/struct/N (« Structure »), l'arbre comme placement fixe "
            "(« Placement1 », « Placement2 ») ou les requêtes dans le dossier de sauvegarde courant "
            "(« Sauvegarde »).",
            declared_options("sauver"), run_sauver};
  // Outside the runner's transaction, so sauver_structure has to put save_dir back itself when it
  // fails.
  c.transactional = false;
  c.records_at_commit = true;
  c.positional = 1;
  c.undone = "la sauvegarde n'est pas faite";
  return c;
}

Command charger_command() {
  Command c{"charger", "structure --dossier CHEMIN | requete FICHIER [--dossier CHEMIN]",
            "Charge une sauvegarde (« Charger structure », CHEMIN sous sauv : struct/3, result/rowa/2) "
            "ou un scénario interrog_<n>.db du dossier de sauvegarde courant (« Charger requête »).",
            declared_options("charger"), run_charger};
  c.transactional = false;
  c.records_at_commit = true;
  c.repairs = true;
  // Two words are needed for "requete FICHIER"; run_charger narrows the limit to one for
  // structure.
  c.positional = 2;
  c.undone = "rien n'est chargé";
  return c;
}

TAVIRON_CLI_COMMAND(sauver_command());
TAVIRON_CLI_COMMAND(charger_command());

}  // namespace
}  // namespace taviron::cli
