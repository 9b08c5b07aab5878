// Every setting and runner option, declared once. A setting is a field of
// the one row of entete: its type, default, the values the store may hold,
// the caption of its control in "Paramètres de Simulation" and the runner
// option that sets it. An option is one option of one runner command: its
// type, range or words, default, help line, the message that refuses a
// value, whether it may be given more than once, and whether a sweep plan
// may name it (under the same name). The runner's parser and help, the
// windows' checks, the sweep plan's check, the saved-table checks, the
// settings' reads and writes and the manifest all read these tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

// ---- settings: the fields of entete ----

enum class SettingType { SmallInt, Boolean };

struct SettingDecl {
  std::string_view field;  // entete field, as the schema spells it
  SettingType type;
  int default_value;
  int min, max;              // what a stored row may hold
  std::string_view caption;  // its control in "Paramètres de Simulation"
  std::string_view option;   // the `parametres` option that sets it, empty when none
};

// The fields of entete in the order of its columns.
const std::vector<SettingDecl>& settings_table();
// The declaration of a field (case-insensitive); nullptr for any other name.
const SettingDecl* find_setting(std::string_view field);

// ---- options: the runner's options ----

enum class OptionType {
  Flag,         // no value
  Integer,      // one whole number within [min, max]
  Decimal,      // one decimal number within [min, max] ("1.5", "0,8")
  IntegerList,  // whole numbers within [min, max] separated by commas
  ItemCounts,   // ITEM=n0,n1,... : an item min_item..4, counts within [min, max]
  Choice,       // one of the words
  Text,         // a text the command checks itself (a path, a file, a seed)
};

// A word of a Choice option and the stored code it stands for.
struct OptionWord {
  std::string_view word;
  int code;
};

// No upper bound that a declaration states: the command's own check decides.
inline constexpr std::int64_t kUnbounded = 2147483647;

struct OptionDecl {
  std::string_view command;  // runner command ("parametres")
  std::string_view name;     // option without "--", and its key in a sweep plan
  OptionType type;
  std::string_view help;  // the runner's help line
  std::int64_t min = 0;
  std::int64_t max = 0;
  std::vector<OptionWord> words = {};
  // The message that refuses a value out of range or not among the words;
  // "{valeur}" stands for the value given.
  std::string_view refusal = {};
  std::string_view field = {};  // the setting it sets, empty when none
  bool repeats = false;         // may be given once per item (`nb-repliq`)
  bool in_plan = false;         // a sweep plan may give it values
  int min_item = 1;             // ItemCounts: the first item a plan may name
  // The words of the command the option goes with ("commun" for `simuler`),
  // empty when it goes with all of them.
  std::vector<std::string_view> only_with = {};
};

// Every option of every command, commands in the order of the runner's list.
const std::vector<OptionDecl>& option_table();
// The declaration of an option of a command; nullptr when it has none.
const OptionDecl* find_option(std::string_view command, std::string_view name);
// The options of a command, in declared order.
std::vector<const OptionDecl*> options_of(std::string_view command);

// The refusal of the option for a value, "{valeur}" replaced by it.
std::string refusal_text(const OptionDecl& option, std::string_view value);
// A whole number within the option's range, else UserError: "Nombre
// invalide" for text that is no whole number, the option's refusal for one
// out of range.
int checked_integer(const OptionDecl& option, std::string_view text);
// A decimal number within the option's range, else UserError: "Nombre
// invalide" for text that is no decimal number, the refusal for one out of
// range.
double checked_decimal(const OptionDecl& option, std::string_view text);
// The code of a Choice option's word, else UserError with its refusal.
int checked_word(const OptionDecl& option, std::string_view text);
// The word of a Choice option for a stored code; empty when none.
std::string_view word_of(const OptionDecl& option, int code);

}  // namespace taviron
