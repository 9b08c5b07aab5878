// Sweep plans: what is refused before any run (with the key and the value in
// the message), and how a plan expands into runs with their invocations.
#include "experiments/plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <set>

#include "store/errors.h"
#include "store/option_table.h"

namespace taviron::experiments {
namespace {

// `plan` is a borrowed pointer: the cases below point it at string literals or at the
// namespace-scope `k_` strings, which outlive the tests. A temporary string's `c_str()` would
// dangle here.
struct Refusal {
  const char* plan;
  std::vector<std::string> expected;  // pieces the message must hold
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of `Refusal`. Without it a failing case would be shown as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.plan << " refused with";
  for (const auto& piece : r.expected) *os << " « " << piece << " »";
}

// The case's name: its first expected piece, letters and digits only.
std::string refusal_name(const ::testing::TestParamInfo<Refusal>& info) {
  // GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
  // The index gives the uniqueness, since several cases start with the same key: the first
  // `structure.niveaux` case, at index 4, becomes `structureniveaux_4`.
  std::string name;
  // The cast matters: passing a negative `char` to `isalnum` is undefined, and the bytes of « é »
  // are negative where `char` is signed. In the default C locale those bytes are dropped, so « clé
  // inconnue » gives `clinconnue`.
  for (char c : info.param.expected.empty() ? std::string("sans_message") : info.param.expected.front())
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name + "_" + std::to_string(info.index);
}

// Empty fixture: it carries the parameter type and ties the `TEST_P` body to the table of cases
// instantiated further down.
class PlanRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PlanRefusal, NamesTheKeyAndTheValue) {
  const Refusal& r = GetParam();
  try {
    parse_plan(r.plan);
    // `FAIL` returns from the test body, so it is reached just when `parse_plan` comes back
    // normally. An exception of another type is not caught here and GoogleTest reports it as a
    // failure.
    FAIL() << "accepted: " << r.plan;
  } catch (const UserError& e) {
    // The pieces are searched for independently, so the wording around them and their order in the
    // message may change without breaking a case.
    for (const auto& piece : r.expected)
      EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << e.what() << " lacks " << piece;
  }
}

// The tail that completes a plan, so that a refusal comes from the body under test and not from a
// missing strategy or seed. Being `constexpr`, it is ready before the strings below are built
// during dynamic initialization.
constexpr const char* kEnd = R"("simuler": ["cascade"], "graines": [1])";

// `body` is a run of JSON members without outer braces or trailing comma. A body that gives
// `simuler` or `graines` itself would repeat a key, which is a refusal of its own; such plans are
// written out in full instead.
std::string with(const std::string& body) { return "{" + body + ", " + kEnd + "}"; }

// The key lacks the final s of `requetes`: an unknown command is refused rather than ignored, so a
// typo cannot silently drop an option from a sweep.
const std::string k_unknown_key = with(R"("structure": {"niveaux": [4]}, "requete": {"moyenne": [3]})");
const std::string k_unknown_option = with(R"("structure": {"niveaux": [4], "profondeur": [3]})");
const std::string k_empty = with(R"("structure": {"niveaux": []})");
// 4 is in the range 2 to 9 and 12 is not: one bad value refuses the whole plan, even when it comes
// after a good one.
const std::string k_levels = with(R"("structure": {"niveaux": [4, 12]})");
// A fraction given to an integer option must be refused, not cut down to 4.
const std::string k_float = with(R"("structure": {"niveaux": [4.5]})");
const std::string k_repliq = with(R"("structure": {"niveaux": [4], "repliq": ["0,a"]})");
const std::string k_rate = with(R"("structure": {"niveaux": [4]}, "parametres": {"taux": [0]})");
const std::string k_protocol =
    with(R"("structure": {"niveaux": [4]}, "parametres": {"coherence": ["paxos"]})");
// A flag takes the JSON booleans; a text such as "oui" is refused and the message gives the two
// accepted words.
const std::string k_flag = with(R"("structure": {"niveaux": [4]}, "parametres": {"latence": ["oui"]})");
// A repeated value would only run the same combination again, so it is refused instead of being
// merged.
const std::string k_twice = with(R"("structure": {"niveaux": [4, 4]})");
const std::string k_items = with(R"("structure": {"niveaux": [4], "nb-repliq": ["5=1,1"]})");
// 0.5 is accepted and 11 lies past the bound of 10, so the message has to name the second value of
// the list.
const std::string k_exponent =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"zipf-donnees": [0.5, 11]})");
const std::string k_exponent_text =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"zipf-clients": ["fort"]})");
const std::string k_arrivals =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"arrivees": ["weibull"]})");
const std::string k_trace = with(R"("structure": {"niveaux": [4]}, "requetes": {"importer": ["t.csv"]})");
// The runner's own limits, with the option's own message.
const std::string k_mean = with(R"("structure": {"niveaux": [4]}, "requetes": {"moyenne": [5, 6000]})");
const std::string k_seuil = with(R"("structure": {"niveaux": [4]}, "parametres": {"seuil": [40000]})");
const std::string k_size = with(R"("structure": {"niveaux": [4], "taille": [0]})");
const std::string k_width = with(R"("structure": {"niveaux": [4], "largeur": [40000]})");
const std::string k_writes = with(R"("structure": {"niveaux": [4]}, "parametres": {"nb-ecr": [-1]})");
// Limits one value sets for another: the levels of the tree.
const std::string k_replica_level = with(R"("structure": {"niveaux": [4, 6], "repliq": ["0,1", "0,5"]})");
// The list gives one node count per level below the root: three levels take at most three numbers,
// and here there are four.
const std::string k_node_counts = with(R"("structure": {"niveaux": [3], "noeuds": ["3,5,9,17"]})");
// Replica counts start at level 0, unlike node counts. With `niveaux` 3 the levels are 0 to 3, so
// four counts fit and the fifth would be for level 4.
const std::string k_item_levels = with(R"("structure": {"niveaux": [3], "nb-repliq": {"2": ["1,1,1,1,1"]}})");
// Node counts each level below must exceed (the defaults of deeper levels
// included), and replica counts within the nodes of their level.
const std::string k_node_order = with(R"("structure": {"niveaux": [4], "noeuds": ["3,5,9", "3,5,20"]})");
// The node counts 3,5,9 belong to levels 1, 2 and 3, while the first replica count is for level 0.
// So in "1,3" the 3 just fits the 3 nodes of level 1, and in "1,4" the 4 is one too many.
const std::string k_item_nodes =
    with(R"("structure": {"niveaux": [4], "noeuds": ["3,5,9"], "nb-repliq": {"2": ["1,3", "1,4"]}})");
