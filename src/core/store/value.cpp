/*
 * Each value conversion tests which alternative the variant holds, and null falls through to an
 * empty text, zero or false. Text is parsed strictly: value_int relies on parse_int and
 * value_float on from_chars, both throwing ConversionError on leftovers, while an empty text
 * counts as zero. The optional-returning parsers leave the reaction to bad input to their caller.
 */
#include "store/value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "store/errors.h"

namespace taviron {

std::string value_text(const Value& v) {
  if (std::holds_alternative<std::int64_t>(v)) return std::to_string(std::get<std::int64_t>(v));
  if (std::holds_alternative<double>(v)) return format_float(std::get<double>(v));
  if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
  return {};
}

std::int64_t value_int(const Value& v) {
  if (std::holds_alternative<std::int64_t>(v)) return std::get<std::int64_t>(v);
  // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (std::holds_alternative<double>(v)) return static_cast<std::int64_t>(std::get<double>(v));
  if (std::holds_alternative<std::string>(v)) {
    const auto& s = std::get<std::string>(v);
    if (s.empty()) return 0;
    // Text is held to the 32-bit range of parse_int, so "2147483648" throws although a stored
    // integer passes through with all 64 bits.
    auto n = parse_int(s);
    if (!n) throw ConversionError("'" + s + "' n'est pas une valeur entière correcte");
    return *n;
  }
  return 0;
}

double value_float(const Value& v) {
  if (std::holds_alternative<std::int64_t>(v)) return static_cast<double>(std::get<std::int64_t>(v));
  if (std::holds_alternative<double>(v)) return std::get<double>(v);
  if (std::holds_alternative<std::string>(v)) {
    const auto& s = std::get<std::string>(v);
    if (s.empty()) return 0;
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // from_chars stops at the first character it cannot use, so "1.5x" is refused only by the
    // end-pointer test.
    if (ec != std::errc() || p != s.data() + s.size())
      throw ConversionError("'" + s + "' n'est pas une valeur en virgule flottante correcte");
    return d;
  }
  return 0;
}

bool value_bool(const Value& v) {
  // Text is matched against these four spellings and not parsed: "2" is false, while the number 2
  // is true.
  if (std::holds_alternative<std::string>(v)) {
    const auto& s = std::get<std::string>(v);
    return s == "1" || s == "true" || s == "True" || s == "TRUE";
  }
  if (is_null(v)) return false;
  return value_float(v) != 0;
}

std::optional<int> parse_int(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    // The limit is one above the int maximum so that the digits of -2147483648 get through; the
    // final range test refuses 2147483648 without a minus. Testing after each digit also keeps n
    // from overflowing on long input.
    if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) n = -n;
  if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(n);
}

std::optional<double> parse_decimal(std::string_view text) {
  // A copy is needed because a comma is rewritten as the point from_chars expects: "0,8" is parsed
  // as "0.8".
  std::string plain(text);
  std::size_t start = !plain.empty() && plain[0] == '-' ? 1 : 0;
  bool separator = false;
  std::size_t digits_before = 0, digits_after = 0;
  for (std::size_t i = start; i < plain.size(); ++i) {
    char& c = plain[i];
    if (c >= '0' && c <= '9') {
      ++(separator ? digits_after : digits_before);
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
      c = '.';
    } else {
      return std::nullopt;
    }
  }
  // Digits are required on both sides of a separator, so ".5" and "1." are refused.
  if (digits_before == 0 || (separator && digits_after == 0)) return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), d);
  if (ec != std::errc() || p != plain.data() + plain.size()) return std::nullopt;
  return d;
}

std::string to_lower(std::string_view text) {
  std::string r(text);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes, hence the unsigned cast.
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string format_float(double v) {
  // Whole values are printed as integers because the shortest form may use an exponent: 100000
  // would become "1e+05". The finite and magnitude tests keep the cast to long long in range.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<long long>(v));
  }
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, p);
}

}  // namespace taviron
