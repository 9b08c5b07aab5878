#include "store/interned.h"

#include <deque>
#include <unordered_map>

#include "store/errors.h"

namespace taviron {

namespace {

// The shared copies, numbered in order of first use; a deque keeps their
// addresses (and so the views the index holds) while it grows.
class Pool {
 public:
  std::uint32_t find_or_add(std::string_view text) {
    if (auto it = index_.find(text); it != index_.end()) return it->second;
    if (texts_.size() >= UINT32_MAX) throw StoreError("Trop de textes différents");
    const std::string& copy = texts_.emplace_back(text);
    auto id = static_cast<std::uint32_t>(texts_.size() - 1);
    index_.emplace(copy, id);
    return id;
  }
  const std::string& text(std::uint32_t id) const { return texts_[id]; }

 private:
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: rows may outlive static destructors
  return *p;
}

}  // namespace

Interned::Interned() {
  static const std::uint32_t empty = pool().find_or_add({});
  id_ = empty;
}

Interned::Interned(std::string_view text) : id_(pool().find_or_add(text)) {}

const std::string& Interned::str() const { return pool().text(id_); }

}  // namespace taviron
