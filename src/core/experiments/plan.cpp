#include "experiments/plan.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "store/errors.h"
#include "store/option_table.h"
#include "store/strategy_table.h"

namespace taviron::experiments {
namespace {

using Json = nlohmann::ordered_json;

enum class Kind { integer, integer_list, choice, flag, item_counts };

// What one option of a runner command accepts: its declaration.
struct OptionRule {
  std::string command;
  std::string name;
  Kind kind;
  long long min = 0;
  long long max = 0;
  std::vector<std::string> choices = {};
  int min_item = 1;
};

constexpr long long kNoMax = kUnbounded;

Kind kind_of(OptionType type) {
  switch (type) {
    case OptionType::Integer:
      return Kind::integer;
    case OptionType::IntegerList:
      return Kind::integer_list;
    case OptionType::Choice:
      return Kind::choice;
    case OptionType::Flag:
      return Kind::flag;
    case OptionType::ItemCounts:
      return Kind::item_counts;
    case OptionType::Text:
      break;
  }
  throw StoreError("Option sans règle de plan");
}

// The options a plan may give, read from the option table.
const std::vector<OptionRule>& rules() {
  static const std::vector<OptionRule> r = [] {
    std::vector<OptionRule> out;
    for (const OptionDecl& o : option_table()) {
      if (!o.in_plan) continue;
      OptionRule rule{
          std::string(o.command), std::string(o.name), kind_of(o.type), o.min, o.max, {}, o.min_item};
      for (const OptionWord& w : o.words) rule.choices.emplace_back(w.word);
      out.push_back(std::move(rule));
    }
    return out;
  }();
  return r;
}

std::vector<std::string> strategy_runner_words() {
  std::vector<std::string> words;
  for (const Strategy& s : strategies()) words.emplace_back(s.runner);
  return words;
}

std::vector<std::string> campaign_word_list() {
  std::vector<std::string> words;
  for (CampaignKind k : kCampaignKinds) words.emplace_back(campaign_word(k));
  return words;
}
const std::vector<std::string> kCommands = {"structure", "requetes", "parametres"};

std::string guillemets(const std::string& s) { return "« " + s + " »"; }

[[noreturn]] void refuse(const std::string& key, const std::string& what) {
  throw UserError("Plan : " + guillemets(key) + " : " + what);
}

std::string join(const std::vector<std::string>& v, const std::string& sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

std::string accepted(const OptionRule& rule) {
  switch (rule.kind) {
    case Kind::integer:
      return rule.max == kNoMax
                 ? "un nombre entier d'au moins " + std::to_string(rule.min)
                 : "un nombre entier de " + std::to_string(rule.min) + " à " + std::to_string(rule.max);
    case Kind::integer_list:
      return "une liste de nombres entiers de " + std::to_string(rule.min) + " à " +
             std::to_string(rule.max) + " séparés par des virgules";
    case Kind::choice:
      return join(rule.choices, ", ");
    case Kind::flag:
      return "true ou false";
    case Kind::item_counts: {
      std::vector<std::string> items;
      for (int k = rule.min_item; k <= 4; ++k) items.push_back(std::to_string(k));
      std::string last = items.back();
      items.pop_back();
      return "DONNEE=n0,n1,... avec DONNEE " + (items.empty() ? last : join(items, ", ") + " ou " + last);
    }
  }
  return "";
}

std::optional<long long> whole_number(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  return std::stoll(text);
}

std::optional<long long> whole_number(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_string()) return whole_number(v.get<std::string>());
  return std::nullopt;
}

std::optional<std::string> number_list(const std::string& text, long long lo, long long hi) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    auto n = whole_number(item);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    parts.push_back(std::to_string(*n));
  }
  if (parts.empty() || text.back() == ',') return std::nullopt;
  return join(parts, ",");
}

