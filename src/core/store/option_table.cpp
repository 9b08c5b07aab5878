/*
 * Holds two fixed tables, the stored settings and the options of each command, with the lookups
 * that find a row and the checks that read a typed text against it. A checker returns the number
 * or the word's code, or throws UserError, so a value it returns already satisfies the row. Both
 * tables are built at first use and not changed afterwards, which keeps the row pointers given by
 * the lookups usable. The settings and the parametres options refer to each other, by option name
 * one way and by field the other, so a renamed entry has to change on both sides.
 */
#include "store/option_table.h"

#include <algorithm>

#include "store/errors.h"
#include "store/messages.h"
#include "store/value.h"

namespace taviron {

namespace {

// The largest signed 16-bit value, the upper bound of the counts kept as SmallInt. The refusal and
// help texts spell out 32767 themselves, so a new bound here needs those texts changed as well.
constexpr int kSmallMax = 32767;
// Nb_ecr as the parameters window and the campaign's own option bound it.
constexpr const char* kMsgNbEcrRange =
    "Le nombre de lectures à changer en écriture doit être compris entre 0 et 32767";

using T = OptionType;

// Each row's last value is the name of the parametres option that sets the field. The bounds here
// are those of the stored field and may be wider than what the option accepts: Prob goes from 0 to
// 100 while the option taux starts at 1, and Pot admits -1 while the words of ecriture give only 0
// and 1. For Rowa and Simul the bounds cover exactly the codes of their option's words, so a new
// word needs a wider range here.
std::vector<SettingDecl> make_settings() {
  using enum SettingType;
  return {
      {"Seuil", SmallInt, 6, 0, kSmallMax, "Seuil", "seuil"},
      {"Attente", Boolean, 0, 0, 1, "Latence", "latence"},
      {"Rowa", SmallInt, 0, 0, 1, "Cohérence", "coherence"},
      {"Pot", SmallInt, 0, -1, 1, "Ecriture \\  clients", "ecriture"},
      {"Seuil_anc", Boolean, 0, 0, 1, "Ancêtre sans seuil", "ancetre-sans-seuil"},
      {"Simul", SmallInt, 0, 0, 2, "Simulation /", "famille"},
      {"Prob", SmallInt, 0, 0, 100, "Taux du changement (%)", "taux"},
      {"Nb_ecr", SmallInt, 1, 0, kSmallMax, "Nombre de lecture à changer en écriture", "nb-ecr"},
  };
}

// Values are matched to the row's members by position: a value left out in the middle shifts those
// after it, which is why unused ones are written as {} or 0, while trailing ones may be omitted.
// The bounds matter to the numeric checks and the word list to checked_word, so flags and choices
// carry 0, 0. Most refusal texts repeat their bounds in words, so the two must change together.
// The pair of command and name identifies a row and has to stay unique; the name alone does not,
// since nb-ecr belongs to both parametres and campagne.
std::vector<OptionDecl> make_options() {
  // Some bounds follow from others: a level holds at most 99 nodes, so clients-chauds, which must
  // leave at least one client out, stops at 98. Likewise niveaux allows up to 9 levels, and repliq
  // takes level numbers 0 to 8.
  return {
      // structure: the four steps of "Distribution Noeuds et Répliques".
      {"structure",
       "niveaux",
       T::Integer,
       "nombre de niveaux (intermédiaires + clients), 2 à 9",
       2,
       9,
       {},
       kMsgLevelRange,
       {},
       false,
       true},
      {"structure",
       "noeuds",
       T::IntegerList,
       "nombres de noeuds des niveaux 1, 2, ... (remplacent les valeurs par défaut)",
       1,
       99,
       {},
       "le nombre des noeuds doit etre inferieur ou egal à 99",
       {},
       false,
       true},
      {"structure",
       "repliq",
       T::IntegerList,
       "niveaux marqués « O » pour les répliques initiales (défaut : 0)",
       0,
       8,
       {},
       "--repliq : le niveau {valeur} ne peut pas recevoir de répliques",
       {},
       false,
       true},
      {"structure",
       "repliques",
       T::Integer,
       "nombre de répliques de la donnée 1 (défaut : le maximum)",
       1,
       kUnbounded,
       {},
       "Le nombre de répliques doit être compris entre le minimum et le maximum",
       {},
       false,
       true},
      {"structure",
       "nb-repliq",
       T::ItemCounts,
       "répliques d'une donnée (1 à 4) par niveau, niveau 0 d'abord : ITEM=n0,n1,... ; une fois par donnée "
       "(pour la donnée 1, remplace la répartition de --repliques)",
       0,
       99,
       {},
       "--nb-repliq attend ITEM=n0,n1,... : {valeur}",
       {},
       true,
       true,
       2},
      {"structure",
       "taille",
       T::Integer,
       "taille des données en Mo, supérieure à 0 (défaut 1000)",
       1,
       kUnbounded,
       {},
       kMsgSizeRange,
       "Taille",
       false,
       true},
      {"structure",
       "bande-variable",
       T::Flag,
       "bande passante variable selon le niveau",
       0,
       0,
       {},
       {},
       {},
       false,
       true},
      {"structure",
       "largeur",
       T::Integer,
       "largeur de la fenêtre en pixels, 1 à 32811 (défaut 1280)",
       1,
       32811,
       {},
       "La largeur de la fenêtre doit être comprise entre 1 et 32811 pixels",
       {},
       false,
       true},
      {"structure", "importer", T::Text,
       "construit l'arbre d'un fichier CSV « noeud,pere,bande[,d1,d2,d3,d4] » ou JSON {\"taille\", "
       "\"noeuds\"} (réplique : 0, aucune : -1), vérifié comme une structure chargée"},
      {"structure", "exporter", T::Text,
       "écrit l'arbre courant dans un fichier CSV ou JSON de la même forme"},
      {"chemins", "donnee", T::Integer, "donnée 1 à 4 (défaut 1)", 1, 4, {}, "Donnée inconnue : {valeur}"},
      // requetes: "Distribution des requêtes".
      {"requetes",
       "moyenne",
       T::Integer,
       "nombre moyen de requêtes par client (défaut 5) ; au plus 5000",
       0,
       5000,
       {},
       "Le nombre moyen de requêtes par client doit être compris entre 0 et 5000",
       {},
       false,
       true},
      {"requetes",
       "lecture-seule",
       T::Flag,
       "toutes les requêtes sont des lectures (--ecritures 0)",
       0,
       0,
       {},
       {},
       {},
       false,
       true},
      {"requetes",
       "une-donnee",
       T::Flag,
       "toutes les requêtes portent sur la donnée 1",
       0,
       0,
       {},
       {},
       {},
       false,
       true},
      // The generator's choices (docs/modeles.md gives each one's law).
      {"requetes",
       "ecritures",
       T::Integer,
       "part des écritures en %, 0 à 100 (défaut 50 ; --lecture-seule vaut 0)",
       0,
       100,
       {},
       "La part des écritures doit être comprise entre 0 et 100 %",
       {},
       false,
       true},
      {"requetes",
       "zipf-donnees",
       T::Decimal,
       "popularité des données 1 à 4 selon une loi de Zipf d'exposant S, 0 à 10 (défaut 0 : uniforme)",
       0,
       10,
       {},
       "L'exposant de Zipf des données doit être compris entre 0 et 10",
       {},
       false,
       true},
      {"requetes",
       "zipf-clients",
       T::Decimal,
       "activité des clients selon une loi de Zipf d'exposant S, rangs tirés au hasard, 0 à 10 (défaut 0 : "
       "uniforme)",
       0,
       10,
       {},
       "L'exposant de Zipf des clients doit être compris entre 0 et 10",
       {},
       false,
       true},
      {"requetes",
       "clients-chauds",
       T::Integer,
       "K clients voisins dans un sous-arbre tiré au hasard émettent la part --part-chaude des requêtes ; au "
       "plus le nombre de clients moins un (défaut 0 : aucun)",
       0,
       98,
       {},
       "Le nombre de clients chauds doit être compris entre 0 et 98",
       {},
       false,
       true},
      {"requetes",
       "part-chaude",
       T::Integer,
       "part en % des requêtes émises par les clients chauds, 0 à 100",
       0,
       100,
       {},
       "La part des requêtes des clients chauds doit être comprise entre 0 et 100 %",
       {},
       false,
       true},
      {"requetes",
       "localite",
       T::Integer,
       "probabilité en % qu'une requête reprenne la donnée de la requête précédente du même client, 0 à 100 "
       "(défaut 0)",
       0,
       100,
       {},
       "La probabilité de reprendre la donnée précédente doit être comprise entre 0 et 100 %",
       {},
       false,
       true},
      {"requetes",
       "arrivees",
       T::Choice,
       "écart entre deux requêtes d'un client : uniforme (1 à 5, défaut) ou poisson (exponentielle de "
       "moyenne 3 "
       "arrondie, au moins 1)",
       0,
       0,
       {{"uniforme", 0}, {"poisson", 1}},
       "--arrivees attend uniforme ou poisson : {valeur}",
       {},
       false,
       true},
      {"requetes", "importer", T::Text,
       "charge la demande d'une trace CSV « debut,rw,client,donnee » (en-tête obligatoire), vérifiée ligne "
       "par "
       "ligne"},
      {"requetes", "exporter", T::Text, "écrit la demande courante dans une trace CSV de la même forme"},
      // parametres: "Paramètres de Simulation", each option one field of entete.
      {"parametres",
       "seuil",
       T::Integer,
       "seuil d'accès des clients potentiels, 0 à 32767",
       0,
       kSmallMax,
       {},
       "Le seuil doit être compris entre 0 et 32767",
       "Seuil",
       false,
       true},
      {"parametres", "latence", T::Flag, "cocher « Latence »", 0, 0, {}, {}, "Attente", false, true},
      {"parametres",
       "coherence",
       T::Choice,
       "protocole de cohérence : rowa ou vote",
       0,
       0,
       {{"rowa", 0}, {"vote", 1}},
       "--coherence attend rowa ou vote : {valeur}",
       "Rowa",
       false,
       true},
      {"parametres",
       "ecriture",
       T::Choice,
       "clients dont les lectures deviennent des écritures : potentiels ou tous",
       0,
       0,
       {{"potentiels", 0}, {"tous", 1}},
       "--ecriture attend potentiels ou tous : {valeur}",
       "Pot",
       false,
       true},
      {"parametres",
       "ancetre-sans-seuil",
       T::Flag,
       "cocher « Ancêtre sans seuil »",
       0,
       0,
       {},
       {},
       "Seuil_anc",
       false,
       true},
      {"parametres",
       "famille",
       T::Choice,
       "famille de simulation : strategies, placements ou changement",
       0,
       0,
       {{"strategies", 0}, {"placements", 1}, {"changement", 2}},
       "--famille attend strategies, placements ou changement : {valeur}",
       "Simul",
       false,
       true},
      {"parametres",
       "taux",
       T::Integer,
       "taux du changement en %, 1 à 100 (famille changement ; défaut : le taux enregistré)",
       1,
       100,
       {},
       kMsgTauxRange,
       "Prob",
       false,
       true},
      {"parametres",
       "nb-ecr",
       T::Integer,
       "nombre de lectures à changer en écriture, 0 à 32767 (familles strategies et placements)",
       0,
       kSmallMax,
       {},
       kMsgNbEcrRange,
       "Nb_ecr",
       false,
       true},
      // simuler, campagne: the strategy and campaign runs.
      {"simuler",
       "seuil-cousins",
       T::Integer,
       "seuil des cousins de « commun » (défaut : la valeur suggérée)",
       0,
       kUnbounded,
       {},
       "Le seuil des cousins doit être un nombre entier positif ou nul",
       {},
       false,
       true,
       1,
       {"commun"}},
      {"campagne", "dossier", T::Text,
       "numéro du dossier de résultats (sous sauv/result/rowa ou vote selon Rowa)"},
      {"campagne",
       "max",
       T::Integer,
       "réponse à la question du maximum (lectures à changer, ou taux à changer ; défaut : la valeur "
       "proposée)",
       0,
       kUnbounded,
       {},
       "--max attend un nombre entier positif ou nul : {valeur}",
       {},
       false,
       true},
      {"campagne",
       "nb-ecr",
       T::Integer,
       "lectures à changer en écriture par donnée et par scénario pour cette campagne, 0 à 32767 "
       "(campagnes strategies et placements ; défaut : la valeur enregistrée par parametres)",
       0,
       kSmallMax,
       {},
       kMsgNbEcrRange,
       {},
       false,
       true,
       1,
       {"strategies", "placements"}},
      {"campagne",
       "seuil-cousins",
       T::Integer,
       "seuil des cousins du père commun (défaut : la valeur suggérée)",
       0,
       kUnbounded,
       {},
       "Le seuil des cousins doit être un nombre entier positif ou nul",
       {},
       false,
       true,
       1,
       {"strategies", "changement"}},
      // Results, saves and loads.
      {"stats", "potentiels", T::Flag, "scenarios : les requêtes des clients potentiels"},
      {"stats", "nouveaux", T::Flag,
       "scenarios : les requêtes des nouveaux clients potentiels de chaque scénario"},
      {"stats", "csv", T::Text,
       "écrit les chiffres dans FICHIER (CSV UTF-8, séparateur décimal point ; - : la sortie standard) au "
       "lieu de les afficher"},
      {"chemins-sauves", "csv", T::Text,
       "écrit les lignes dans FICHIER (CSV UTF-8 ; - : la sortie standard) au lieu de les afficher"},
      {"sauver", "dossier", T::Text, "numéro du dossier sous sauv/struct (créé s'il n'existe pas)"},
      {"charger", "dossier", T::Text,
       "dossier sous sauv ; pour requete, devient d'abord le dossier de sauvegarde"},
      // balayage: the sweeps.
      {"balayage", "sortie", T::Text, "dossier du balayage"},
      {"balayage", "jobs", T::Integer, "nombre d'exécutions simultanées (défaut 1)", 1, kUnbounded},
      {"balayage", "taches", T::Flag,
       "écrire DIR/taches.txt (une commande par ligne) et DIR/slurm.sh sans rien exécuter"},
      {"balayage", "fusion", T::Text,
       "rassembler les exécutions complètes de DIR dans les deux fichiers CSV"},
      {"balayage", "graphique", T::Flag,
       "à la fin, tracer DIR/resume.png (temps moyen par stratégie, intervalles à 95 %) avec le programme "
       "taviron placé à côté de taviron-cli, sans écran"},
      {"balayage", "executer", T::Text, "(ligne de taches.txt) faire une exécution dans ce dossier"},
      {"balayage", "graine", T::Text, "(avec --executer) graine de l'exécution"},
      {"balayage",
       "etape",
       T::Text,
       "(avec --executer) une commande du programme, répétable",
       0,
       0,
       {},
       {},
       {},
       true},
  };
}

}  // namespace

const std::vector<SettingDecl>& settings_table() {
  // A local static is built on the first call, so the table is ready even for a caller that runs
  // during static initialisation, and concurrent first calls still build it once.
  static const std::vector<SettingDecl> rows = make_settings();
  return rows;
}

// Finds a setting by its field name without regard to case, unlike find_option, which compares
// exactly. Returns nullptr for a field with no row, which includes Taille: the structure option
// taille names that field, but the settings table does not declare it. The pointer leads into the
// static table, so the caller must not delete it.
const SettingDecl* find_setting(std::string_view field) {
  for (const SettingDecl& s : settings_table())
    if (iequals(s.field, field)) return &s;
  return nullptr;
}

const std::vector<OptionDecl>& option_table() {
  // Built once and left unchanged, since find_option and options_of hand out pointers to its
  // elements.
  static const std::vector<OptionDecl> rows = make_options();
  return rows;
}

// Finds the row by command and name together, both compared exactly, and returns the first match
// or nullptr. The command is needed to tell rows apart: seuil-cousins under simuler is limited to
// commun, while under campagne it is listed with strategies and changement.
const OptionDecl* find_option(std::string_view command, std::string_view name) {
  for (const OptionDecl& o : option_table())
    if (o.command == command && o.name == name) return &o;
  return nullptr;
}

// Collects pointers to the command's rows in table order, so moving a row in make_options changes
// the order a caller sees. A command without options, or an unknown one, gives an empty list. The
// rows themselves are not copied and remain owned by the table.
std::vector<const OptionDecl*> options_of(std::string_view command) {
  std::vector<const OptionDecl*> out;
  for (const OptionDecl& o : option_table())
    if (o.command == command) out.push_back(&o);
  return out;
}

// Makes the message for a refused value by putting the text as typed in place of {valeur}. For the
// option coherence and the value abc it gives "--coherence attend rowa ou vote : abc".
std::string refusal_text(const OptionDecl& option, std::string_view value) {
  std::string text(option.refusal);
  const std::string_view mark = "{valeur}";
  // Only the first mark is replaced, so a refusal text can show the value once. A text without the
  // mark comes back unchanged, as with the range messages that name only their bounds.
  if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

// Converts the text and checks it against the row's bounds, both included: for taux, 1 and 100
// pass while 0 and 101 are refused. The type of the row is not looked at, so the caller has to
// pick the checker that suits it.
int checked_integer(const OptionDecl& option, std::string_view text) {
  std::optional<int> n = parse_int(std::string(text));
  // Text that is no whole number gets the shared message; the option's own refusal is kept for a
  // number outside the range, so for seuil the text 40000 gets the sentence about 0 and 32767.
  if (!n) throw UserError(kMsgInvalidNumber);
  if (*n < option.min || *n > option.max) throw UserError(refusal_text(option, text));
  return *n;
}

// Works like checked_integer, with the same two kinds of refusal, for options that accept
// fractions. The bounds come from the same row members and are converted to double for the
// comparison: with zipf-donnees, 10 is accepted and 10.5 refused.
double checked_decimal(const OptionDecl& option, std::string_view text) {
  std::optional<double> d = parse_decimal(text);
  if (!d) throw UserError(kMsgInvalidNumber);
  if (*d < static_cast<double>(option.min) || *d > static_cast<double>(option.max))
    throw UserError(refusal_text(option, text));
  return *d;
}

// Turns a choice word into the code listed beside it, so vote gives 1 for coherence and changement
// gives 2 for famille. The comparison is exact: Vote with a capital is refused. An option without
// words refuses every text.
int checked_word(const OptionDecl& option, std::string_view text) {
  for (const OptionWord& w : option.words)
    if (w.word == text) return w.code;
  throw UserError(refusal_text(option, text));
}

// The reverse of checked_word, from a code back to its word: 1 gives placements for famille. A
// code without a word gives an empty view instead of an error, so the caller must expect one; Pot
// may hold -1, for which ecriture has no word.
std::string_view word_of(const OptionDecl& option, int code) {
  for (const OptionWord& w : option.words)
    if (w.code == code) return w.word;
  return {};
}

}  // namespace taviron
