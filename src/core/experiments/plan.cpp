/*
 * Turns a JSON plan of option values, strategies, a campaign and seeds into the list of runs it
 * stands for, each with its command lines and a stable identifier. parse_plan reads the keys in
 * whatever order they come, rewrites each value as the text the runner takes, and only then checks
 * the values that depend on each other. The plan it returns is what run_count, run_at and
 * expand_runs rely on: non-empty value lists, at least one seed and a bounded number of runs. A
 * combination holds one value per option, at the same index as in plan.options. Refusals are
 * UserError messages in French that name the key at fault.
 */
#include "experiments/plan.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "experiments/manifest.h"
#include "store/errors.h"
#include "store/option_table.h"
#include "store/strategy_table.h"
#include "store/value.h"
#include "strategies/commun_p.h"
#include "structure/distrib_p.h"

namespace taviron::experiments {
namespace {

using Json = nlohmann::ordered_json;

// The value forms a plan can hold; runner_text and accepted each have a case for every one, so a
// new form needs both, along with kind_of.
enum class Kind { integer, decimal, integer_list, choice, flag, item_counts };

// What one option of a runner command accepts: its declaration.
struct OptionRule {
  // Points into the option table, whose entries must outlive the rules; refuse_value reads the
  // option's own message through it.
  const OptionDecl* decl;
  std::string command;
  std::string name;
  Kind kind;
  // Both bounds are accepted values. For the list kinds they apply to each number of the list, not
  // to its length.
  long long min = 0;
  long long max = 0;
  // Filled for every option that declares words, but read only for the choice kind.
  std::vector<std::string> choices = {};
  // The lowest item number parse_item_counts takes; the highest is 4.
  int min_item = 1;
};

// For an integer option, a maximum equal to this makes the message read "d'au moins" instead of
// giving a range; the value is still compared with it.
constexpr long long kNoMax = kUnbounded;

Kind kind_of(OptionType type) {
  switch (type) {
    case OptionType::Integer:
      return Kind::integer;
    case OptionType::Decimal:
      return Kind::decimal;
    case OptionType::IntegerList:
      return Kind::integer_list;
    case OptionType::Choice:
      return Kind::choice;
    case OptionType::Flag:
      return Kind::flag;
    case OptionType::ItemCounts:
      return Kind::item_counts;
    // A free text has no rule to check it by, so a Text option marked for plans throws StoreError
    // the first time the rules are built.
    case OptionType::Text:
      break;
  }
  throw StoreError("Option sans règle de plan");
}

// The options a plan may give, read from the option table.
const std::vector<OptionRule>& rules() {
  // Built once, on first use, and never changed afterwards, so the pointers and references that
  // find_rule and rule_of hand out stay valid.
  static const std::vector<OptionRule> r = [] {
    std::vector<OptionRule> out;
    for (const OptionDecl& o : option_table()) {
      if (!o.in_plan) continue;
      OptionRule rule{
          &o, std::string(o.command), std::string(o.name), kind_of(o.type), o.min, o.max, {}, o.min_item};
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
// Serves twice: parse_plan sends these keys to parse_command, and steps_of emits one step for each
// in this order, even when the plan gives no option for it.
const std::vector<std::string> kCommands = {"structure", "requetes", "parametres"};
// Only the message for an unknown key reads this list; the keys really accepted are those of the
// chain in parse_plan, so the two must change together.
const std::vector<std::string> kTopKeys = {"structure", "requetes", "parametres", "simuler",
                                           "campagne",  "sauver",   "graines"};

std::string guillemets(const std::string& s) { return "« " + s + " »"; }

// Being noreturn, it lets callers use an optional or a pointer right after the check that led
// here.
[[noreturn]] void refuse(const std::string& key, const std::string& what) {
  throw UserError("Plan : " + guillemets(key) + " : " + what);
}

// The separator depends on whether anything was written yet, so empty texts at the start get none:
// "" and "a" joined by a comma give "a".
std::string join(const std::vector<std::string>& v, const std::string& sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

// A value as the plan wrote it, for messages (never throws: text that is not
// valid UTF-8 is shown with replacement marks).
std::string shown(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The words after "attendu :" in a refusal. They must describe what runner_text takes for the same
// kind.
std::string accepted(const OptionRule& rule) {
  switch (rule.kind) {
    case Kind::integer:
      return rule.max == kNoMax
                 ? "un nombre entier d'au moins " + std::to_string(rule.min)
                 : "un nombre entier de " + std::to_string(rule.min) + " à " + std::to_string(rule.max);
    case Kind::decimal:
      return "un nombre de " + std::to_string(rule.min) + " à " + std::to_string(rule.max);
    case Kind::integer_list:
      return "une liste de nombres entiers de " + std::to_string(rule.min) + " à " +
             std::to_string(rule.max) + " séparés par des virgules";
    case Kind::choice:
      return join(rule.choices, ", ");
    case Kind::flag:
      return "true ou false";
    case Kind::item_counts:
      return "une liste de nombres entiers de " + std::to_string(rule.min) + " à " +
             std::to_string(rule.max) + " par niveau, niveau 0 d'abord";
  }
  return "";
}

std::optional<long long> whole_number(const std::string& text) {
  // With at most 18 characters the number fits in a long long, so stoll below cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  // A sign with no digit after it is no number; without this test the loop would pass it on and
  // stoll would throw.
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  return std::stoll(text);
}

// A number written with a decimal point, even 3.0, is a float in JSON and is refused, while the
// text "3" is accepted.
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
    // Each number is written anew, so "+1,02" becomes "1,2" and two spellings of one list end up
    // as the same text.
    parts.push_back(std::to_string(*n));
  }
  // getline gives no last empty field after a final comma, so "1,2," would pass as "1,2" without
  // this test. The check for no parts comes first because back() needs a non-empty text. An empty
  // field in the middle is already refused by whole_number.
  if (parts.empty() || text.back() == ',') return std::nullopt;
  return join(parts, ",");
}

// A list of whole numbers within [lo, hi]: [0, 1], "0,1" or a lone 0.
std::optional<std::string> list_text(const Json& v, long long lo, long long hi) {
  if (v.is_array()) {
    std::vector<std::string> parts;
    for (const auto& e : v) {
      auto n = whole_number(e);
      // whole_number would also take the text "1"; inside a JSON list only real integers are
      // accepted.
      if (!e.is_number_integer() || !n || *n < lo || *n > hi) return std::nullopt;
      parts.push_back(std::to_string(*n));
    }
    if (parts.empty()) return std::nullopt;
    return join(parts, ",");
  }
  if (v.is_number_integer()) return number_list(std::to_string(v.get<long long>()), lo, hi);
  if (v.is_string()) return number_list(v.get<std::string>(), lo, hi);
  return std::nullopt;
}

// The runner text of one value, or nothing when the option does not accept it.
std::optional<std::string> runner_text(const OptionRule& rule, const Json& v) {
  switch (rule.kind) {
    case Kind::integer: {
      auto n = whole_number(v);
      if (!n || *n < rule.min || *n > rule.max) return std::nullopt;
      // Rewriting the number makes 3, "3" and "03" the same text, which read_values needs to spot
      // a value given twice.
      return std::to_string(*n);
    }
    case Kind::decimal: {
      std::optional<double> d;
      // A JSON number or a decimal text are both taken; any other type leaves d empty and is
      // refused with the out-of-range values.
      if (v.is_number()) d = v.get<double>();
      if (v.is_string()) d = parse_decimal(v.get<std::string>());
      if (!d || *d < static_cast<double>(rule.min) || *d > static_cast<double>(rule.max)) return std::nullopt;
      return format_float(*d);
    }
    case Kind::integer_list:
    case Kind::item_counts:
      return list_text(v, rule.min, rule.max);
    case Kind::choice: {
      if (!v.is_string()) return std::nullopt;
      auto s = v.get<std::string>();
      // The word must match a declared one exactly, capitals included.
      if (std::find(rule.choices.begin(), rule.choices.end(), s) == rule.choices.end()) return std::nullopt;
      return s;
    }
    case Kind::flag:
      // Only a JSON true or false counts, not the text "true". The result is the word that
      // command_words and canonical_text test for.
      if (!v.is_boolean()) return std::nullopt;
      return v.get<bool>() ? "true" : "false";
  }
  return std::nullopt;
}

// Returns null both for an unknown option and for one the table does not open to plans.
const OptionRule* find_rule(const std::string& command, const std::string& name) {
  for (const auto& r : rules())
    if (command == r.command && name == r.name) return &r;
  return nullptr;
}

// The refusal of one value: what the plan wrote, the option's own message
// (the runner's words), what it accepts.
[[noreturn]] void refuse_value(const std::string& key, const OptionRule& rule, const Json& v) {
  std::string own;
  // The option's own message gets a text value without its quotes, and any other value as JSON.
  if (!rule.decl->refusal.empty())
    own = " : " + refusal_text(*rule.decl, v.is_string() ? v.get<std::string>() : shown(v));
  refuse(key, "la valeur " + shown(v) + " n'est pas acceptée" + own + " (attendu : " + accepted(rule) + ")");
}

// The values of one option: a list, or a lone value.
void read_values(PlanOption& option, const std::string& key, const OptionRule& rule, const Json& values) {
  // The outer list is the list of values to try, even for an option that itself takes a list: [0,
  // 1] is two values, "0" and "1", while [[0, 1]] or "0,1" is the single value "0,1".
  const Json list = values.is_array() ? values : Json::array({values});
  if (list.empty()) refuse(key, "liste vide");
  std::set<std::string> seen;
  for (const auto& v : list) {
    auto text = runner_text(rule, v);
    if (!text) refuse_value(key, rule, v);
    // The test is on the rewritten text, so 3 and "3" clash. Kept twice, one value would give two
    // runs with the same identifier.
    if (!seen.insert(*text).second) refuse(key, "la valeur " + shown(v) + " est donnée deux fois");
    option.values.push_back(*text);
  }
}

const OptionRule& rule_of(const std::string& command, const std::string& name, const std::string& where) {
  const OptionRule* rule = find_rule(command, name);
  if (!rule) throw UserError("Plan : " + guillemets(where) + " n'a pas d'option " + guillemets(name));
  return *rule;
}

PlanOption parse_option(const std::string& command, const std::string& name, const Json& values,
                        const std::string& strategy = {}) {
  // The key shown in messages: "structure" alone, or "simuler.commun" for an option of one
  // strategy.
  const std::string where = strategy.empty() ? command : command + "." + strategy;
  const OptionRule& rule = rule_of(command, name, where);
  PlanOption option{command, name, {}, rule.kind == Kind::flag, {}, strategy};
  read_values(option, where + "." + name, rule, values);
  return option;
}

// `nb-repliq`, one list of counts per item, as the runner's option is given
// once per item: {"2": ["1,1,2", "1,2,2"], "3": ["1,2,2"]}, or the runner's
// own words ["2=1,1,2", "2=1,2,2", "3=1,2,2"] (the values of one item are
// tried in turn, the items go together).
void parse_item_counts(Plan& plan, const std::string& command, const std::string& name, const Json& body) {
  const OptionRule& rule = rule_of(command, name, command);
  const std::string key = command + "." + name;
  // A list of pairs keeps the items in the order the plan gives them, which becomes the order of
  // their options in the plan.
  std::vector<std::pair<std::string, Json>> items;
  // The values of an item; `written` is how the plan gave it, for the message.
  auto item_of = [&](const std::string& item, const std::string& written) -> Json& {
    std::string items_accepted;
    for (int k = rule.min_item; k <= 4; ++k)
      items_accepted += (items_accepted.empty() ? "" : ", ") + std::to_string(k);
    // Items are a single digit, so comparing characters is enough: with a min_item of 2, only "2",
    // "3" and "4" pass.
    if (item.size() != 1 || item[0] < '0' + rule.min_item || item[0] > '4')
      refuse(key, written + " : la donnée " + guillemets(item) + " n'est pas acceptée (données " +
                      items_accepted + ")");
    for (auto& [k, v] : items)
      if (k == item) return v;
    items.emplace_back(item, Json::array());
    return items.back().second;
  };
  if (body.is_object()) {
    for (const auto& [item, values] : body.items()) {
      if (values.is_array() && values.empty()) refuse(key + "." + item, "liste vide");
      // A lone list of numbers is one value: [1, 1, 2].
      const bool one = !values.is_array() ||
                       std::all_of(values.begin(), values.end(), [](const Json& e) { return e.is_number(); });
      // {"2": [1, 1, 2]} is stored as [[1, 1, 2]], one value, while {"2": ["1,1,2", "1,2,2"]}
      // stays as it is, two values.
      item_of(item, "la donnée " + guillemets(item)) = one ? Json::array({values}) : values;
    }
  } else {
    const Json list = body.is_array() ? body : Json::array({body});
    if (list.empty()) refuse(key, "liste vide");
    for (const auto& v : list) {
      // A value that is not text becomes an empty string, which has no "=" and so takes the
      // refusal below.
      const std::string text = v.is_string() ? v.get<std::string>() : std::string();
      const auto eq = text.find('=');
      if (eq == std::string::npos) refuse_value(key, rule, v);
      // "2=1,1,2" is cut at the first "=" and adds "1,1,2" to the values of item 2. The counts
      // themselves are checked later, by read_values.
      item_of(text.substr(0, eq), "la valeur " + shown(v)).push_back(text.substr(eq + 1));
    }
  }
  if (items.empty()) refuse(key, "liste vide");
  // Each item becomes an option of its own, so the items multiply: two values for item 2 and three
  // for item 3 make six combinations.
  for (const auto& [item, values] : items) {
    PlanOption option{command, name, {}, false, item, {}};
    read_values(option, key + "." + item, rule, values);
    plan.options.push_back(std::move(option));
  }
}

void parse_command(Plan& plan, const std::string& command, const Json& body) {
  if (!body.is_object()) refuse(command, "un objet {\"option\": [valeurs]} est attendu, pas " + shown(body));
  for (const auto& [name, values] : body.items()) {
    const OptionRule* rule = find_rule(command, name);
    // An unknown option goes on to parse_option, which refuses it with the name of the command.
    if (rule && rule->kind == Kind::item_counts)
      parse_item_counts(plan, command, name, values);
    else
      plan.options.push_back(parse_option(command, name, values));
  }
}

// The option goes with that word of its command (a strategy, a campaign).
void check_goes_with(const PlanOption& option, const std::string& word) {
  const OptionDecl* decl = find_option(option.command, option.name);
  // An empty list means the option goes with every word of its command.
  if (!decl || decl->only_with.empty()) return;
  if (std::find(decl->only_with.begin(), decl->only_with.end(), word) != decl->only_with.end()) return;
  std::vector<std::string> words(decl->only_with.begin(), decl->only_with.end());
  refuse(option.command + "." + word, "l'option " + guillemets(option.name) + " ne sert qu'à " +
                                          join(words, ", ") + ", pas à " + guillemets(word));
}

void parse_campaign(Plan& plan, const Json& body) {
  std::string kind;
  Json options = Json::object();
  // Three forms are read: "placements" alone, {"type": "placements", ...} with the options beside
  // the type, and {"placements": {...}} with the options inside. The one with "type" is tried
  // before the single-key one, or {"type": "placements"} would be read as a campaign called
  // "type".
  if (body.is_string()) {
    kind = body.get<std::string>();
  } else if (body.is_object() && body.contains("type")) {
    if (!body["type"].is_string())
      refuse("campagne.type", "la valeur " + shown(body["type"]) + " n'est pas acceptée");
    kind = body["type"].get<std::string>();
    // "type" is left out because it is no option, and parse_option would refuse it.
    for (const auto& [name, v] : body.items())
      if (name != "type") options[name] = v;
  } else if (body.is_object() && body.size() == 1) {
    kind = body.begin().key();
    options = body.begin().value();
    if (!options.is_object())
      refuse("campagne." + kind, "un objet d'options est attendu, pas " + shown(options));
  } else {
    refuse("campagne",
           "attendu : {\"type\": \"strategies|placements|changement\", options...}, pas " + shown(body));
  }
  if (!campaign_of(kind))
    refuse("campagne", "la campagne " + guillemets(kind) +
                           " n'existe pas (attendu : " + join(campaign_word_list(), ", ") + ")");
  plan.campagne = kind;
  for (const auto& [name, values] : options.items()) {
    plan.options.push_back(parse_option("campagne", name, values));
    // Checked after parse_option, so a misspelt option is reported as unknown before its campaign
    // matters.
    check_goes_with(plan.options.back(), kind);
  }
}

// "simuler": strategies, each a word or {"commun": {"seuil-cousins": [2, 3]}}
// with the options of its `simuler` invocation.
void parse_strategies(Plan& plan, const Json& body) {
  const Json list = body.is_array() ? body : Json::array({body});
  if (list.empty()) refuse("simuler", "liste vide");
  for (const auto& v : list) {
    // An object with no key or with several is not a strategy with options; it is kept whole and
    // refused below as an unknown strategy.
    const bool with_options = v.is_object() && v.size() == 1;
    // The condition yields a temporary value, which the const reference keeps alive until the end
    // of the loop body.
    const Json& word = with_options ? Json(v.begin().key()) : v;
    std::string s = word.is_string() ? word.get<std::string>() : shown(word);
    if (!word.is_string() || !find_strategy(s))
      refuse("simuler", "la stratégie " + shown(word) +
                            " n'existe pas (attendu : " + join(strategy_runner_words(), ", ") + ")");
    // run_order and the options kept per strategy count on each strategy being there once.
    if (std::find(plan.simuler.begin(), plan.simuler.end(), s) != plan.simuler.end())
      refuse("simuler", "la stratégie " + shown(word) + " est donnée deux fois");
    plan.simuler.push_back(s);
    if (!with_options) continue;
    const Json& options = v.begin().value();
    if (!options.is_object())
      refuse("simuler." + s, "un objet {\"option\": [valeurs]} est attendu, pas " + shown(options));
    for (const auto& [name, values] : options.items()) {
      // The option carries the strategy's word, so command_words adds it only to the step that
      // runs that strategy.
      plan.options.push_back(parse_option("simuler", name, values, s));
      check_goes_with(plan.options.back(), s);
    }
  }
}

// An unknown word is simply not fixed; no error is raised here.
bool is_fixed(const std::string& strategy) {
  const Strategy* s = find_strategy(strategy);
  return s && s->kind == StrategyKind::Fixed;
}

// The fixed placements a campaign of that kind prices.
std::vector<std::string> fixed_of_campaign(const std::string& kind) {
  std::vector<std::string> out;
  if (auto k = campaign_of(kind))
    for (const CampaignColumn& c : campaign_columns(*k))
      if (c.strategy->kind == StrategyKind::Fixed) out.emplace_back(c.strategy->runner);
  return out;
}

// The strategies whose placement a fixed one may hold.
std::vector<std::string> placement_sources() {
  // The state before any strategy has run, then the strategies of kind Dynamic. Fixed ones are
  // left out, so a fixed placement never takes its content from another one.
  std::vector<std::string> out = {kInitialPlacement};
  for (const Strategy& s : strategies())
    if (s.kind == StrategyKind::Dynamic) out.emplace_back(s.runner);
  return out;
}

// "sauver": {"placement1": "initial", "placement2": "ancetre"}.
void parse_sauver(Plan& plan, const Json& body) {
  if (!body.is_object())
    refuse("sauver",
           "un objet {\"placement1\": \"initial\" ou une stratégie} est attendu, pas " + shown(body));
  std::vector<std::string> slots;
  for (const Strategy& s : strategies())
    if (s.kind == StrategyKind::Fixed) slots.emplace_back(s.runner);
  const std::vector<std::string> sources = placement_sources();
  for (const auto& [slot, source] : body.items()) {
    if (std::find(slots.begin(), slots.end(), slot) == slots.end())
      refuse("sauver",
             guillemets(slot) + " n'est pas un placement fixe (attendu : " + join(slots, ", ") + ")");
    // The type is tested first, since get would throw a library exception on a value that is not
    // text.
    if (!source.is_string() ||
        std::find(sources.begin(), sources.end(), source.get<std::string>()) == sources.end())
      refuse("sauver." + slot,
             "la valeur " + shown(source) + " n'est pas acceptée (attendu : " + join(sources, ", ") + ")");
    plan.sauver[slot] = source.get<std::string>();
  }
}

void parse_seeds(Plan& plan, const Json& body) {
  const Json list = body.is_array() ? body : Json::array({body});
  if (list.empty()) refuse("graines", "liste vide");
  std::set<std::uint64_t> seen;
  for (const auto& v : list) {
    // Zero is a valid seed. The parser stores whole numbers without a sign as unsigned, so seeds
    // that need all 64 bits are accepted too.
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<long long>() >= 0))
      refuse("graines",
             "la valeur " + shown(v) + " n'est pas acceptée (attendu : un nombre entier positif ou nul)");
    auto seed = v.get<std::uint64_t>();
    // The seed ends the run's identifier, so a repeated one would give two runs the same
    // identifier.
    if (!seen.insert(seed).second) refuse("graines", "la valeur " + shown(v) + " est donnée deux fois");
    plan.graines.push_back(seed);
  }
}

// The plan's JSON document; a key given twice in one object is refused
// (the JSON library would keep the last one silently).
Json parse_document(const std::string& text) {
  // One open object of the document: its dotted path, the keys met so far, and the latest key,
  // which names the object that opens next.
  struct Level {
    std::string path;
    std::set<std::string> keys;
    std::string last;
  };
  std::vector<Level> levels;
  std::optional<std::string> twice;
  const Json::parser_callback_t track = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: {
        // The new path is the parent's path plus its latest key. For an object inside a list, that
        // is the key holding the list.
        std::string path = levels.empty() ? std::string() : levels.back().path;
        if (!levels.empty() && !levels.back().last.empty())
          path += (path.empty() ? "" : ".") + levels.back().last;
        levels.push_back({path, {}, {}});
        break;
      }
      case Json::parse_event_t::object_end:
        if (!levels.empty()) levels.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!levels.empty() && parsed.is_string()) {
          Level& level = levels.back();
          level.last = parsed.get<std::string>();
          // In {"structure": {"niveaux": 3, "niveaux": 4}} the second insert fails at path
          // "structure", so the message names "structure.niveaux". Only the first repeated key is
          // kept.
          if (!level.keys.insert(level.last).second && !twice)
            twice = level.path.empty() ? level.last : level.path + "." + level.last;
        }
        break;
      default:
        break;
    }
    // Returning true keeps the value; the callback only watches and drops nothing from the
    // document.
    return true;
  };
  Json doc;
  try {
    doc = Json::parse(text, track);
  } catch (const nlohmann::json::parse_error& e) {
    throw UserError("Plan : JSON invalide à la " + json_place(text, e.byte) +
                    " (attendu : un objet {\"cle\": valeur, ...}, les textes entre guillemets droits)");
  }
  // Raised once the whole text is parsed, so a syntax error anywhere is reported first.
  if (twice) throw UserError("Plan : la clé " + guillemets(*twice) + " est donnée deux fois");
  return doc;
}