// The runner text of one value, or nothing when the option does not accept it.
std::optional<std::string> runner_text(const OptionRule& rule, const Json& v) {
  switch (rule.kind) {
    case Kind::integer: {
      auto n = whole_number(v);
      if (!n || *n < rule.min || *n > rule.max) return std::nullopt;
      return std::to_string(*n);
    }
    case Kind::integer_list: {
      if (v.is_array()) {
        std::vector<std::string> parts;
        for (const auto& e : v) {
          auto n = whole_number(e);
          if (!e.is_number_integer() || !n || *n < rule.min || *n > rule.max) return std::nullopt;
          parts.push_back(std::to_string(*n));
        }
        if (parts.empty()) return std::nullopt;
        return join(parts, ",");
      }
      if (v.is_number_integer()) return number_list(std::to_string(v.get<long long>()), rule.min, rule.max);
      if (v.is_string()) return number_list(v.get<std::string>(), rule.min, rule.max);
      return std::nullopt;
    }
    case Kind::choice: {
      if (!v.is_string()) return std::nullopt;
      auto s = v.get<std::string>();
      if (std::find(rule.choices.begin(), rule.choices.end(), s) == rule.choices.end()) return std::nullopt;
      return s;
    }
    case Kind::flag:
      if (!v.is_boolean()) return std::nullopt;
      return v.get<bool>() ? "true" : "false";
    case Kind::item_counts: {
      if (!v.is_string()) return std::nullopt;
      auto s = v.get<std::string>();
      auto eq = s.find('=');
      if (eq != 1 || s[0] < '0' + rule.min_item || s[0] > '4') return std::nullopt;
      auto counts = number_list(s.substr(2), rule.min, rule.max);
      if (!counts) return std::nullopt;
      return s.substr(0, 2) + *counts;
    }
  }
  return std::nullopt;
}

const OptionRule* find_rule(const std::string& command, const std::string& name) {
  for (const auto& r : rules())
    if (command == r.command && name == r.name) return &r;
  return nullptr;
}

PlanOption parse_option(const std::string& command, const std::string& name, const Json& values) {
  const std::string key = command + "." + name;
  const OptionRule* rule = find_rule(command, name);
  if (!rule) throw UserError("Plan : " + guillemets(command) + " n'a pas d'option " + guillemets(name));
  PlanOption option{command, name, {}, rule->kind == Kind::flag};
  const Json list = values.is_array() ? values : Json::array({values});
  if (list.empty()) refuse(key, "liste vide");
  for (const auto& v : list) {
    auto text = runner_text(*rule, v);
    if (!text)
      refuse(key, "la valeur " + v.dump() + " n'est pas acceptée (attendu : " + accepted(*rule) + ")");
    if (std::find(option.values.begin(), option.values.end(), *text) != option.values.end())
      refuse(key, "la valeur " + v.dump() + " est donnée deux fois");
    option.values.push_back(*text);
  }
  return option;
}

void parse_command(Plan& plan, const std::string& command, const Json& body) {
  if (!body.is_object()) refuse(command, "un objet {\"option\": [valeurs]} est attendu, pas " + body.dump());
  for (const auto& [name, values] : body.items()) plan.options.push_back(parse_option(command, name, values));
}

void parse_campaign(Plan& plan, const Json& body) {
  std::string kind;
  Json options = Json::object();
  if (body.is_string()) {
    kind = body.get<std::string>();
  } else if (body.is_object() && body.contains("type")) {
    if (!body["type"].is_string())
      refuse("campagne.type", "la valeur " + body["type"].dump() + " n'est pas acceptée");
    kind = body["type"].get<std::string>();
    for (const auto& [name, v] : body.items())
      if (name != "type") options[name] = v;
  } else if (body.is_object() && body.size() == 1) {
    kind = body.begin().key();
    options = body.begin().value();
    if (!options.is_object())
      refuse("campagne." + kind, "un objet d'options est attendu, pas " + options.dump());
  } else {
    refuse("campagne",
           "attendu : {\"type\": \"strategies|placements|changement\", options...}, pas " + body.dump());
  }
  if (!campaign_of(kind))
    refuse("campagne", "la campagne " + guillemets(kind) +
                           " n'existe pas (attendu : " + join(campaign_word_list(), ", ") + ")");
  plan.campagne = kind;
  for (const auto& [name, values] : options.items())
    plan.options.push_back(parse_option("campagne", name, values));
}

void parse_strategies(Plan& plan, const Json& body) {
  const Json list = body.is_array() ? body : Json::array({body});
  if (list.empty()) refuse("simuler", "liste vide");
  for (const auto& v : list) {
    std::string s = v.is_string() ? v.get<std::string>() : v.dump();
    if (!v.is_string() || !find_strategy(s))
      refuse("simuler", "la stratégie " + v.dump() +
                            " n'existe pas (attendu : " + join(strategy_runner_words(), ", ") + ")");
    if (std::find(plan.simuler.begin(), plan.simuler.end(), s) != plan.simuler.end())
      refuse("simuler", "la stratégie " + v.dump() + " est donnée deux fois");
    plan.simuler.push_back(s);
  }
}

