// Interned: one shared copy of each distinct short text (client and node
// identifiers, item numbers, request kinds), so rows read by the thousands
// hold a pointer instead of a string each. Used by the strategy run frame.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace taviron {

class Interned {
 public:
  // The empty text.
  Interned();
  // The shared copy of text, made on first use and kept for the life of the
  // process. Not safe to call from two threads at once.
  Interned(std::string_view text);  // NOLINT: converts like the string it stands for
  Interned(const char* text) : Interned(std::string_view(text)) {}
  Interned(const std::string& text) : Interned(std::string_view(text)) {}

  const std::string& str() const;
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return str().empty(); }

  // Equal texts share one copy: equality compares the copies' numbers.
  friend bool operator==(const Interned& a, const Interned& b) { return a.id_ == b.id_; }
  friend bool operator==(const Interned& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const Interned& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const Interned& a, const char* b) { return a.str() == b; }
  // Order of the texts, as strings compare.
  friend std::strong_ordering operator<=>(const Interned& a, const Interned& b) {
    return a.id_ == b.id_ ? std::strong_ordering::equal : a.str().compare(b.str()) <=> 0;
  }

 private:
  std::uint32_t id_;  // the copy's number in the shared pool (4 bytes a field)
};

}  // namespace taviron
