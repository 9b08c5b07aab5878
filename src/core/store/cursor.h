// Cursors over a table (editable, rows in key order) or over a query result
// (read-only): navigation, locate and key search, edit/insert/post/cancel,
// filters, read-only fields and change notices. Forms and grids work through
// them; computations use statements directly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/value.h"

namespace taviron {

class Database;
struct TableDef;

enum class CursorState { Inactive, Browse, Edit, Insert };

using Params = std::vector<std::pair<std::string, Value>>;

class Cursor {
 public:
  // An editable cursor over a whole table (borrowed database), opened at once,
  // rows in key order (insertion order for tables without a key).
  static Cursor over_table(Database& db, std::string_view table_name);
  // A read-only cursor over one select statement with named parameters.
  static Cursor over_query(Database& db, std::string sql, Params params = {});

  void open();
  void close();
  bool active() const { return state_ != CursorState::Inactive; }
  // Reads the rows again, keeping the position on the same row where it still exists.
  void refresh();

  void first();
  void next();
  void prior();
  void last();
  // Moves n rows (negative: backwards); returns the number actually moved.
  int move_by(int n);
  bool eof() const;
  bool bof() const { return bof_; }
  // Rows visible through the filter.
  int record_count() const { return static_cast<int>(visible_.size()); }
  // 1-based place of the current row among the visible rows, 0 when none.
  int record_number() const;

  // Positions on the first visible row whose field equals the value; text
  // compared case-insensitively when asked. Returns false and stays put otherwise.
  bool locate(std::string_view field, const Value& value, bool case_insensitive = true);
  // Positions on the row whose key columns equal the values (exact match).
  bool find_key(const std::vector<Value>& key);

  void edit();
  void insert();  // a new row before the current one (same as append: rows follow the key)
  void append();
  void post();
  void cancel();
  // Deletes every row of the table and reopens.
  void empty_table();
  // Deletes the current row.
  void remove();
  CursorState state() const { return state_; }

  Value field(std::string_view name) const;
  // The field at a place of columns() (column_index resolves a name once for
  // a whole pass over the rows). StoreError outside columns().
  Value field_at(int column) const;
  std::string text(std::string_view name) const { return value_text(field(name)); }
  std::int64_t integer(std::string_view name) const { return value_int(field(name)); }
  double number(std::string_view name) const { return value_float(field(name)); }
  bool boolean(std::string_view name) const { return value_bool(field(name)); }
  bool null(std::string_view name) const { return is_null(field(name)); }
  // Writes a field of the row in edit or insert; fires on_field_change.
  void set_field(std::string_view name, const Value& value);

  void set_read_only(std::string_view name, bool read_only);
  bool read_only(std::string_view name) const;

  // Filter text: comparisons "field='literal'" or "field<>'literal'" joined by
  // "and"; a trailing "*" in an '=' literal means "begins with".
  void set_filter(std::string text);
  void set_filtered(bool on);
  const std::string& filter() const { return filter_text_; }

  const std::vector<std::string>& columns() const { return columns_; }
  int column_index(std::string_view name) const;  // -1 when absent
  bool editable() const { return table_ != nullptr; }

  // Notices: after every change of state, and after every field write.
  std::function<void(Cursor&)> on_state_change;
  std::function<void(Cursor&, const std::string& field)> on_field_change;

 private:
  struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;
  };
  struct Condition {
    int column;
    bool equal;
    bool prefix;
    std::string literal;
  };

  Cursor(Database& db, const TableDef* table, std::string sql, Params params);
  void load();
  void apply_filter();
  bool passes(const Row& r) const;
  void set_state(CursorState s);
  const std::vector<Value>& current_values() const;
  void require_row() const;
  void position_on_rowid(std::int64_t rowid);

  Database* db_;
  const TableDef* table_;
  std::string sql_;
  Params params_;
  std::vector<std::string> columns_;
  std::vector<bool> read_only_;
  std::vector<Row> rows_;
  std::vector<int> visible_;
  int pos_ = 0;
  bool bof_ = true;
  CursorState state_ = CursorState::Inactive;
  std::vector<Value> buffer_;
  std::vector<bool> dirty_;
  std::string filter_text_;
  std::vector<Condition> conditions_;
  bool filtered_ = false;
};

}  // namespace taviron