// FNV-1a, 64 bits: a stable digest of a run's canonical text.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : text) {
    // The cast gives bytes above 127 the same value whether char is signed or not, so the digest
    // does not depend on the platform.
    h ^= static_cast<unsigned char>(c);
    // The product wraps modulo 2^64, which is defined for unsigned numbers and part of the
    // algorithm.
    h *= 1099511628211ULL;
  }
  return h;
}

// ---- checks of values that depend on each other ----

// The values of an option of the plan, or the one a fresh run folder has.
std::vector<std::string> values_or(const Plan& plan, const std::string& command, const std::string& name,
                                   const std::string& fresh) {
  // Options given per item are passed over, since their values count for one item only.
  for (const auto& o : plan.options)
    if (o.command == command && o.name == name && o.item.empty()) return o.values;
  return {fresh};
}

std::vector<int> numbers_of(const std::string& list) {
  // Expects a list that number_list has already rewritten, so stoi meets only digits and a sign.
  // An empty text gives an empty list.
  std::vector<int> out;
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::stoi(item));
  return out;
}

// Replica levels, node counts and item counts within the tree each number of
// levels makes, as `structure` checks them.
void check_tree_options(const Plan& plan) {
  for (const std::string& levels_text : values_or(plan, "structure", "niveaux", "")) {
    // The fallback of values_or is an empty text here, on which stoi would throw; parse_plan
    // requires structure.niveaux before it calls the checks on the tree.
    const int levels = std::stoi(levels_text);
    for (const auto& o : plan.options) {
      if (o.command != "structure") continue;
      const std::string key = "structure." + o.label();
      const std::string with = "avec niveaux " + levels_text;
      // The runs combine every value with every number of levels, so one pair that does not fit is
      // enough to refuse the plan.
      for (const std::string& v : o.values) {
        if (o.name == "repliq") {
          // The deepest level takes no replicas: with 3 levels, 0, 1 and 2 are accepted and 3 is
          // refused.
          for (int level : numbers_of(v))
            if (level >= levels)
              refuse(key, "la valeur \"" + v + "\" " + with + " : --repliq : le niveau " +
                              std::to_string(level) + " ne peut pas recevoir de répliques (niveaux 0 à " +
                              std::to_string(levels - 1) + ")");
        } else if (o.name == "noeuds") {
          // Counts start at level 1, so there may be as many as there are levels, or fewer: with 3
          // levels, up to 3 numbers.
          const std::size_t n = numbers_of(v).size();
          if (n > static_cast<std::size_t>(levels))
            refuse(key, "la valeur \"" + v + "\" " + with + " : --noeuds : " + std::to_string(n) +
                            " nombres pour " + levels_text + " niveaux");
        } else if (o.name == "nb-repliq") {
          // These counts start at level 0, hence one more than for noeuds: with 3 levels, up to 4
          // numbers.
          const std::size_t n = numbers_of(v).size();
          if (n > static_cast<std::size_t>(levels) + 1)
            refuse(key, "la valeur \"" + v + "\" " + with + " : --nb-repliq : le niveau " +
                            std::to_string(levels + 1) + " n'existe pas (niveaux 0 à " + levels_text + ")");
        }
      }
    }
  }
}