// A key given twice, at the top or inside a command.
const std::string k_key_twice =
    with(R"("structure": {"niveaux": [4]}, "parametres": {"seuil": [3], "seuil": [5]})");
// The second `structure` would be valid alone. The repetition itself must be noticed, because a
// JSON object read in the usual way would quietly keep one of the two.
const std::string k_command_twice = with(R"("structure": {"niveaux": [4]}, "structure": {"niveaux": [5]})");
// Of the four pairs of `seuil` and `seuil-cousins`, (3,2), (8,2) and (8,5) are fine and (3,5) is
// not. A limit between two options is checked over their combinations, and a single bad one
// refuses the plan.
constexpr const char* kCousinsAbove =
    R"({"structure": {"niveaux": [4]}, "parametres": {"seuil": [3, 8]},
        "simuler": [{"commun": {"seuil-cousins": [2, 5]}}], "graines": [1]})";
// `seuil-cousins` is a real option of `simuler`, but it goes with `commun`; the message must send
// the user there.
constexpr const char* kCousinsElsewhere =
    R"({"structure": {"niveaux": [4]}, "simuler": [{"cascade": {"seuil-cousins": [2]}}], "graines": [1]})";
// Both placements are said in `sauver`, so the option that this type of campaign does not take is
// what remains to refuse.
constexpr const char* kCampaignCousins =
    R"({"structure": {"niveaux": [4]}, "campagne": {"type": "placements", "seuil-cousins": [1]},
        "sauver": {"placement1": "initial", "placement2": "initial"}, "graines": [1]})";
// A campaign outside its family: the default one, or one of the plan's.
constexpr const char* kOutsideFamily =
    R"({"structure": {"niveaux": [4]}, "campagne": "changement", "graines": [1]})";
// The campaign fits the first family and not the second. As `famille` varies from run to run, the
// campaign has to suit every value listed.
constexpr const char* kOneFamilyOutside =
    R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["placements", "changement"]},
        "campagne": "placements", "sauver": {"placement1": "initial", "placement2": "initial"}, "graines": [1]})";
