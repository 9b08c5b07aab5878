// Sweep plans: what is refused before any run (with the key and the value in
// the message), and how a plan expands into runs with their invocations.
#include "experiments/plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>

#include "store/errors.h"

namespace taviron::experiments {
namespace {

struct Refusal {
  const char* plan;
  std::vector<std::string> expected;  // pieces the message must hold
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.plan << " refused with";
  for (const auto& piece : r.expected) *os << " « " << piece << " »";
}

// The case's name: its first expected piece, letters and digits only.
std::string refusal_name(const ::testing::TestParamInfo<Refusal>& info) {
  std::string name;
  for (char c : info.param.expected.empty() ? std::string("sans_message") : info.param.expected.front())
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name + "_" + std::to_string(info.index);
}

class PlanRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PlanRefusal, NamesTheKeyAndTheValue) {
  const Refusal& r = GetParam();
  try {
    parse_plan(r.plan);
    FAIL() << "accepted: " << r.plan;
  } catch (const UserError& e) {
    for (const auto& piece : r.expected)
      EXPECT_NE(std::string(e.what()).find(piece), std::string::npos) << e.what() << " lacks " << piece;
  }
}

constexpr const char* kEnd = R"("simuler": ["cascade"], "graines": [1])";

std::string with(const std::string& body) { return "{" + body + ", " + kEnd + "}"; }

const std::string k_unknown_key = with(R"("structure": {"niveaux": [4]}, "requete": {"moyenne": [3]})");
const std::string k_unknown_option = with(R"("structure": {"niveaux": [4], "profondeur": [3]})");
const std::string k_empty = with(R"("structure": {"niveaux": []})");
const std::string k_levels = with(R"("structure": {"niveaux": [4, 12]})");
const std::string k_float = with(R"("structure": {"niveaux": [4.5]})");
const std::string k_repliq = with(R"("structure": {"niveaux": [4], "repliq": ["0,a"]})");
const std::string k_rate = with(R"("structure": {"niveaux": [4]}, "parametres": {"taux": [0]})");
const std::string k_protocol =
    with(R"("structure": {"niveaux": [4]}, "parametres": {"coherence": ["paxos"]})");
const std::string k_flag = with(R"("structure": {"niveaux": [4]}, "parametres": {"latence": ["oui"]})");
const std::string k_twice = with(R"("structure": {"niveaux": [4, 4]})");
const std::string k_items = with(R"("structure": {"niveaux": [4], "nb-repliq": ["5=1,1"]})");
const std::string k_exponent =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"zipf-donnees": [0.5, 11]})");
const std::string k_exponent_text =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"zipf-clients": ["fort"]})");
const std::string k_arrivals =
    with(R"("structure": {"niveaux": [4]}, "requetes": {"arrivees": ["weibull"]})");
const std::string k_trace = with(R"("structure": {"niveaux": [4]}, "requetes": {"importer": ["t.csv"]})");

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
            {"campagne.max", "-1"}}),
    refusal_name);

TEST(PlanExpansion, EveryCombinationTimesEverySeedInPlanOrder) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [4, 5], "repliq": ["0,1,2"], "bande-variable": [true]},
      "requetes": {"moyenne": [12]}, "parametres": {"seuil": [3, 5], "coherence": ["rowa", "vote"]},
      "simuler": ["cascade", "ancetre"], "graines": [11, 12, 13]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 2u * 2 * 2 * 3);
  std::vector<std::size_t> varying = varying_options(plan);
  std::vector<std::string> names;
  for (auto i : varying) names.push_back(plan.options[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"niveaux", "seuil", "coherence"}));
  // Seeds vary fastest, the first option slowest.
  EXPECT_EQ(runs[0].graine, 11u);
  EXPECT_EQ(runs[1].graine, 12u);
  EXPECT_EQ(runs[3].values[5], "vote");
  EXPECT_EQ(runs[12].values[0], "5");
  const std::vector<std::vector<std::string>> steps = {
      {"structure", "--niveaux", "4", "--repliq", "0,1,2", "--bande-variable"},
      {"requetes", "--moyenne", "12"},
      {"parametres", "--seuil", "3", "--coherence", "rowa"},
      {"simuler", "cascade"},
      {"simuler", "ancetre"}};
  EXPECT_EQ(runs[0].steps, steps);
  std::set<std::string> ids;
  for (const auto& r : runs) ids.insert(r.id);
  EXPECT_EQ(ids.size(), runs.size());
}

TEST(PlanExpansion, RunIdsDependOnlyOnTheCombinationAndTheSeed) {
  auto a = expand_runs(parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"seuil": [3]},
      "simuler": ["cascade"], "graines": [7]})"));
  auto b = expand_runs(parse_plan(R"({"structure": {"niveaux": [4]}, "parametres": {"seuil": [5, 3]},
      "simuler": ["cascade"], "graines": [9, 7]})"));
  ASSERT_EQ(a.size(), 1u);
  auto same = std::find_if(b.begin(), b.end(), [&](const RunSpec& r) { return r.id == a[0].id; });
  ASSERT_NE(same, b.end()) << "the same combination and seed in a larger plan keeps its id";
  EXPECT_EQ(same->graine, 7u);
  EXPECT_EQ(same->steps, a[0].steps);
}

TEST(PlanExpansion, FlagsFalseAreLeftOutAndListsAcceptSeveralForms) {
  Plan plan = parse_plan(
      R"({"structure": {"niveaux": 4, "repliq": [[0, 1], "0,2", 0], "bande-variable": [true, false]},
      "campagne": {"strategies": {"max": 10, "seuil-cousins": [2]}}, "graines": [1]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(plan.options[1].values, (std::vector<std::string>{"0,1", "0,2", "0"}));
  EXPECT_EQ(runs[1].steps[0], (std::vector<std::string>{"structure", "--niveaux", "4", "--repliq", "0,1"}));
  EXPECT_EQ(runs[0].steps.back(), (std::vector<std::string>{"campagne", "strategies", "--dossier", "1",
                                                            "--max", "10", "--seuil-cousins", "2"}));
  Plan typed =
      parse_plan(R"({"structure": {"niveaux": [4]}, "campagne": {"type": "placements"}, "graines": [1]})");
  EXPECT_EQ(typed.campagne, "placements");
}

TEST(PlanExpansion, GeneratorChoicesBecomeRequetesOptions) {
  Plan plan = parse_plan(R"({"structure": {"niveaux": [5]},
      "requetes": {"moyenne": [20], "zipf-donnees": [0, 0.8, "1,5"], "ecritures": [10, 50], "arrivees": ["poisson"],
                   "clients-chauds": [4], "part-chaude": [60], "localite": [30]},
      "simuler": ["cascade"], "graines": [1]})");
  auto runs = expand_runs(plan);
  ASSERT_EQ(runs.size(), 6u);
  // Exponents in their shortest decimal form, a comma read as a point.
  EXPECT_EQ(plan.options[2].values, (std::vector<std::string>{"0", "0.8", "1.5"}));
  EXPECT_EQ(runs[5].steps[1],
            (std::vector<std::string>{"requetes", "--moyenne", "20", "--zipf-donnees", "1.5", "--ecritures",
                                      "50", "--arrivees", "poisson", "--clients-chauds", "4", "--part-chaude",
                                      "60", "--localite", "30"}));
}

}  // namespace
}  // namespace taviron::experiments
