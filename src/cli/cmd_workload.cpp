// `requetes`, `actualiser`, `comptes`: the window "Distribution des requêtes";
// `parametres`: the window "Paramètres de Simulation" and its "Appliquer".
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "exchange/trace_files.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/value.h"
#include "workload/distrib_req_p.h"
#include "workload/param_repl_p.h"

namespace taviron::cli {
namespace {

std::int64_t count_rows(Tbd& bd, const char* sql) { return value_int(bd.db().scalar(sql)); }

void print_items(Tbd& bd, std::ostream& out) {
  std::string items;
  // Joins the items with commas; an empty list prints as "-", so the line never ends in nothing.
  for (const auto& d : bd.data_items()) items += (items.empty() ? "" : ",") + d;
  out << "données : " << (items.empty() ? "-" : items) << "\n";
}

const char* const kGenerationOptions[] = {"moyenne",      "lecture-seule", "une-donnee",     "ecritures",
                                          "zipf-donnees", "zipf-clients",  "clients-chauds", "part-chaude",
                                          "localite",     "arrivees"};

// The choices that differ from the uniform workload of the two boxes, as one line.
std::string choices_line(const GeneratorChoices& c, const GeneratorChoices& base) {
  // Builds the line from the differences alone: a write share of 20 against a base of 30 gives
  // "écritures 20 %", and equal choices add nothing. If all are equal the result is empty.
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (c.write_percent != base.write_percent) add("écritures " + std::to_string(c.write_percent) + " %");
  if (c.zipf_items != base.zipf_items) add("Zipf des données " + format_float(c.zipf_items));
  if (c.zipf_clients != base.zipf_clients) add("Zipf des clients " + format_float(c.zipf_clients));
  // The share is compared through the client count only. run_requetes accepts the two options
  // together or not at all, so a share cannot be given without its clients.
  if (c.hot_clients != base.hot_clients)
    add("clients chauds " + std::to_string(c.hot_clients) + " (" + std::to_string(c.hot_percent) +
        " % des requêtes)");
  if (c.locality_percent != base.locality_percent)
    add("reprise de la donnée " + std::to_string(c.locality_percent) + " %");
  // The wording is fixed, so it holds only while the base passed in has uniform arrivals.
  if (c.arrivals != base.arrivals) add("arrivées poisson");
  return text;
}

void print_workload(Tbd& bd, std::ostream& out) {
  out << "demande : " << count_rows(bd, "select count(*) from demande") << " requêtes\n";
  out << "interrog : " << count_rows(bd, "select count(*) from interrog") << " requêtes\n";
  print_items(bd, out);
}

// --importer and --exporter stand alone: no option of the generator beside them.
void refuse_with_generation(const Args& args, const char* exchange) {
  // Checks every declared option of "requetes" except the two exchange ones, so a new generator
  // option is refused beside a file without any change here.
  for (const OptionDecl* o : options_of("requetes"))
    if (o->name != "importer" && o->name != "exporter" && args.given(std::string(o->name)))
      throw UserError(std::string("--") + exchange + " ne se combine pas avec --" + std::string(o->name) +
                      " : la demande vient du fichier, ou va dans le fichier, telle quelle");
}

int run_requetes(Tbd& bd, const Args& args, std::ostream& out) {
  if (args.given("importer") && args.given("exporter"))
    throw UserError("--importer et --exporter ne se combinent pas : une commande par sens");
  if (auto file = args.value("importer")) {
    // The refusal must come before import_trace, so that a bad combination of options leaves the
    // current demand alone.
    refuse_with_generation(args, "importer");
    const std::int64_t n = import_trace(bd, *file);
    out << "trace " << std::filesystem::path(*file).filename().string() << " : " << n
        << " requêtes chargées\n";
    print_workload(bd, out);
    return 0;
  }
  if (auto file = args.value("exporter")) {
    refuse_with_generation(args, "exporter");
    const std::int64_t n = export_trace(bd.db(), *file);
    out << "demande : " << n << " requêtes écrites dans " << std::filesystem::path(*file).filename().string()
        << "\n";
    return 0;
  }
  // The form starts with its own defaults, and an option that is not given leaves its box as it
  // is.
  Tdistrib_req_f form(bd);
  if (auto m = args.value("moyenne")) form.mean_text = *m;
  form.read_only = args.flag("lecture-seule");
  form.single_item = args.flag("une-donnee");
  // Each entry of kChoiceFields pairs an option name with a pointer to the form's text member, so
  // one loop fills all these boxes. A new box of this kind needs an entry there, not a branch
  // here.
  for (const ChoiceField& o : kChoiceFields)
    if (auto v = args.value(o.option)) form.*o.text = *v;
  // Read-only already means no writes, so an explicit share is accepted beside it only when its
  // text is exactly "0".
  if (form.read_only && args.given("ecritures") && form.writes_text != "0")
    throw UserError("--lecture-seule et --ecritures " + form.writes_text +
                    " se contredisent : --lecture-seule est --ecritures 0");
  // Comparing the two answers catches either option standing alone, and lets through both or
  // neither.
  if (args.given("clients-chauds") != args.given("part-chaude"))
    throw UserError(
        "--clients-chauds K et --part-chaude P vont ensemble : P % des requêtes viennent des K clients");
  // checked_word returns a number for the word given. This relies on "uniforme" having code 0 in
  // the option table; any other accepted word selects poisson.
  if (auto a = args.value("arrivees"))
    form.arrivals =
        checked_word(*find_option("requetes", "arrivees"), *a) == 0 ? Arrivals::uniforme : Arrivals::poisson;
  // Generation comes first, then the step the window takes on closing. The counts and items are
  // printed after both, so they show the final state.
  form.distribuer();
  form.on_close();
  // The base follows the two boxes, so that a read-only run is not reported as a departure in its
  // write share. What remains in the line are the generator's finer choices, and with none the
  // line is left out.
  GeneratorChoices base;
  base.write_percent = form.read_only ? 0 : base.write_percent;
  base.single_item = form.single_item;
  if (std::string line = choices_line(form.choices(), base); !line.empty())
    out << "générateur : " << line << "\n";
  print_workload(bd, out);
  return 0;
}

Command requetes_command() {
  Command c{
      "requetes",
      "--moyenne M [--lecture-seule] [--une-donnee] [--ecritures P] [--zipf-donnees S] [--zipf-clients S] "
      "[--clients-chauds K --part-chaude P] [--localite P] [--arrivees uniforme|poisson] | --importer "
      "FICHIER.csv | --exporter FICHIER.csv",
      "Génère la demande (« Distribuer » de « Distribution des requêtes »), reconstruit la suite des "
      "requêtes, puis la liste des données utilisées ; ou charge la demande d'une trace CSV, ou l'y "
      "écrit. Les lois du générateur sont décrites dans docs/modeles.md.",
      declared_options("requetes"), run_requetes};
  // An export leaves the tables alone, so the command is treated as read-only with that option,
  // unlike a generation or an import.
  c.read_only_with = {"exporter"};
  c.undone = "aucune requête n'est générée, chargée ni écrite, les tables restent inchangées";
  return c;
}

TAVIRON_CLI_COMMAND(requetes_command());

// Rebuilds the sequence from the demand already stored, without generating a new one; the count is
// read back from the table afterwards.
int run_actualiser(Tbd& bd, const Args&, std::ostream& out) {
  Tdistrib_req_f form(bd);
  form.actualiser();
  out << "interrog : " << count_rows(bd, "select count(*) from interrog") << " requêtes\n";
  return 0;
}

Command actualiser_command() {
  Command c{"actualiser",
            "",
            "Reconstruit la suite des requêtes à partir de la demande (« Actualiser »).",
            {},
            run_actualiser};
  c.undone = "la suite des requêtes n'est pas reconstruite, les tables restent inchangées";
  return c;
}

TAVIRON_CLI_COMMAND(actualiser_command());

int run_comptes(Tbd& bd, const Args&, std::ostream& out) {
  Tdistrib_req_f form(bd);
  // Must run before the two lists are read, as the form fills them when it is shown.
  form.on_show();
  out << "Donnée\tClient\tNombre\n";
  for (const auto& r : form.by_item_client) out << r.dt << "\t" << r.client << "\t" << r.nbre << "\n";
  out << "\nDonnée\tClient\tR - W\tNombre\n";
  for (const auto& r : form.by_item_kind_client)
    out << r.dt << "\t" << r.client << "\t" << r.rw << "\t" << r.nbre << "\n";
  return 0;
}

Command comptes_command() {
  Command c{"comptes",
            "",
            "Affiche le nombre de requêtes par donnée et client, puis par donnée, type et client.",
            {},
            run_comptes};
  c.read_only = true;
  c.undone = "aucun compte n'est affiché";
  return c;
}

TAVIRON_CLI_COMMAND(comptes_command());

// The code of a Choice option of `parametres` for the word given.
int code_of(const char* option, const std::string& word) {
  // The result of find_option is used without a test, so the name passed must be one declared for
  // "parametres".
  return checked_word(*find_option("parametres", option), word);
}

int run_parametres(Tbd& bd, const Args& args, std::ostream& out) {
  Tparam_repl_f form(bd);
  // These two calls bring the form to its starting state with the stored settings. The options are
  // then laid over it, so whatever is not given keeps its stored value.
  form.on_create();
  form.show_controls();
  // The family comes first because it decides which boxes can be changed: the tests on
  // radio2_enabled, edit3_enabled and edit2_enabled below must see the family just chosen, not the
  // stored one.
  if (auto f = args.value("famille")) {
    // Choosing a family in the window puts "1" into the Nb_ecr box, in view
    // of the user; the runner has no box to show, so it keeps the stored
    // Nb_ecr unless --nb-ecr gives another.
    const std::string stored_nb_ecr = form.edit2;
    form.choose_family(code_of("famille", *f));
    form.edit2 = stored_nb_ecr;
  }
  // Values typed into boxes go through the form's leave_ methods, as when the user leaves the box,
  // instead of being assigned directly.
  if (auto v = args.value("seuil")) form.leave_edit1(*v);
  // The flag can only switch the setting on. Without it the stored value stays, so leaving out
  // --latence does not mean "no"; --ancetre-sans-seuil works the same way.
  if (args.flag("latence")) form.checkbox1 = true;
  if (auto c = args.value("coherence")) form.radio1 = code_of("coherence", *c);
  if (auto e = args.value("ecriture")) {
    // A box that is greyed out in the window gives an error here, so the user learns that the
    // option has no effect for this family. The rate and Nb_ecr are tested in the same manner.
    if (!form.radio2_enabled)
      throw UserError("« Ecriture \\  clients » n'est pas modifiable pour la famille « Changement »");
    form.radio2 = code_of("ecriture", *e);
  }
  if (args.flag("ancetre-sans-seuil")) form.checkbox2 = true;
  if (auto t = args.value("taux")) {
    if (!form.edit3_enabled)
      throw UserError("« Taux du changement (%) » n'est modifiable que pour la famille « Changement »");
    form.leave_edit3(*t);
  }
  if (auto k = args.value("nb-ecr")) {
    if (!form.edit2_enabled)
      throw UserError(
          "« Nombre de lecture à changer en écriture » n'est pas modifiable pour la famille « Changement »");
    form.leave_edit2(*k);
  }
  // Called once all options are in the form. A false result means that the rate was not accepted
  // as given and the form now holds a proposed one.
  bool done = form.appliquer();
  // A reference read after appliquer, so the line shows the settings as they stand in bd, not the
  // options as typed.
  const RunSettings& s = bd.settings;
  out << "Seuil " << s.Seuil << ", Latence " << (s.Attente ? "oui" : "non") << ", Cohérence "
      << (s.Rowa == 1 ? "Vote majoritaire" : "ROWA") << ", Ecriture " << s.Pot << ", Ancêtre sans seuil "
      << (s.Seuil_anc ? "oui" : "non") << ", Simulation " << s.Simul << ", Taux " << s.Prob << ", Nb_ecr "
      << s.Nb_ecr << "\n";
  // The proposed rate is printed in place of the counts, and the command still ends with 0.
  if (!done) {
    out << "taux proposé : " << form.edit3 << "\n";
    return 0;
  }
  out << "interrog : " << count_rows(bd, "select count(*) from interrog") << " requêtes, dont "
      << count_rows(bd, "select count(*) from interrog where Pot='1'") << " de clients potentiels\n";
  out << "client_pot : " << count_rows(bd, "select count(*) from client_pot") << " requêtes\n";
  // The figures of the last change are printed only for Simul 2 with a rate above 0. They set the
  // moves made beside the number asked for, as the two can differ.
  if (s.Simul == 2 && s.Prob > 0)
    out << "requêtes changées : " << form.last_change.proba.moves << " ("
        << static_cast<long long>(form.last_change.change_count) << " demandées) sur "
        << form.last_change.pot_count << " requêtes potentielles\n";
  return 0;
}

Command parametres_command() {
  Command c{
      "parametres",
      "[--seuil S] [--latence] [--coherence rowa|vote] [--ecriture potentiels|tous] [--ancetre-sans-seuil] "
      "[--famille strategies|placements|changement] [--taux P] [--nb-ecr K]",
      "Règle les paramètres de simulation (valeurs enregistrées, puis options données) et les applique "
      "(« Appliquer » de « Paramètres de Simulation »).",
      declared_options("parametres"), run_parametres};
  c.undone = "les paramètres ne sont ni enregistrés ni appliqués, les tables restent inchangées";
  return c;
}

TAVIRON_CLI_COMMAND(parametres_command());

}  // namespace
}  // namespace taviron::cli