// The family matches the campaign here, which leaves `nb-ecr` as the reason for the refusal.
constexpr const char* kChangeWrites =
    R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["changement"]},
        "campagne": {"type": "changement", "nb-ecr": [2]}, "graines": [1]})";
// A fixed placement used without saying what it holds, or said wrongly.
constexpr const char* kPlacementUnsaid =
    R"({"structure": {"niveaux": [4]}, "simuler": ["cascade", "placement1"], "graines": [1]})";
// The campaign uses both fixed placements, and `placement2` is left unsaid. No `famille` is given
// either, yet the expected message is the one about the placement, so that check has to be
// reported ahead of the family's.
constexpr const char* kCampaignUnsaid =
    R"({"structure": {"niveaux": [4]}, "campagne": "placements", "sauver": {"placement1": "initial"},
        "graines": [1]})";
// `ancetre` is an accepted source, but it leaves a placement to save only if the same plan runs
// it.
constexpr const char* kSourceNotRun =
    R"({"structure": {"niveaux": [4]}, "simuler": ["placement1"], "sauver": {"placement1": "ancetre"},
        "graines": [1]})";
// Here the source is run, yet `brute` is not among the accepted sources that the message lists.
constexpr const char* kSourceStatic =
    R"({"structure": {"niveaux": [4]}, "simuler": ["brute", "placement1"], "sauver": {"placement1": "brute"},
        "graines": [1]})";
// The reverse of an unsaid placement: `placement2` is described, but neither `simuler` nor a
// campaign uses it.
constexpr const char* kSaidUnused =
    R"({"structure": {"niveaux": [4]}, "simuler": ["cascade"], "sauver": {"placement2": "cascade"},
        "graines": [1]})";

