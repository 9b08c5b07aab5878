#include "store/interned.h"

#include <deque>
#include <unordered_map>

namespace taviron {

namespace {

// The shared copies; a deque keeps their addresses (and so the views the
// index holds) while it grows.
class Pool {
 public:
  const std::string* find_or_add(std::string_view text) {
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    const std::string& copy = texts_.emplace_back(text);
    index_.emplace(copy, &copy);
    return &copy;
  }

 private:
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, const std::string*> index_;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: rows may outlive static destructors
  return *p;
}

}  // namespace

Interned::Interned() {
  static const std::string* const empty = pool().find_or_add({});
  text_ = empty;
}

Interned::Interned(std::string_view text) : text_(pool().find_or_add(text)) {}

}  // namespace taviron
