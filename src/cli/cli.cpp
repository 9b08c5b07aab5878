/*
 * Turns a subcommand's words into flags, valued options and positional words, and keeps the table
 * of commands the runner can dispatch to. Commands add themselves during static initialization;
 * commands() then hands out the table sorted by name. The constructor of Args checks the words
 * against the declared options, so the lookups that follow only search what was accepted. The
 * remaining helpers convert option text to numbers and refuse bad input with a UserError.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "store/errors.h"
#include "store/option_table.h"
#include "store/random_source.h"
#include "store/value.h"

namespace taviron::cli {

Args::Args(std::vector<std::string> words, const std::vector<OptionDef>& defs) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // A bare "--" and words with a single dash, such as "-3", count as positional.
    if (w.rfind("--", 0) != 0 || w.size() == 2) {
      positional_.push_back(w);
      continue;
    }
    std::string name = w.substr(2);
    std::optional<std::string> inline_value;
    // Only the first '=' splits the word, so "--nb-repliq=1=4" gives the name nb-repliq and the
    // value "1=4".
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto def = std::find_if(defs.begin(), defs.end(), [&](const OptionDef& s) { return s.name == name; });
    if (def == defs.end()) throw UserError("Option inconnue : --" + name);
    if (def->takes_value) {
      if (inline_value) {
        values_.emplace_back(name, *inline_value);
      } else {
        if (i + 1 >= words.size()) throw UserError("L'option --" + name + " attend une valeur");
        // The next word is consumed whatever it looks like, even one that starts with "--".
        values_.emplace_back(name, words[++i]);
      }
    } else {
      if (inline_value) throw UserError("L'option --" + name + " ne prend pas de valeur");
      flags_.push_back(name);
    }
  }
}

bool Args::flag(const std::string& name) const {
  return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<std::string> Args::value(const std::string& name) const {
  std::optional<std::string> v;
  for (const auto& [n, val] : values_)
    if (n == name) v = val;  // the last one given wins
  return v;
}

std::vector<std::string> Args::values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [n, val] : values_)
    if (n == name) out.push_back(val);
  return out;
}

std::vector<OptionDef> declared_options(std::string_view command) {
  std::vector<OptionDef> defs;
  for (const OptionDecl* o : options_of(command))
    defs.push_back({std::string(o->name), o->type != OptionType::Flag, std::string(o->help)});
  return defs;
}

namespace {
std::vector<Command>& registry() {
  // Built on first use, because registrations run from static initializers in several source
  // files, whose relative order is not fixed.
  static std::vector<Command> r;
  return r;
}
}  // namespace

bool register_command(Command command) {
  registry().push_back(std::move(command));
  return true;
}

const std::vector<Command>& commands() {
  auto& r = registry();
  // Sorts the shared vector in place on every call; a later registration may reallocate it and
  // invalidate references to its elements.
  std::stable_sort(r.begin(), r.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  return r;
}

std::string seconds_text(const std::optional<double>& v) {
  if (!v) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f s", *v);
  return buf;
}

int int_option(const Args& args, const std::string& name, int fallback) {
  auto v = args.value(name);
  // The fallback covers an absent option only; a malformed value throws.
  if (!v) return fallback;
  auto n = parse_int(*v);
  if (!n) throw UserError("Nombre invalide");
  return *n;
}

std::uint64_t parse_seed(const std::string& text) {
  const std::string refused =
      "Graine invalide : « " + text + " » (chiffres seulement, de 0 à 18446744073709551615)";
  auto seed = seed_from_text(text);
  if (!seed) throw UserError(refused);
  return *seed;
}

std::vector<int> int_list(const std::string& text, const std::string& what) {
  std::vector<int> out;
  std::stringstream ss(text);
  std::string item;
  // An empty text yields no item and ends in the empty-list error; a trailing comma adds none, so
  // "1,2," gives 1 and 2.
  while (std::getline(ss, item, ',')) {
    auto n = parse_int(item);
    if (!n) throw UserError("Nombre invalide dans " + what + " : '" + item + "'");
    out.push_back(*n);
  }
  if (out.empty()) throw UserError("Liste vide pour " + what);
  return out;
}

}  // namespace taviron::cli
