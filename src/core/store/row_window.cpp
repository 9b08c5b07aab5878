/*
 * Shows a table by position while holding its rowids and a few pages of values in memory. reload
 * fixes the order as a list of rowids; row checks a 0-based position and asks page_of for its
 * page, which is fetched by rowid when it is not cached. Pages are kept with the most recently
 * used in front. each and maximum query the table directly and leave the cache alone.
 */
#include "store/row_window.h"

#include <algorithm>

#include "store/errors.h"

namespace taviron {

namespace {

std::string field_list(const std::vector<std::string>& fields) {
  std::string list;
  for (const std::string& f : fields) list += (list.empty() ? "" : ", ") + f;
  return list;
}

}  // namespace

// by_rowid_ is built from the members, since the parameters have been moved from; db_, table_ and
// fields_ must therefore be declared before it.
RowWindow::RowWindow(Database& db, std::string table, std::vector<std::string> fields, std::string order)
    : db_(db),
      table_(std::move(table)),
      fields_(std::move(fields)),
      order_(std::move(order)),
      by_rowid_(db_.prepare("select " + field_list(fields_) + " from \"" + table_ + "\" where rowid=?")) {
  reload();
}

void RowWindow::reload() {
  // Pages are keyed by position, so they must go whenever the rowids are read again.
  pages_.clear();
  rowids_.clear();
  Statement st = db_.prepare("select rowid from \"" + table_ + "\" order by " + order_);
  while (st.step()) rowids_.push_back(st.column_int(0));
}

void RowWindow::check(int row) const {
  if (row < 0 || row >= count())
    throw StoreError("Ligne " + std::to_string(row + 1) + " hors de la table " + table_ + " (" +
                     std::to_string(count()) + " lignes)");
}

std::int64_t RowWindow::rowid(int row) const {
  check(row);
  return rowids_[static_cast<std::size_t>(row)];
}

const RowWindow::Page& RowWindow::page_of(int row) {
  // First position of the page: with pages of 100 rows, row 250 would give 200.
  const int first = row - row % kPageRows;
  auto kept = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.first == first; });
  if (kept != pages_.end()) {
    if (kept != pages_.begin()) {
      // Moved out before the erase, which destroys the element and invalidates the iterator.
      Page p = std::move(*kept);
      pages_.erase(kept);
      pages_.push_front(std::move(p));
    }
    return pages_.front();
  }
  Page p;
  p.first = first;
  const int last = std::min(count(), first + kPageRows);
  p.rows.reserve(static_cast<std::size_t>(last - first));
  for (int r = first; r < last; ++r) {
    const std::int64_t id = rowids_[static_cast<std::size_t>(r)];
    by_rowid_.bind(1, id);
    if (!by_rowid_.step()) {
      // Reset before throwing, so the shared statement is ready for the next fetch; the partial
      // page is dropped and the cache stays as it was.
      by_rowid_.reset();
      throw StoreError("La ligne " + std::to_string(r + 1) + " de la table " + table_ +
                       " n'existe plus : la grille doit être relue");
    }
    std::vector<Value> values;
    values.reserve(fields_.size());
    for (int i = 0; i < field_count(); ++i) values.push_back(by_rowid_.column(i));
    by_rowid_.reset();
    p.rows.push_back(std::move(values));
  }
  pages_.push_front(std::move(p));
  if (static_cast<int>(pages_.size()) > kPagesKept) pages_.pop_back();
  return pages_.front();
}

// The reference points into a cached page: copy the values before another row call or a reload,
// which may drop that page.
const std::vector<Value>& RowWindow::row(int row) {
  check(row);
  const Page& p = page_of(row);
  return p.rows[static_cast<std::size_t>(row - p.first)];
}

void RowWindow::each(const std::function<void(const std::vector<Value>&)>& visit) {
  Statement st = db_.prepare("select " + field_list(fields_) + " from \"" + table_ + "\" order by " + order_);
  std::vector<Value> values;
  while (st.step()) {
    values.clear();
    for (int i = 0; i < field_count(); ++i) values.push_back(st.column(i));
    // The same vector is refilled for the next row, so a visitor must copy what it keeps.
    visit(values);
  }
}

// The expression goes into the SQL as text; on an empty table, max gives NULL.
Value RowWindow::maximum(const std::string& expression) {
  return db_.scalar("select max(" + expression + ") from \"" + table_ + "\"");
}

}  // namespace taviron