// The first expected piece also names the test, so put the most telling one first. The index is
// part of the name too: a case inserted in the middle renames those after it, while one added at
// the end leaves them alone.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanRefusal,
    ::testing::Values(
        Refusal{"{not json", {"JSON invalide"}}, Refusal{"[1, 2]", {"objet JSON"}},
        Refusal{k_unknown_key.c_str(), {"clé inconnue", "requete"}},
        Refusal{k_unknown_option.c_str(), {"structure", "profondeur"}},
        Refusal{k_empty.c_str(), {"structure.niveaux", "liste vide"}},
        Refusal{k_levels.c_str(), {"structure.niveaux", "12", "2 à 9"}},
        Refusal{k_float.c_str(), {"structure.niveaux", "4.5"}},
        Refusal{k_repliq.c_str(), {"structure.repliq", "0,a"}},
        Refusal{k_rate.c_str(), {"parametres.taux", "0", "1 à 100"}},
        Refusal{k_protocol.c_str(), {"parametres.coherence", "paxos", "rowa, vote"}},
        Refusal{k_flag.c_str(), {"parametres.latence", "oui", "true ou false"}},
        Refusal{k_twice.c_str(), {"structure.niveaux", "4", "deux fois"}},
        Refusal{k_items.c_str(), {"structure.nb-repliq", "5=1,1"}},
        Refusal{k_exponent.c_str(), {"requetes.zipf-donnees", "11", "un nombre de 0 à 10"}},
        Refusal{k_exponent_text.c_str(), {"requetes.zipf-clients", "fort"}},
        Refusal{k_arrivals.c_str(), {"requetes.arrivees", "weibull", "uniforme, poisson"}},
        Refusal{k_trace.c_str(), {"requetes", "importer"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "simuler": ["cascade", "aleatoire"], "graines": [1]})",
                {"simuler", "aleatoire"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "simuler": [], "graines": [1]})",
                {"simuler", "liste vide"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "simuler": ["cascade"], "graines": []})",
                {"graines", "liste vide"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "simuler": ["cascade"], "graines": [-3]})",
                {"graines", "-3"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "simuler": ["cascade"]})", {"graines", "obligatoire"}},
        Refusal{R"({"requetes": {"moyenne": [4]}, "simuler": ["cascade"], "graines": [1]})",
                {"structure.niveaux", "obligatoire"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "graines": [1]})", {"simuler", "campagne"}},
        Refusal{R"({"structure": {"niveaux": [4]}, "campagne": {"type": "hasard"}, "graines": [1]})",
                {"campagne", "hasard"}},
        Refusal{
            R"({"structure": {"niveaux": [4]}, "campagne": {"type": "strategies", "max": [-1]}, "graines": [1]})",
            {"campagne.max", "-1"}},
        Refusal{k_mean.c_str(),
                {"requetes.moyenne", "6000",
                 "Le nombre moyen de requêtes par client doit être compris entre 0 et 5000"}},
        Refusal{k_seuil.c_str(),
                {"parametres.seuil", "40000", "Le seuil doit être compris entre 0 et 32767"}},
        Refusal{k_size.c_str(),
                {"structure.taille", "0", "La taille des données doit être un nombre de Mo supérieur à 0"}},
        Refusal{k_width.c_str(),
                {"structure.largeur", "40000",
                 "La largeur de la fenêtre doit être comprise entre 1 et 32811 pixels"}},
        Refusal{k_writes.c_str(),
                {"parametres.nb-ecr", "-1",
                 "Le nombre de lectures à changer en écriture doit être compris entre 0 et 32767"}},
        Refusal{k_replica_level.c_str(),
                {"structure.repliq", "0,5", "niveaux 4",
                 "--repliq : le niveau 5 ne peut pas recevoir de répliques (niveaux 0 à 3)"}},
        Refusal{k_node_counts.c_str(),
                {"structure.noeuds", "3,5,9,17", "--noeuds : 4 nombres pour 3 niveaux"}},
        Refusal{
            k_item_levels.c_str(),
            {"structure.nb-repliq.2", "1,1,1,1,1", "--nb-repliq : le niveau 4 n'existe pas (niveaux 0 à 3)"}},
        Refusal{k_node_order.c_str(),
                {"structure.noeuds", "3,5,20", "le nombre des noeuds doit etre superieur ou egal à 21"}},
        Refusal{k_item_nodes.c_str(),
                {"structure.nb-repliq.2", "1,4",
                 "Nb.repliq. D2 du niveau 1 doit être compris entre 0 et le nombre "
                 "de noeuds du niveau (3)"}},
        Refusal{k_key_twice.c_str(), {"parametres.seuil", "deux fois"}},
        Refusal{k_command_twice.c_str(), {"« structure »", "deux fois"}},
        Refusal{kCousinsAbove,
                {"simuler.commun.seuil-cousins", "5", "seuil 3",
                 "Le seuil des cousins (5) ne doit pas dépasser le seuil des clients potentiels (3)"}},
        Refusal{kCousinsElsewhere, {"simuler.cascade", "seuil-cousins", "commun"}},
        Refusal{kCampaignCousins, {"campagne.placements", "seuil-cousins", "strategies, changement"}},
        Refusal{kChangeWrites, {"campagne.changement", "nb-ecr", "strategies, placements"}},
        Refusal{kPlacementUnsaid, {"placement1", "simuler placement1", "sauver"}},
        Refusal{kCampaignUnsaid, {"placement2", "campagne placements", "sauver"}},
        Refusal{kSourceNotRun, {"sauver.placement1", "ancetre", "pas dans simuler"}},
        Refusal{kSourceStatic, {"sauver.placement1", "brute", "initial, cascade, client, commun, ancetre"}},
        Refusal{kSaidUnused, {"sauver.placement2", "n'utilisent"}},
        Refusal{kOutsideFamily, {"campagne", "famille de simulation « changement »", "« strategies »"}},
        Refusal{kOneFamilyOutside, {"campagne", "« placements »", "« changement »"}}),
    refusal_name);

// The JSON library's own English never reaches the user: what cannot be read
// is told in French with its line and column.
TEST(PlanText, AJsonErrorIsToldInFrenchWithItsPlace) {
  struct Case {
    const char* name;
    std::string text;
    const char* place;
  };
  const Case cases[] = {
      {"missing comma", "{\"structure\": {\"niveaux\": [4]}\n \"graines\": [1]}", "ligne 2, colonne"},
      {"trailing comma", "{\"graines\": [1,]}", "ligne 1, colonne 16"},
      {"bad text", "{\"graines\": [1], \"simuler\": [\"casc\xff\"]}", "ligne 1"},
      {"cut short", "{\"graines\": [1", "ligne 1"},
      {"empty", "", "ligne 1, colonne 1"},
  };
  for (const Case& c : cases) {
    try {
      parse_plan(c.text);
      // `ADD_FAILURE` records the failure and goes on, where `FAIL` would leave the remaining
      // cases untried.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const UserError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("Plan : JSON invalide à la"), std::string::npos) << c.name << ": " << m;
      EXPECT_NE(m.find(c.place), std::string::npos) << c.name << ": " << m;
      for (const char* english : {"json.exception", "parse error", "syntax error", "unexpected", "expected"})
        EXPECT_EQ(m.find(english), std::string::npos) << c.name << ": " << m;
    }
  }
}