void parse_seeds(Plan& plan, const Json& body) {
  const Json list = body.is_array() ? body : Json::array({body});
  if (list.empty()) refuse("graines", "liste vide");
  for (const auto& v : list) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
      refuse("graines",
             "la valeur " + v.dump() + " n'est pas acceptée (attendu : un nombre entier positif ou nul)");
    auto seed = v.get<std::uint64_t>();
    if (std::find(plan.graines.begin(), plan.graines.end(), seed) != plan.graines.end())
      refuse("graines", "la valeur " + v.dump() + " est donnée deux fois");
    plan.graines.push_back(seed);
  }
}

// FNV-1a, 64 bits: a stable digest of a combination's invocations.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace

Plan parse_plan(const std::string& json_text) {
  Json doc;
  try {
    doc = Json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    throw UserError(std::string("Plan : JSON invalide (") + e.what() + ")");
  }
  if (!doc.is_object()) throw UserError("Plan : un objet JSON est attendu");
  Plan plan;
  bool has_seeds = false;
  for (const auto& [key, body] : doc.items()) {
    if (std::find(kCommands.begin(), kCommands.end(), key) != kCommands.end())
      parse_command(plan, key, body);
    else if (key == "simuler")
      parse_strategies(plan, body);
    else if (key == "campagne")
      parse_campaign(plan, body);
    else if (key == "graines")
      parse_seeds(plan, body), has_seeds = true;
    else
      throw UserError("Plan : clé inconnue " + guillemets(key) +
                      " (attendu : structure, requetes, parametres, "
                      "simuler, campagne, graines)");
  }
  if (!has_seeds) throw UserError("Plan : la clé " + guillemets("graines") + " est obligatoire");
  if (!has_option(plan, "structure", "niveaux"))
    throw UserError("Plan : " + guillemets("structure.niveaux") + " est obligatoire");
  if (plan.simuler.empty() && !plan.campagne)
    throw UserError("Plan : il faut " + guillemets("simuler") + " ou " + guillemets("campagne"));
  return plan;
}

bool has_option(const Plan& plan, const std::string& command, const std::string& name) {
  return std::any_of(plan.options.begin(), plan.options.end(),
                     [&](const PlanOption& o) { return o.command == command && o.name == name; });
}

std::vector<std::size_t> varying_options(const Plan& plan) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < plan.options.size(); ++i)
    if (plan.options[i].values.size() > 1) out.push_back(i);
  return out;
}

namespace {

std::vector<std::string> command_words(const Plan& plan, const Combination& values,
                                       const std::string& command) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < plan.options.size(); ++i) {
    const PlanOption& o = plan.options[i];
    if (o.command != command) continue;
    if (o.flag) {
      if (values[i] == "true") words.push_back("--" + o.name);
    } else {
      words.push_back("--" + o.name);
      words.push_back(values[i]);
    }
  }
  return words;
}

std::vector<std::vector<std::string>> steps_of(const Plan& plan, const Combination& values) {
  std::vector<std::vector<std::string>> steps;
  for (const std::string& command : kCommands) {
    std::vector<std::string> step = {command};
    auto words = command_words(plan, values, command);
    step.insert(step.end(), words.begin(), words.end());
    steps.push_back(std::move(step));
  }
  for (const auto& s : plan.simuler) steps.push_back({"simuler", s});
  if (plan.campagne) {
    std::vector<std::string> step = {"campagne", *plan.campagne, "--dossier",
                                     std::to_string(kCampaignFolder)};
    auto words = command_words(plan, values, "campagne");
    step.insert(step.end(), words.begin(), words.end());
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

std::vector<RunSpec> expand_runs(const Plan& plan) {
  std::vector<Combination> combinations = {{}};
  for (const auto& o : plan.options) {
    std::vector<Combination> next;
    for (const auto& c : combinations)
      for (const auto& v : o.values) {
        Combination e = c;
        e.push_back(v);
        next.push_back(std::move(e));
      }
    combinations = std::move(next);
  }
  std::vector<RunSpec> runs;
  for (const auto& c : combinations) {
    auto steps = steps_of(plan, c);
    std::string canonical;
    for (const auto& step : steps) canonical += join(step, " ") + "\n";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest(canonical)));
    for (std::uint64_t seed : plan.graines)
      runs.push_back(RunSpec{std::string(hex, 12) + "-g" + std::to_string(seed), c, seed, steps});
  }
  return runs;
}

}  // namespace taviron::experiments
