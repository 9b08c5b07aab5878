// A sweep plan accepts an option's values exactly within the range the
// option table declares for the runner: each bound is accepted, one past it
// refused with the key in the message.
#include <gtest/gtest.h>

#include "experiments/plan.h"
#include "store/errors.h"
#include "store/option_table.h"

namespace taviron::experiments {
namespace {

// A plan of one tree (its number of levels is required) with the option's value.
std::string plan_with(const OptionDecl& o, std::int64_t value) {
  const std::string option = R"(")" + std::string(o.name) + R"(": [)" + std::to_string(value) + "]";
  std::string structure = R"("niveaux": [4])";
  if (o.command == "structure") structure = o.name == "niveaux" ? option : structure + ", " + option;
  std::string plan = R"({"structure": {)" + structure + "}";
  // An option of `simuler` goes with the first strategy it serves.
  std::string simuler = R"(["cascade"])";
  if (o.command == "campagne")
    plan += R"(, "campagne": {"type": "strategies", )" + option + "}";
  else if (o.command == "simuler")
    simuler = R"([{")" + std::string(o.only_with.empty() ? "cascade" : o.only_with.front()) + R"(": {)" +
              option + "}}]";
  else if (o.command != "structure")
    plan += R"(, ")" + std::string(o.command) + R"(": {)" + option + "}";
  return plan + R"(, "simuler": )" + simuler + R"(, "graines": [1]})";
}

TEST(DeclaredRanges, PlanAcceptsEachBoundAndRefusesOnePast) {
  int checked = 0;
  for (const OptionDecl& o : option_table()) {
    if (!o.in_plan || o.type != OptionType::Integer) continue;
    ++checked;
    const std::string key = std::string(o.command) + "." + std::string(o.name);
    EXPECT_NO_THROW(parse_plan(plan_with(o, o.min))) << key << " refuses its lower bound " << o.min;
    EXPECT_THROW(parse_plan(plan_with(o, o.min - 1)), UserError) << key << " accepts " << o.min - 1;
    if (o.max < kUnbounded) {
      EXPECT_NO_THROW(parse_plan(plan_with(o, o.max))) << key << " refuses its upper bound " << o.max;
      try {
        parse_plan(plan_with(o, o.max + 1));
        ADD_FAILURE() << key << " accepts " << o.max + 1 << ", which the runner refuses";
      } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_GT(checked, 0) << "no integer option is declared for plans";
}

}  // namespace
}  // namespace taviron::experiments