// 10^8 runs from a plan of a few hundred bytes: refused with the number,
// from the lengths of the lists, before a single run is built.
TEST(PlanSize, APlanBeyondTheLimitIsRefusedWithItsCountBeforeExpansion) {
  std::string hundred;
  // Builds "0,1,...,99": a hundred distinct values, since a repeated one would be refused first,
  // and within the bounds of the options that receive them.
  for (int i = 0; i < 100; ++i) hundred += (i ? "," : "") + std::to_string(i);
  // Four lists of 100 values, `moyenne`, `seuil`, `nb-ecr` and `graines`, make 100^4 = 10^8 runs.
  // The other lists have one value and do not change the product.
  const std::string huge = R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [)" + hundred +
                           R"(]}, "parametres": {"seuil": [)" + hundred + R"(], "nb-ecr": [)" + hundred +
                           R"(]}, "simuler": ["cascade"], "graines": [)" + hundred + "]}";
  try {
    parse_plan(huge);
    FAIL() << "a plan of 10^8 runs was accepted";
  } catch (const UserError& e) {
    EXPECT_NE(std::string(e.what()).find("100000000 exécutions"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("au plus " + std::to_string(kMaxRuns)), std::string::npos)
        << e.what();
  }
  // At the limit a plan is accepted, and its runs are built one at a time.
  const std::string at_limit = R"({"structure": {"niveaux": [4]}, "requetes": {"moyenne": [)" + hundred +
                               R"(]}, "parametres": {"seuil": [)" + hundred + R"(]}, "simuler": ["cascade"],
      "graines": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})";
  const Plan plan = parse_plan(at_limit);
  // 100 × 100 × 10 = 100000 runs, so this also pins `kMaxRuns`: if the limit changes, the lists
  // above must change with it. The check is fatal because the ranks used below depend on it.
  ASSERT_EQ(run_count(plan), kMaxRuns);
  // Ranks start at 0, so the last run is `kMaxRuns - 1` and takes the last value of every list.
  const RunSpec last = run_at(plan, kMaxRuns - 1);
  EXPECT_EQ(last.values, (Combination{"4", "99", "99"}));
  EXPECT_EQ(last.graine, 10u);
  // The rank is read like a number in mixed bases, seeds first: 12345 % 10 = 5, then 1234 % 100 =
  // 34, then 12. Rank 5 among the seeds 1 to 10 is seed 6.
  const RunSpec middle = run_at(plan, 12345);  // seed rank 5, seuil rank 34, moyenne rank 12
  EXPECT_EQ(middle.values, (Combination{"4", "12", "34"}));
  EXPECT_EQ(middle.graine, 6u);
}

TEST(PlanExpansion, EachRunBuiltAloneIsTheRunOfTheWholeList) {
  // 2 × 2 × 3 combinations times 2 seeds give 24 runs. The two strategies do not multiply the
  // count: they are steps of the same run.
  const Plan plan = parse_plan(R"({"structure": {"niveaux": [4, 5], "bande-variable": [true, false]},
      "parametres": {"seuil": [3, 5, 7]}, "simuler": ["cascade", "brute"], "graines": [1, 2]})");
  const auto runs = expand_runs(plan);
  // Fatal on purpose: the loop uses the same rank in `runs` and in `run_at`, so both must agree on
  // the count first.
  ASSERT_EQ(runs.size(), run_count(plan));
  for (std::uint64_t k = 0; k < runs.size(); ++k) {
    const RunSpec alone = run_at(plan, k);
    EXPECT_EQ(alone.id, runs[k].id) << "run " << k;
    EXPECT_EQ(alone.steps, runs[k].steps) << "run " << k;
  }
}

