// `structure`: the four steps of the structure window in order, and
// `chemins`: the replica lookup of one item, printed per client.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/cli.h"
#include "exchange/tree_files.h"
#include "store/bd_p.h"
#include "store/cherche_clt_repliq.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/schema.h"
#include "structure/distrib_p.h"

namespace taviron::cli {
namespace {

// --nb-repliq ITEM=n0,n1,...: the counts of one item, level 0 first (for
// item 1 they replace the share of --repliques).
void apply_item_counts(Tbd& bd, const std::string& text) {
  // Splits at the first "=": "2=3,1" sets item 2 to 3 replicas on level 0 and 1 on level 1.
  auto eq = text.find('=');
  if (eq == std::string::npos) throw UserError("--nb-repliq attend ITEM=n0,n1,... : " + text);
  std::string item = text.substr(0, eq);
  // The item becomes part of a field name below, so anything but the four known ones must be
  // stopped here.
  if (item != "1" && item != "2" && item != "3" && item != "4")
    throw UserError("--nb-repliq : la donnée « " + item + " » n'existe pas (données 1 à 4)");
  std::vector<int> counts = int_list(text.substr(eq + 1), "--nb-repliq");
  std::string field = "Nb_repliq" + item;
  Cursor niveau = bd.table("niveau");
  // The position in the list is the level. A list shorter than the number of levels leaves the
  // remaining levels as they were.
  for (std::size_t level = 0; level < counts.size(); ++level) {
    // Levels are numbered from 0, so the highest one quoted in the message is the row count minus
    // 1.
    if (!niveau.locate("Niveau", std::int64_t(level)))
      throw UserError("--nb-repliq : le niveau " + std::to_string(level) + " n'existe pas (niveaux 0 à " +
                      std::to_string(value_int(bd.db().scalar("select count(*) from niveau")) - 1) + ")");
    niveau.edit();
    niveau.set_field(field, std::int64_t{counts[level]});
    // A refused count shows in the cursor having left the Edit state after set_field, so this must
    // be tested before post.
    if (niveau.state() != CursorState::Edit)
      throw UserError(item_count_refusal(item, static_cast<int>(level)));
    niveau.post();
  }
}

// --importer takes the size and the width; --exporter nothing else.
void refuse_beside(const Args& args, const char* exchange, std::initializer_list<std::string_view> allowed) {
  // Goes through the declared options instead of a fixed list, so an option added to "structure"
  // later is refused beside a file until it is put in allowed.
  for (const OptionDecl* o : options_of("structure"))
    if (o->name != "importer" && o->name != "exporter" && args.given(std::string(o->name)) &&
        std::find(allowed.begin(), allowed.end(), o->name) == allowed.end())
      throw UserError(std::string("--") + exchange + " ne se combine pas avec --" + std::string(o->name) +
                      " : l'arbre vient du fichier, ou va dans le fichier, tel quel");
}

std::string tree_line(const TreeSummary& t) {
  return std::to_string(t.nodes) + " noeuds sur " + std::to_string(t.levels) + " niveaux, " +
         std::to_string(t.clients) + " clients, données de " + std::to_string(t.data_size_mb) + " Mo";
}

int import_structure(Tbd& bd, const Args& args, const std::string& file, std::ostream& out) {
  refuse_beside(args, "importer", {"taille", "largeur"});
  TreeImportOptions options;
  // The option's own default is passed as the fallback, so without --largeur the width stays as
  // TreeImportOptions sets it.
  options.window_width = int_option(args, "largeur", options.window_width);
  if (auto taille = args.value("taille")) {
    // The size goes through the form's own handling of that box, as in a generated structure, and
    // the text it returns is what gets converted.
    Tdistrib_f form(bd);
    options.data_size_mb = std::stoi(form.leave_size(*taille));
  }
  TreeSummary t = import_tree(bd, file, options);
  out << "arbre " << std::filesystem::path(file).filename().string() << " : " << tree_line(t) << "\n";
  // The replica lookup comes after the import so that it works on the new tree; run_structure ends
  // in the same way.
  cherche_clt_repliq(bd);
  return 0;
}

int run_structure(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.given("importer") && args.given("exporter"))
    throw UserError("--importer et --exporter ne se combinent pas : une commande par sens");
  if (auto file = args.value("importer")) return import_structure(bd, args, *file, out);
  if (auto file = args.value("exporter")) {
    // Nothing is allowed beside an export, not even the size and width that an import accepts.
    refuse_beside(args, "exporter", {});
    TreeSummary t = export_tree(bd, *file);
    out << "arbre écrit dans " << std::filesystem::path(*file).filename().string() << " : " << tree_line(t)
        << "\n";
    return 0;
  }
  Tdistrib_f form(bd);
  form.on_show();
  // The width is stored and checked before any level is built, so a bad value stops the command
  // early.
  bd.ctx.view_width = int_option(args, "largeur", 1280);
  check_view_width(bd.ctx.view_width);
  auto levels = args.value("niveaux");
  // Tested only here because importing and exporting, which have returned by now, need no level
  // count.
  if (!levels) throw UserError("--niveaux N est obligatoire");
  // The count must be set before build_levels, which prepares the rows of "niveau" edited below;
  // form.level_count also bounds the checks on --noeuds and --repliq.
  form.leave_level_count(*levels);
  form.build_levels();