// The node counts of each tree the plan makes (its levels, its `noeuds`) as
// "Générer les noeuds" checks them, and each item's replica counts within
// the nodes of their level.
void check_node_counts(const Plan& plan) {
  // The pointers refer to plan.options, which does not change while this check runs.
  std::vector<const PlanOption*> items;
  for (const auto& o : plan.options)
    if (o.command == "structure" && o.name == "nb-repliq") items.push_back(&o);
  for (const std::string& levels_text : values_or(plan, "structure", "niveaux", "")) {
    for (const std::string& noeuds : values_or(plan, "structure", "noeuds", "")) {
      std::vector<int> counts = default_node_counts(std::stoi(levels_text));
      const std::vector<int> given = noeuds.empty() ? std::vector<int>() : numbers_of(noeuds);
      // The given counts replace the default ones from level 1 on, and levels not given keep
      // theirs. With 3 levels and "2,4", counts[1] becomes 2, counts[2] becomes 4, and counts[0]
      // and counts[3] stay.
      for (std::size_t k = 0; k < given.size() && k + 1 < counts.size(); ++k) counts[k + 1] = given[k];
      const std::string with = "avec niveaux " + levels_text;
      if (auto refusal = node_counts_refusal(counts))
        refuse(noeuds.empty() ? "structure.niveaux" : "structure.noeuds",
               (noeuds.empty() ? "la valeur " + levels_text : "la valeur \"" + noeuds + "\" " + with) +
                   " : " + *refusal);
      for (const PlanOption* o : items)
        for (const std::string& v : o->values) {
          const std::vector<int> replicas = numbers_of(v);
          // Replica counts start at level 0, so they line up with counts without the shift that
          // noeuds needs.
          for (std::size_t level = 0; level < replicas.size() && level < counts.size(); ++level)
            if (replicas[level] > counts[level])
              refuse("structure." + o->label(), "la valeur \"" + v + "\" " + with +
                                                    (noeuds.empty() ? "" : " et noeuds \"" + noeuds + "\"") +
                                                    " : " +
                                                    item_count_refusal(o->item, static_cast<int>(level)) +
                                                    " (" + std::to_string(counts[level]) + ")");
        }
    }
  }
}

