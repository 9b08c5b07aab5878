// Interned: one shared copy of each distinct short text (client and node
// identifiers, item numbers, request kinds), so rows read by the thousands
// hold a pointer instead of a string each. Used by the strategy run frame.
#pragma once

#include <compare>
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

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }  // NOLINT
  bool empty() const { return text_->empty(); }

  // Equal texts share one copy: equality compares the pointers.
  friend bool operator==(const Interned& a, const Interned& b) { return a.text_ == b.text_; }
  friend bool operator==(const Interned& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const Interned& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const Interned& a, const char* b) { return *a.text_ == b; }
  // Order of the texts, as strings compare.
  friend std::strong_ordering operator<=>(const Interned& a, const Interned& b) {
    return a.text_ == b.text_ ? std::strong_ordering::equal : a.text_->compare(*b.text_) <=> 0;
  }

 private:
  const std::string* text_;
};

}  // namespace taviron