  if (auto noeuds = args.value("noeuds")) {
    std::vector<int> counts = int_list(*noeuds, "--noeuds");
    // Fewer counts than levels are accepted: the levels not named keep what build_levels gave
    // them.
    if (static_cast<int>(counts.size()) > form.level_count)
      throw UserError("--noeuds : " + std::to_string(counts.size()) + " nombres pour " +
                      std::to_string(form.level_count) + " niveaux");
    Cursor niveau = bd.table("niveau");
    for (std::size_t k = 0; k < counts.size(); ++k) {
      // The list starts at level 1, not 0: "--noeuds 3,9" gives 3 nodes to level 1 and 9 to level
      // 2. The check above keeps k + 1 within level_count.
      niveau.locate("Niveau", std::int64_t(k + 1));
      niveau.edit();
      niveau.set_field("Nb_noeud", std::int64_t{counts[k]});
      niveau.post();
    }
  }

  // Without --repliq, level 0 alone may hold replicas. A given list replaces this default, so
  // "--repliq 1" leaves level 0 out.
  std::vector<int> flagged = {0};
  if (auto r = args.value("repliq")) flagged = int_list(*r, "--repliq");
  // All levels are checked before the first one is set. With a level count of 3, levels 0 to 2
  // pass and 3 is refused.
  for (int level : flagged)
    if (level < 0 || level >= form.level_count)
      throw UserError("--repliq : le niveau " + std::to_string(level) +
                      " ne peut pas recevoir de répliques (niveaux 0 à " +
                      std::to_string(form.level_count - 1) + ")");
  // Each level is set explicitly to yes or no, so earlier marks do not survive and a level listed
  // twice does no harm.
  for (int level = 0; level < form.level_count; ++level)
    form.set_repliq(level, std::find(flagged.begin(), flagged.end(), level) != flagged.end());

  // The order matters from here to finish: the replica total must be known before the replicas are
  // shared out, and the counts of --nb-repliq come after the sharing so that they replace its
  // result. When the option is repeated for one item, the later count wins on the levels both
  // name.
  form.distribute_nodes();
  if (auto total = args.value("repliques")) form.leave_replica_count(*total);
  form.distribute_replicas();
  for (const std::string& text : args.values("nb-repliq")) apply_item_counts(bd, text);
  if (auto taille = args.value("taille")) form.leave_size(*taille);
  // Size and bandwidth choice must be in the form before finish, the last step, is called.
  form.variable_bandwidth = args.flag("bande-variable");
  std::string message = form.finish();
  out << message << "\n";
  out << "noeuds : " << value_int(bd.db().scalar("select count(*) from distrib")) << ", répliques maximum "
      << form.maximum << ", minimum " << form.minimum << ", données de " << bd.ctx.data_size_mb << " Mo\n";
  cherche_clt_repliq(bd);
  return 0;
}

Command structure_command() {
  Command c{
      "structure",
      "--niveaux N [--noeuds c1,c2,...] [--repliq 0,1,...] [--repliques R] [--nb-repliq ITEM=n0,n1,...]... "
      "[--taille MB] [--bande-variable] [--largeur PX] | --importer FICHIER.csv|.json [--taille MB] "
      "[--largeur PX] | --exporter FICHIER.csv|.json",
      "Génère un nouvel arbre (étapes 1 à 4 de « Distribution Noeuds et Répliques ») ; ou construit l'arbre "
      "des noeuds d'un fichier, ou y écrit l'arbre courant. L'arbre et ses bandes passantes sont décrits "
      "dans "
      "docs/modeles.md.",
      declared_options("structure"), run_structure};
  // Exporting only reads the tree, so the command counts as read-only when that option is given.
  c.read_only_with = {"exporter"};
  c.repairs = true;
  c.undone = "aucun arbre n'est généré, importé ni écrit, les tables restent inchangées";
  return c;
}

TAVIRON_CLI_COMMAND(structure_command());

int run_chemins(Tbd& bd, const Args& args, std::ostream& out) {
  std::string item = args.value("donnee").value_or("1");
  bd.ctx.cur_data_id = item;
  bd.ctx.cur_data_col = replica_column(item);
  GridTree tree = load_grid_tree(bd.db());
  // A read-only command: the lookup is shown, not written back.
  auto paths = lookup_paths(tree, replica_index(bd.ctx.cur_data_col));
  // The lookup gives nodes as positions in tree.nodes, with a negative number for none; this turns
  // them into node names, or "-".
  auto id = [&](int n) { return n < 0 ? std::string("-") : tree.nodes[static_cast<std::size_t>(n)].noeud; };
  out << "Client\tDest\tAvant\tPere_dest\tChemin\n";
  // A client for which no replica was found still gets its line, with "-" for the destination and
  // for the path.
  for (const auto& p : paths)
    out << id(p.client) << "\t" << id(p.dest) << "\t" << id(p.avant) << "\t" << id(p.pere_dest) << "\t"
        << (p.dest < 0 ? "-" : p.chemin) << "\n";
  return 0;
}

Command chemins_command() {
  Command c{"chemins", "[--donnee K]",
            "Recherche la réplique la plus proche de chaque client et affiche son chemin.",
            declared_options("chemins"), run_chemins};
  c.read_only = true;
  c.undone = "aucun chemin n'est affiché";
  return c;
}

TAVIRON_CLI_COMMAND(chemins_command());

}  // namespace
}  // namespace taviron::cli