// A cousins threshold is at most the access threshold, as `simuler commun`
// and the campaigns check it.
void check_cousins(const Plan& plan) {
  const SettingDecl* seuil = find_setting("Seuil");
  const std::vector<std::string> seuils =
      values_or(plan, "parametres", "seuil", std::to_string(seuil ? seuil->default_value : 0));
  int lowest = std::numeric_limits<int>::max();
  // Every cousins value meets every seuil in the sweep, so the lowest seuil decides: with seuil 2
  // and 5, a cousins threshold of 3 is refused because the runs with 2 could not take it.
  for (const auto& s : seuils) lowest = std::min(lowest, std::stoi(s));
  for (const auto& o : plan.options) {
    // The name alone is tested, so the option is checked for the campaign as well as for each
    // strategy that has it.
    if (o.name != "seuil-cousins") continue;
    for (const auto& v : o.values)
      if (std::stoll(v) > lowest)
        refuse(o.command + (o.strategy.empty() ? "" : "." + o.strategy) + "." + o.name,
               "la valeur " + v + " avec seuil " + std::to_string(lowest) + " : " +
                   seuil_cousins_refusal(static_cast<int>(std::min<long long>(std::stoll(v), kUnbounded)),
                                         lowest));
  }
}

// Each fixed placement that `simuler` or the campaign prices is said in
// "sauver", from a strategy the plan runs; and "sauver" says nothing unused.
void check_placements(const Plan& plan) {
  // The fixed placements that are really used, gathered from simuler and from the campaign's
  // columns; both directions of the check go through this set.
  std::set<std::string> used;
  for (const auto& s : plan.simuler)
    if (is_fixed(s)) used.insert(s);
  if (plan.campagne)
    for (const auto& s : fixed_of_campaign(*plan.campagne)) used.insert(s);
  for (const auto& slot : used)
    if (!plan.sauver.contains(slot))
      throw UserError("Plan : " + guillemets(slot) + " est utilisé (" +
                      (std::find(plan.simuler.begin(), plan.simuler.end(), slot) != plan.simuler.end()
                           ? "simuler " + slot
                           : "campagne " + *plan.campagne) +
                      ") sans dire quel placement il reprend : ajouter \"sauver\": {" + guillemets(slot) +
                      ": \"initial\" ou une stratégie de simuler}");
  for (const auto& [slot, source] : plan.sauver) {
    if (!used.contains(slot))
      refuse("sauver." + slot, "ni simuler ni la campagne n'utilisent " + guillemets(slot));
    // The initial state exists in every run, but a strategy's placement exists only if the same
    // run has computed it.
    if (source != kInitialPlacement &&
        std::find(plan.simuler.begin(), plan.simuler.end(), source) == plan.simuler.end())
      refuse("sauver." + slot, "la stratégie " + guillemets(source) +
                                   " n'est pas dans simuler : son placement n'existerait pas");
  }
}

