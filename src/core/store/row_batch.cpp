/*
 * Collects rows of values and sends them to the database in groups. The two factories check the
 * names against the schema and build two SQL texts: one for a full group, cut into head and tail
 * around the VALUES rows, and one for a single row. add() queues values in pending_ and calls
 * write() at each 128th row, and flush() hands over the rest. Both statements are prepared on
 * first use and kept for later groups.
 */
#include "store/row_batch.h"

#include "store/errors.h"
#include "store/schema.h"

namespace taviron {

namespace {

constexpr int kRowsPerStatement = 128;

std::string checked(const TableDef& def, const std::string& column) {
  return "\"" + column_def(def, column).name + "\"";
}

}  // namespace

RowBatch::RowBatch(Database& db, std::string head, std::string tail, int width, std::string single_sql,
                   bool key_first)
    : db_(&db),
      head_(std::move(head)),
      tail_(std::move(tail)),
      width_(width),
      single_sql_(std::move(single_sql)),
      key_first_(key_first) {
  // Room for one full group: a width of 3 reserves 384 values. The clear() in write() keeps that
  // capacity for the next group.
  pending_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(kRowsPerStatement));
}

RowBatch RowBatch::insert(Database& db, const std::string& table, std::vector<std::string> columns) {
  const TableDef& def = table_def(table);
  std::string cols;
  for (const auto& c : columns) cols += (cols.empty() ? "" : ", ") + checked(def, c);
  std::string marks;
  for (std::size_t i = 0; i < columns.size(); ++i) marks += i ? ",?" : "?";
  std::string head = "insert into \"" + def.name + "\" (" + cols + ") values ";
  return RowBatch(db, head, "", static_cast<int>(columns.size()), head + "(" + marks + ")", false);
}

RowBatch RowBatch::update(Database& db, const std::string& table, const std::string& key,
                          std::vector<std::string> columns) {
  const TableDef& def = table_def(table);
  std::string name = "\"" + def.name + "\"";
  // The schema does not declare rowid, so it bypasses checked(), which would throw on it.
  std::string key_sql = key == "rowid" ? name + ".rowid" : name + "." + checked(def, key);
  std::string set, single_set;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // SQLite names the columns of a VALUES table column1, column2 and so on. The key is column1,
    // so columns {X, Y} read v.column2 and v.column3.
    set += (i ? ", " : "") + checked(def, columns[i]) + "=v.column" + std::to_string(i + 2);
    single_set += (i ? ", " : "") + checked(def, columns[i]) + "=?";
  }
  return RowBatch(db, "update " + name + " set " + set + " from (values ",
                  ") as v where " + key_sql + "=v.column1", static_cast<int>(columns.size()) + 1,
                  "update " + name + " set " + single_set + " where " + key_sql + "=?", true);
}

std::string RowBatch::sql(int rows) const {
  std::string group = "(";
  for (int i = 0; i < width_; ++i) group += i ? ",?" : "?";
  group += ")";
  std::string s = head_;
  for (int r = 0; r < rows; ++r) s += (r ? "," : "") + group;
  return s + tail_;
}

void RowBatch::write(int rows) {
  if (rows == kRowsPerStatement) {
    if (!full_) full_.emplace(db_->prepare(sql(rows)));
    // Parameters are numbered from 1 straight through the rows: with a width of 3, the second row
    // starts at parameter 4.
    for (std::size_t i = 0; i < pending_.size(); ++i) full_->bind(static_cast<int>(i + 1), pending_[i]);
    full_->run();
  } else {
    // A short tail goes row by row: preparing a statement of its exact size
    // costs more than it saves.
    if (!single_) single_.emplace(db_->prepare(single_sql_));
    for (int r = 0; r < rows; ++r) {
      const Value* row = &pending_[static_cast<std::size_t>(r) * static_cast<std::size_t>(width_)];
      if (key_first_) {  // the plain update takes its key last
        // A row (key, a, b) of width 3 binds a to 1, b to 2 and the key to 3, the order of the
        // marks in single_sql_.
        for (int i = 1; i < width_; ++i) single_->bind(i, row[i]);
        single_->bind(width_, row[0]);
      } else {
        for (int i = 0; i < width_; ++i) single_->bind(i + 1, row[i]);
      }
      single_->run();
    }
  }
  pending_.clear();
}

void RowBatch::add(const std::vector<Value>& row) {
  if (static_cast<int>(row.size()) != width_) throw StoreError("Ligne de largeur inattendue");
  pending_.insert(pending_.end(), row.begin(), row.end());
  // Rows enter one at a time and whole, so the size cannot step over the limit and equality is
  // enough.
  if (static_cast<int>(pending_.size()) == width_ * kRowsPerStatement) write(kRowsPerStatement);
}

void RowBatch::flush() {
  // The division is exact because add() refuses any other width. After 300 rows, two groups of 128
  // are already written and 44 remain here.
  if (!pending_.empty()) write(static_cast<int>(pending_.size()) / width_);
}

}  // namespace taviron
