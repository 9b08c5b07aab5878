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

RowBatch::RowBatch(Database& db, std::string head, std::string tail, int width)
    : db_(&db), head_(std::move(head)), tail_(std::move(tail)), width_(width) {
  pending_.reserve(static_cast<std::size_t>(width_ * kRowsPerStatement));
}

RowBatch RowBatch::insert(Database& db, const std::string& table, std::vector<std::string> columns) {
  const TableDef& def = table_def(table);
  std::string cols;
  for (const auto& c : columns) cols += (cols.empty() ? "" : ", ") + checked(def, c);
  return RowBatch(db, "insert into \"" + def.name + "\" (" + cols + ") values ", "",
                  static_cast<int>(columns.size()));
}

RowBatch RowBatch::update(Database& db, const std::string& table, const std::string& key,
                          std::vector<std::string> columns) {
  const TableDef& def = table_def(table);
  std::string name = "\"" + def.name + "\"";
  std::string key_sql = key == "rowid" ? name + ".rowid" : name + "." + checked(def, key);
  std::string set;
  for (std::size_t i = 0; i < columns.size(); ++i)
    set += (i ? ", " : "") + checked(def, columns[i]) + "=v.column" + std::to_string(i + 2);
  return RowBatch(db, "update " + name + " set " + set + " from (values ",
                  ") as v where " + key_sql + "=v.column1", static_cast<int>(columns.size()) + 1);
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
  Statement* st;
  std::optional<Statement> partial;
  if (rows == kRowsPerStatement) {
    if (!full_) full_.emplace(db_->prepare(sql(rows)));
    st = &*full_;
  } else {
    partial.emplace(db_->prepare(sql(rows)));
    st = &*partial;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows * width_); ++i) st->bind(static_cast<int>(i + 1), pending_[i]);
  st->run();
  pending_.clear();
}

void RowBatch::add(const std::vector<Value>& row) {
  if (static_cast<int>(row.size()) != width_) throw StoreError("Ligne de largeur inattendue");
  pending_.insert(pending_.end(), row.begin(), row.end());
  if (static_cast<int>(pending_.size()) == width_ * kRowsPerStatement) write(kRowsPerStatement);
}

void RowBatch::flush() {
  if (!pending_.empty()) write(static_cast<int>(pending_.size()) / width_);
}

}  // namespace taviron