// The same runs written in another order are the same runs: ids follow what
// a run does (options, values, strategies, campaign, placements, seed).
TEST(PlanExpansion, RunIdsIgnoreTheOrderOfKeysAndOfStrategies) {
  const Plan a = parse_plan(R"({"structure": {"niveaux": [4], "repliq": ["0,1"]},
      "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]},
      "simuler": ["cascade", "brute", "placement1"], "sauver": {"placement1": "cascade"}, "graines": [1, 2]})");
  // The same plan as `a` with its commands, options, varying values, strategies and seeds in
  // reverse order.
  const Plan b = parse_plan(R"({"graines": [2, 1], "sauver": {"placement1": "cascade"},
      "simuler": ["placement1", "brute", "cascade"],
      "parametres": {"coherence": ["vote", "rowa"], "seuil": [5, 3]},
      "structure": {"repliq": ["0,1"], "niveaux": [4]}})");
  std::map<std::string, std::string> by_id;
  for (const RunSpec& r : expand_runs(a)) by_id[r.id] = run_description(a, r);
  // Two thresholds, two protocols and two seeds give 8 runs. The map merges equal ids, so a size
  // of 8 also shows that no two runs share one.
  ASSERT_EQ(by_id.size(), 8u);
  for (const RunSpec& r : expand_runs(b)) {
    // This must come before `by_id[r.id]` below, which would insert an empty description for an
    // unknown id.
    ASSERT_TRUE(by_id.count(r.id)) << run_description(b, r) << " has an id plan a does not know";
    // The same values behind the same id (b names them in its own order).
    const std::string seuil = "seuil " + r.values[1];
    // In the order `b` is written its options are `coherence`, `seuil`, `repliq`, `niveaux`, which
    // is why `values[1]` above is the threshold.
    EXPECT_NE(by_id[r.id].find(seuil), std::string::npos) << by_id[r.id] << " vs " << run_description(b, r);
  }
  // Its single run has the values and seed of one run of `a`; just the strategies and the saved
  // placement differ.
  const Plan other = parse_plan(R"({"structure": {"niveaux": [4], "repliq": ["0,1"]},
      "parametres": {"seuil": [3], "coherence": ["rowa"]}, "simuler": ["cascade", "brute"], "graines": [1]})");
  EXPECT_FALSE(by_id.count(expand_runs(other)[0].id)) << "a run without placement1 is another run";
}

// The plan's nb-repliq takes one list per item, as the runner takes the
// option once per item: the items go together, the values of one item are
// tried in turn. The two ways of writing it are the same plan.
TEST(PlanExpansion, ItemCountsTakeOneListPerItem) {
  // Under an item, a text or an inner array is one value holding several counts, so item 2 has two
  // values. A flat array of numbers is a single value: [0, 1, 1] reads as "0,1,1" and not as three
  // values to try.
  const Plan by_item = parse_plan(R"({"structure": {"niveaux": [4],
      "nb-repliq": {"2": ["1,1,2", [1, 2, 2]], "3": [0, 1, 1]}}, "simuler": ["cascade"], "graines": [1]})");
  // The entries are grouped by the number before the equals sign, even when an entry of another
  // item stands between them. Item 2 gets two values and item 3 one, hence two runs and not three.
  const Plan runner_words = parse_plan(R"({"structure": {"niveaux": [4],
      "nb-repliq": ["2=1,1,2", "3=0,1,1", "2=1,2,2"]}, "simuler": ["cascade"], "graines": [1]})");
  for (const Plan* plan : {&by_item, &runner_words}) {
    const auto runs = expand_runs(*plan);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].steps[0], (std::vector<std::string>{"structure", "--niveaux", "4", "--nb-repliq",
                                                          "2=1,2,2", "--nb-repliq", "3=0,1,1"}));
    std::vector<std::string> labels;
    for (const auto& o : plan->options) labels.push_back(o.label());
    // Each item becomes an option of its own, told apart by the suffix of its label, though both
    // are passed to the runner as `--nb-repliq`.
    EXPECT_EQ(labels, (std::vector<std::string>{"niveaux", "nb-repliq.2", "nb-repliq.3"}));
  }
  // Without this, rewriting a plan in the other form would give its runs new ids.
  EXPECT_EQ(expand_runs(by_item)[0].id, expand_runs(runner_words)[0].id);
}

