// A field value as the store holds it, and its conversions (text, integer,
// float, boolean). Used by the cursors and the statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace taviron {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Text form of a value: "" for null, decimal text for numbers.
std::string value_text(const Value& v);
// Integer form; null gives 0; a text that is not a whole number throws ConversionError.
std::int64_t value_int(const Value& v);
// Float form; null gives 0.
double value_float(const Value& v);
// Boolean form: non-zero numbers and "true"/"1" texts are true.
bool value_bool(const Value& v);

// Parses a whole decimal number ("007", "-3"): digits with an optional
// leading minus, nothing around them. Returns nothing for anything else
// (empty, " 4", "4 ", "+4", "1.5", "x", overflow of 32 bits), as seeds.
std::optional<int> parse_int(std::string_view text);
// Parses a decimal number written with digits, at most one decimal point or
// comma and an optional leading minus ("1.5", "0,8", "-2"), nothing around
// them. Returns nothing for anything else ("1e3", "1.", "+2", " 2", "inf", "").
std::optional<double> parse_decimal(std::string_view text);

// ASCII lower-case copy, and case-insensitive equality, for identifiers
// (table, field and node names).
std::string to_lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// Formats a double for the grids and printed figures: the shortest decimal
// text that reads back as the same value.
std::string format_float(double v);

}  // namespace taviron