// A campaign runs in the simulation family of its own word (the campaigns
// and the families share their words): every family the plan gives, or the
// one a fresh run folder has, is that one.
void check_family(const Plan& plan) {
  if (!plan.campagne) return;
  const OptionDecl* famille = find_option("parametres", "famille");
  const SettingDecl* simul = find_setting("Simul");
  if (!famille || !simul) return;
  // Without a famille in the plan, the default setting is turned into its word so that it can be
  // compared with the campaign's.
  const std::string fresh(word_of(*famille, simul->default_value));
  for (const std::string& family : values_or(plan, "parametres", "famille", fresh))
    if (family != *plan.campagne)
      refuse("campagne", "la campagne " + guillemets(*plan.campagne) +
                             " ne se lance que dans la famille de simulation " + guillemets(*plan.campagne) +
                             " ; le plan donne la famille " + guillemets(family) +
                             " : \"parametres\": {\"famille\": [\"" + *plan.campagne + "\"]}");
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  // Dividing first finds the overflow without causing it, and the test on a avoids a division by
  // zero. With a = 2^32 and b = 2^33, the quotient is 2^32 - 1, below b, so the largest value is
  // returned.
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

}  // namespace

// Tells the items of one option apart: "nb-repliq.2" for item 2, and just the name when there is
// no item.
std::string PlanOption::label() const { return item.empty() ? name : name + "." + item; }