// Each strategy starts from the run's initial state; a fixed placement holds
// the initial placement or the one its strategy leaves, saved right after it
// runs, whatever the order of simuler; simuler entries take their options.
TEST(PlanExpansion, StrategiesStartFromTheInitialStateAndFixedPlacementsFromTheirSource) {
  const Plan plan = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["placements"]},
      "simuler": ["placement1", {"commun": {"seuil-cousins": [2]}}, "ancetre"],
      "campagne": "placements", "sauver": {"placement1": "ancetre", "placement2": "initial"}, "graines": [1]})");
  // `placement2` holds the initial placement, so it is saved before any strategy runs.
  // `placement1` comes first in `simuler` but needs what `ancetre` leaves, so it is moved after
  // it. Each reload of struct/1 undoes the previous strategy, and the campaign gets one too.
  const std::vector<std::vector<std::string>> steps = {{"structure", "--niveaux", "4"},
                                                       {"requetes"},
                                                       {"parametres", "--famille", "placements"},
                                                       {"sauver", "structure", "--dossier", "1"},
                                                       {"sauver", "requetes"},
                                                       {"sauver", "placement2"},
                                                       {"simuler", "commun", "--seuil-cousins", "2"},
                                                       {"charger", "structure", "--dossier", "struct/1"},
                                                       {"simuler", "ancetre"},
                                                       {"sauver", "placement1"},
                                                       {"charger", "structure", "--dossier", "struct/1"},
                                                       {"simuler", "placement1"},
                                                       {"charger", "structure", "--dossier", "struct/1"},
                                                       {"campagne", "placements", "--dossier", "1"}};
  EXPECT_EQ(expand_runs(plan)[0].steps, steps);
  // One strategy alone needs no kept state.
  const Plan one = parse_plan(R"({"structure": {"niveaux": [4]}, "simuler": ["brute"], "graines": [1]})");
  // The four steps are `structure`, `requetes`, `parametres` and `simuler`: with nothing to run
  // afterwards, saving and reloading the state would be wasted work.
  EXPECT_EQ(expand_runs(one)[0].steps.size(), 4u);
}

TEST(PlanExpansion, EveryCombinationTimesEverySeedInPlanOrder) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [4, 5], "repliq": ["0,1,2"], "bande-variable": [true]},
      "requetes": {"moyenne": [12]}, "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]},
      "simuler": ["cascade", "ancetre"], "graines": [11, 12, 13]})");
  auto runs = expand_runs(plan);
  // Two levels, two thresholds, two protocols and three seeds: 24 runs. Options with a single
  // value do not add to the product.
  ASSERT_EQ(runs.size(), 2u * 2 * 2 * 3);
  // `varying_options` gives positions in `plan.options`, not names. `repliq`, `bande-variable` and
  // `moyenne` have one value here and are left out.
  std::vector<std::size_t> varying = varying_options(plan);
  std::vector<std::string> names;
  for (auto i : varying) names.push_back(plan.options[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"niveaux", "seuil", "coherence"}));
  // Seeds vary fastest, the first option slowest.
  EXPECT_EQ(runs[0].graine, 11u);
  // With three seeds per combination, runs 0 to 2 share their values. Run 3 moves to the next
  // value of the last option, `coherence`, at index 5, and run 12 = 2 × 2 × 3 is the first with
  // five levels.
  EXPECT_EQ(runs[1].graine, 12u);
  EXPECT_EQ(runs[3].values[5], "vote");
  EXPECT_EQ(runs[12].values[0], "5");
  // The initial state is kept, and each strategy after the first starts from it.
  const std::vector<std::vector<std::string>> steps = {
      {"structure", "--niveaux", "4", "--repliq", "0,1,2", "--bande-variable"},
      {"requetes", "--moyenne", "12"},
      {"parametres", "--seuil", "3", "--coherence", "rowa"},
      {"sauver", "structure", "--dossier", "1"},
      {"sauver", "requetes"},
      {"simuler", "cascade"},
      {"charger", "structure", "--dossier", "struct/1"},
      {"simuler", "ancetre"}};
  EXPECT_EQ(runs[0].steps, steps);
  std::set<std::string> ids;
  for (const auto& r : runs) ids.insert(r.id);
  EXPECT_EQ(ids.size(), runs.size());
}

TEST(PlanExpansion, RunIdsDependOnlyOnTheCombinationAndTheSeed) {
  auto a = expand_runs(parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"seuil": [3]},
      "simuler": ["cascade"], "graines": [7]})"));
  // Its four runs include that of `a` in last place, so an id made from the rank or from the size
  // of the plan would fail here.
  auto b = expand_runs(parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"seuil": [5, 3]},
      "simuler": ["cascade"], "graines": [9, 7]})"));
  ASSERT_EQ(a.size(), 1u);
  auto same = std::find_if(b.begin(), b.end(), [&](const RunSpec& r) { return r.id == a[0].id; });
  // Fatal, because `same` is dereferenced just after.
  ASSERT_NE(same, b.end()) << "the same combination and seed in a larger plan keeps its id";
  EXPECT_EQ(same->graine, 7u);
  EXPECT_EQ(same->steps, a[0].steps);
}