Plan parse_plan(const std::string& json_text) {
  const Json doc = parse_document(json_text);
  if (!doc.is_object()) throw UserError("Plan : un objet JSON est attendu");
  Plan plan;
  bool has_seeds = false;
  // Keys may come in any order, so a check that needs two of them has to wait until the loop is
  // over.
  for (const auto& [key, body] : doc.items()) {
    if (std::find(kCommands.begin(), kCommands.end(), key) != kCommands.end())
      parse_command(plan, key, body);
    else if (key == "simuler")
      parse_strategies(plan, body);
    else if (key == "campagne")
      parse_campaign(plan, body);
    else if (key == "sauver")
      parse_sauver(plan, body);
    else if (key == "graines")
      parse_seeds(plan, body), has_seeds = true;
    else
      throw UserError("Plan : clé inconnue " + guillemets(key) + " (attendu : " + join(kTopKeys, ", ") + ")");
  }
  if (!has_seeds) throw UserError("Plan : la clé " + guillemets("graines") + " est obligatoire");
  if (!has_option(plan, "structure", "niveaux"))
    throw UserError("Plan : " + guillemets("structure.niveaux") + " est obligatoire");
  if (plan.simuler.empty() && !plan.campagne)
    throw UserError("Plan : il faut " + guillemets("simuler") + " ou " + guillemets("campagne"));
  // Counted before the checks on combined values and before any run is built, so an oversized plan
  // is refused without going through its combinations.
  const std::uint64_t runs = run_count(plan);
  if (runs > kMaxRuns)
    throw UserError("Plan : " +
                    (runs == std::numeric_limits<std::uint64_t>::max() ? std::string("plus de 10^19")
                                                                       : std::to_string(runs)) +
                    " exécutions (combinaisons des valeurs × graines) : un balayage en fait au plus " +
                    std::to_string(kMaxRuns) + " ; raccourcir les listes ou partager le plan");
  // From here on structure.niveaux is known to be there. The tree limits come before the node
  // counts, so a list too long for its tree is refused before check_node_counts cuts it to fit.
  check_tree_options(plan);
  check_node_counts(plan);
  check_cousins(plan);
  check_placements(plan);
  check_family(plan);
  return plan;
}

bool has_option(const Plan& plan, const std::string& command, const std::string& name) {
  return std::any_of(plan.options.begin(), plan.options.end(),
                     [&](const PlanOption& o) { return o.command == command && o.name == name; });
}

// Gives positions in plan.options, which are also positions in a run's values.
std::vector<std::size_t> varying_options(const Plan& plan) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < plan.options.size(); ++i)
    if (plan.options[i].values.size() > 1) out.push_back(i);
  return out;
}

// The seeds multiply like an option: 2 seeds with options of 3, 1 and 2 values make 12 runs. The
// product stops at the largest value instead of wrapping to a small number that would pass the
// limit.
std::uint64_t run_count(const Plan& plan) {
  std::uint64_t n = plan.graines.size();
  for (const auto& o : plan.options) n = saturating_product(n, o.values.size());
  return n;
}

namespace {

std::vector<std::string> command_words(const Plan& plan, const Combination& values,
                                       const std::string& command, const std::string& strategy = {}) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < plan.options.size(); ++i) {
    const PlanOption& o = plan.options[i];
    // With no strategy asked for, only the options that belong to none are taken, so those of a
    // strategy never reach another step.
    if (o.command != command || o.strategy != strategy) continue;
    if (o.flag) {
      // A flag has no value on the command line: true gives the bare word and false gives nothing.
      if (values[i] == "true") words.push_back("--" + o.name);
    } else {
      words.push_back("--" + o.name);
      words.push_back(o.item.empty() ? values[i] : o.item + "=" + values[i]);
    }
  }
  return words;
}

// The strategies in the order they run: the plan's order, each fixed
// placement that holds a strategy's placement run right after it.
std::vector<std::string> run_order(const Plan& plan) {
  // With simuler placement1 then ancetre, and placement1 taken from ancetre, placement1 waits,
  // ancetre is added and placement1 follows it. A fixed placement whose source has already run, or
  // that holds the initial state, keeps its own place.
  std::vector<std::string> order, waiting;
  for (const auto& s : plan.simuler) {
    auto source = plan.sauver.find(s);
    const bool later = is_fixed(s) && source != plan.sauver.end() && source->second != kInitialPlacement &&
                       std::find(order.begin(), order.end(), source->second) == order.end();
    if (later) {
      waiting.push_back(s);
      continue;
    }
    order.push_back(s);
    // Entries are not removed from the waiting list; each strategy appears once in simuler, so
    // each entry is added once. check_placements makes sure its source is there, otherwise it
    // would be left out of the run.
    for (const auto& w : waiting)
      if (plan.sauver.at(w) == s) order.push_back(w);
  }
  return order;
}