TEST(PlanExpansion, FlagsFalseAreLeftOutAndListsAcceptSeveralForms) {
  // `niveaux` is a bare value instead of a list, and the three entries of `repliq` are an array, a
  // text and a number. Three values times two flag states make 6 runs, with a campaign and no
  // `simuler`.
  Plan plan = parse_plan(
      R"({"structure": {"niveaux": 4, "repliq": [[0, 1], "0,2", 0], "bande-variable": [true, false]},
      "campagne": {"strategies": {"max": 10, "seuil-cousins": [2]}}, "graines": [1]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(plan.options[1].values, (std::vector<std::string>{"0,1", "0,2", "0"}));
  // Run 1 has the first `repliq` and the flag at false: the option is absent from the command, not
  // passed with a value.
  EXPECT_EQ(runs[1].steps[0], (std::vector<std::string>{"structure", "--niveaux", "4", "--repliq", "0,1"}));
  EXPECT_EQ(runs[0].steps.back(), (std::vector<std::string>{"campagne", "strategies", "--dossier", "1",
                                                            "--max", "10", "--seuil-cousins", "2"}));
  // The other way to name the campaign: a `type` member beside the options, where the plan above
  // uses the type as the key.
  Plan typed = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"famille": ["placements"]},
      "campagne": {"type": "placements"},
      "sauver": {"placement1": "initial", "placement2": "initial"}, "graines": [1]})");
  EXPECT_EQ(typed.campagne, "placements");
}

TEST(PlanExpansion, GeneratorChoicesBecomeRequetesOptions) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [5]},
      "requetes": {"moyenne": [20], "zipf-donnees": [0, 0.8, "1,5"], "ecritures": [10, 50], "arrivees": ["poisson"],
                   "clients-chauds": [4], "part-chaude": [60], "localite": [30]},
      "simuler": ["cascade"], "graines": [1]})");
  auto runs = expand_runs(plan);
  // Three exponents times two values of `ecritures`; the other options have one value each.
  ASSERT_EQ(runs.size(), 6u);
  // Exponents in their shortest decimal form, a comma read as a point.
  EXPECT_EQ(plan.options[2].values, (std::vector<std::string>{"0", "0.8", "1.5"}));
  // Rank 5 = 2 × 2 + 1: third exponent and second value of `ecritures`. The exponent is passed as
  // 1.5, although the plan has "1,5".
  EXPECT_EQ(runs[5].steps[1],
            (std::vector<std::string>{"requetes", "--moyenne", "20", "--zipf-donnees", "1.5", "--ecritures",
                                      "50", "--arrivees", "poisson", "--clients-chauds", "4", "--part-chaude",
                                      "60", "--localite", "30"}));
}

// Writes per item and scenario vary under parametres (the stored Nb_ecr) and
// under the campaign (its own --nb-ecr): two commands, so the columns say which.
TEST(PlanExpansion, WritesPerItemVaryUnderParametresAndTheCampaign) {
  const Plan stored = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"nb-ecr": [1, 2]},
      "campagne": {"type": "strategies"}, "graines": [1]})");
  const auto runs = expand_runs(stored);
  ASSERT_EQ(runs.size(), 2u);
  // Steps 0 and 1 are `structure` and `requetes`, present even when the plan gives `requetes` no
  // option, so `parametres` is step 2.
  EXPECT_EQ(runs[1].steps[2], (std::vector<std::string>{"parametres", "--nb-ecr", "2"}));
  // `find_option` gives a null result for an undeclared option. Skipping here keeps the checks
  // already made above and leaves out the part that needs the campaign's option.
  if (!find_option("campagne", "nb-ecr")) GTEST_SKIP() << "campagne --nb-ecr is not declared yet";
  const Plan both = parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"nb-ecr": [1, 2]},
      "campagne": {"type": "strategies", "nb-ecr": [3, 4]}, "graines": [1]})");
  const auto both_runs = expand_runs(both);
  ASSERT_EQ(both_runs.size(), 4u);
  // The campaign's options vary faster than those of `parametres`: run 1 keeps the stored value 1
  // and takes the campaign's second value, 4.
  EXPECT_EQ(both_runs[1].steps.back(),
            (std::vector<std::string>{"campagne", "strategies", "--dossier", "1", "--nb-ecr", "4"}));
}

}  // namespace
}  // namespace taviron::experiments