// With simuler ancetre then placement1, and placement1 taken from ancetre, the steps are:
// structure, requetes, parametres, save the structure, save the requests, simuler ancetre, save
// placement1, load the structure, simuler placement1.
std::vector<std::vector<std::string>> steps_of(const Plan& plan, const Combination& values) {
  std::vector<std::vector<std::string>> steps;
  for (const std::string& command : kCommands) {
    std::vector<std::string> step = {command};
    auto words = command_words(plan, values, command);
    step.insert(step.end(), words.begin(), words.end());
    steps.push_back(std::move(step));
  }
  // The initial state is kept when several runs start from it or a fixed
  // placement holds it; each strategy and the campaign then load it first.
  const std::size_t starts = plan.simuler.size() + (plan.campagne ? 1 : 0);
  const bool keep = starts > 1 || !plan.sauver.empty();
  const std::string folder = std::to_string(kInitialStateFolder);
  // Must name the same folder as the save below, which gives the number alone while the load takes
  // it under struct/.
  const std::vector<std::string> restore = {"charger", "structure", "--dossier", "struct/" + folder};
  if (keep) {
    steps.push_back({"sauver", "structure", "--dossier", folder});
    steps.push_back({"sauver", "requetes"});
  }
  // Done before any strategy runs, while the structure is still the initial one.
  for (const auto& [slot, source] : plan.sauver)
    if (source == kInitialPlacement) steps.push_back({"sauver", slot});
  bool first = true;
  for (const auto& s : run_order(plan)) {
    // The first strategy starts from the state that was just made, so only the later ones load it
    // back.
    if (keep && !first) steps.push_back(restore);
    first = false;
    std::vector<std::string> step = {"simuler", s};
    auto words = command_words(plan, values, "simuler", s);
    step.insert(step.end(), words.begin(), words.end());
    steps.push_back(std::move(step));
    // The placement is saved right after its strategy, because the load before the next one puts
    // the initial structure back.
    for (const auto& [slot, source] : plan.sauver)
      if (source == s) steps.push_back({"sauver", slot});
  }
  if (plan.campagne) {
    // A campaign that runs alone is the first to start and needs no load either.
    if (keep && !first) steps.push_back(restore);
    std::vector<std::string> step = {"campagne", *plan.campagne, "--dossier",
                                     std::to_string(kCampaignFolder)};
    auto words = command_words(plan, values, "campagne");
    step.insert(step.end(), words.begin(), words.end());
    steps.push_back(std::move(step));
  }
  return steps;
}

// What a run does, whatever the order of the plan's keys and of `simuler`:
// its options and values sorted, its strategies sorted, its campaign, its
// fixed placements.
std::string canonical_text(const Plan& plan, const Combination& values) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < plan.options.size(); ++i) {
    const PlanOption& o = plan.options[i];
    // A false flag adds no word to the command, so it is left out here as well: a plan with the
    // flag false and one without it give the same digest.
    if (o.flag && values[i] != "true") continue;
    lines.push_back(o.command + (o.strategy.empty() ? "" : ":" + o.strategy) + "." + o.label() + "=" +
                    values[i]);
  }
  // Sorted so that the digest does not follow the order in which the plan lists its keys. The seed
  // is not part of the text; run_at adds it to the identifier.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> simuler = plan.simuler;
  std::sort(simuler.begin(), simuler.end());
  lines.push_back("simuler=" + join(simuler, ","));
  if (plan.campagne) lines.push_back("campagne=" + *plan.campagne);
  for (const auto& [slot, source] : plan.sauver) lines.push_back("sauver." + slot + "=" + source);
  return join(lines, "\n");
}

}  // namespace

// Reads k as a number whose digits are the choices: the seed changes fastest, then the last
// option, and the first option slowest. With 2 seeds and options of 2 and 3 values, k = 7 takes
// seed 7 % 2 = 1, leaving 3; the last option takes 3 % 3 = 0, leaving 1; the first takes 1 % 2 =
// 1. k should be below run_count, as larger ones repeat earlier runs.
RunSpec run_at(const Plan& plan, std::uint64_t k) {
  const std::uint64_t seeds = plan.graines.size();
  RunSpec run;
  run.graine = plan.graines.at(static_cast<std::size_t>(k % seeds));
  std::uint64_t rest = k / seeds;
  run.values.resize(plan.options.size());
  // The index is tested, then lowered, so the loop ends after option 0 without an unsigned index
  // going below zero.
  for (std::size_t i = plan.options.size(); i-- > 0;) {
    const auto& v = plan.options[i].values;
    run.values[i] = v[static_cast<std::size_t>(rest % v.size())];
    rest /= v.size();
  }
  run.steps = steps_of(plan, run.values);
  // Sixteen hexadecimal digits and the final zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(digest(canonical_text(plan, run.values))));
  // The first 12 of the 16 digits, then the seed: runs that differ only by their seed share the
  // start of their identifier.
  run.id = std::string(hex, 12) + "-g" + std::to_string(run.graine);
  return run;
}

std::vector<RunSpec> expand_runs(const Plan& plan) {
  std::vector<RunSpec> runs;
  const std::uint64_t n = run_count(plan);
  // Room is reserved for at most kMaxRuns entries, whatever the count; the loop below still goes
  // up to the full count, which parse_plan has limited.
  runs.reserve(static_cast<std::size_t>(std::min(n, kMaxRuns)));
  for (std::uint64_t k = 0; k < n; ++k) runs.push_back(run_at(plan, k));
  return runs;
}

std::string run_description(const Plan& plan, const RunSpec& run) {
  std::vector<std::string> parts;
  // Options with one value are the same in every run and are left out, but the seed is given even
  // when there is only one: "niveaux 3, graine 1".
  for (std::size_t i : varying_options(plan)) parts.push_back(plan.options[i].label() + " " + run.values[i]);
  parts.push_back("graine " + std::to_string(run.graine));
  return join(parts, ", ");
}

}  // namespace taviron::experiments
