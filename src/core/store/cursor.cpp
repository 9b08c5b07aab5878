/*
 * Keeps a full in-memory copy of a table's or a query's rows and moves a position over it. load()
 * runs the stored select into rows_, apply_filter() lists the indices of the rows that pass in
 * visible_, and pos_ is an index into visible_, equal to record_count() when past the end. Edits
 * go to buffer_ and dirty_ until post() turns them into one SQL statement, reloads and finds the
 * row again by rowid. Only cursors with a table_ can be edited. Most moves post a pending edit
 * first, so a failed write stops the move.
 */
#include "store/cursor.h"

#include <algorithm>
#include <cctype>

#include "store/database.h"
#include "store/errors.h"
#include "store/schema.h"

namespace taviron {

namespace {

// The casts matter because isspace is undefined for negative char values, which the bytes of
// accented UTF-8 letters can be.
std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

Cursor::Cursor(Database& db, const TableDef* table, std::string sql, Params params)
    : db_(&db), table_(table), sql_(std::move(sql)), params_(std::move(params)) {}

// The select puts rowid before the table's own columns; load() relies on that place to split it
// off. A key of a and b gives order by "a", "b". The cursor keeps the address of the definition,
// which must therefore outlive it.
Cursor Cursor::over_table(Database& db, std::string_view table_name) {
  const TableDef& def = table_def(table_name);
  std::string sql = "select rowid, * from \"" + def.name + "\"";
  if (!def.key.empty()) {
    sql += " order by ";
    for (std::size_t i = 0; i < def.key.size(); ++i) sql += (i ? ", \"" : "\"") + def.key[i] + "\"";
  } else {
    sql += " order by rowid";
  }
  Cursor c(db, &def, std::move(sql), {});
  c.open();
  return c;
}

Cursor Cursor::over_query(Database& db, std::string sql, Params params) {
  Cursor c(db, nullptr, std::move(sql), std::move(params));
  c.open();
  return c;
}

// Leaves pos_ as it was, possibly beyond the new end, so each caller sets or clamps the position
// afterwards.
void Cursor::load() {
  Statement st = db_->prepare(sql_);
  for (const auto& [name, value] : params_) st.bind(name.front() == ':' ? name : ":" + name, value);
  // Column 0 is the added rowid for a table, so field columns start at 1; a query has no such
  // column and starts at 0.
  int offset = table_ ? 1 : 0;
  int n = st.column_count() - offset;
  columns_.clear();
  for (int i = 0; i < n; ++i) columns_.push_back(st.column_name(i + offset));
  // The marks outlive a reload as long as the number of columns stays the same.
  if (read_only_.size() != columns_.size()) read_only_.assign(columns_.size(), false);
  rows_.clear();
  while (st.step()) {
    Row r;
    // Rows of a query have no rowid here, so their ordinal stands in, and refresh() then returns
    // to the same ordinal.
    r.rowid = table_ ? st.column_int(0) : static_cast<std::int64_t>(rows_.size());
    r.values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) r.values.push_back(st.column(i + offset));
    rows_.push_back(std::move(r));
  }
  apply_filter();
}

void Cursor::open() {
  load();
  pos_ = 0;
  bof_ = true;
  set_state(CursorState::Browse);
}

// The statement, its parameters and the filter stay, so open() can fill the cursor again. With
// visible_ empty, eof() holds.
void Cursor::close() {
  rows_.clear();
  visible_.clear();
  set_state(CursorState::Inactive);
}

// The rowid is taken before load() replaces rows_. If that row is gone or filtered out, the old
// index is kept, limited to the new count.
void Cursor::refresh() {
  std::optional<std::int64_t> rowid;
  if (!eof()) rowid = rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(pos_)])].rowid;
  int old = pos_;
  load();
  if (rowid) position_on_rowid(*rowid);
  if (!rowid || eof()) pos_ = std::min(old, record_count());
}

void Cursor::position_on_rowid(std::int64_t rowid) {
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    if (rows_[static_cast<std::size_t>(visible_[i])].rowid == rowid) {
      pos_ = static_cast<int>(i);
      return;
    }
  }
  // The row no longer exists or the filter hides it: the cursor stands past the end and eof()
  // holds.
  pos_ = record_count();
}

void Cursor::first() {
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  pos_ = 0;
  bof_ = true;
}

void Cursor::next() {
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  if (pos_ < record_count()) ++pos_;
  bof_ = false;
}

void Cursor::prior() {
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  if (pos_ > 0) {
    --pos_;
    bof_ = false;
  } else {
    bof_ = true;
  }
}

void Cursor::last() {
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  // On an empty set this gives 0, which equals record_count(), so eof() is still true.
  pos_ = std::max(0, record_count() - 1);
  bof_ = false;
}

int Cursor::move_by(int n) {
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  int target = std::clamp(pos_ + n, 0, std::max(0, record_count() - 1));
  // The clamp alone stops at the last row; a forward move that overshoots must end past it. With
  // 10 rows and pos_ 7, move_by(5) clamps to 9, then becomes 10, and returns 3.
  if (n > 0 && pos_ + n >= record_count()) target = record_count();
  int moved = target - pos_;
  pos_ = target;
  bof_ = (n < 0 && moved != n) || (pos_ == 0 && n <= 0);
  return moved;
}

bool Cursor::eof() const { return pos_ >= record_count(); }

int Cursor::record_number() const { return eof() ? 0 : pos_ + 1; }

// Compares the text forms of the values in a linear scan, so a number matches a string that reads
// the same. Without a match neither the position nor a pending edit is touched.
bool Cursor::locate(std::string_view field, const Value& value, bool case_insensitive) {
  int col = column_index(field);
  if (col < 0) throw StoreError("Champ inconnu : " + std::string(field));
  std::string wanted = value_text(value);
  if (case_insensitive) wanted = to_lower(wanted);
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    std::string have =
        value_text(rows_[static_cast<std::size_t>(visible_[i])].values[static_cast<std::size_t>(col)]);
    if (case_insensitive) have = to_lower(have);
    if (have == wanted) {
      if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
      pos_ = static_cast<int>(i);
      bof_ = false;
      return true;
    }
  }
  return false;
}

bool Cursor::find_key(const std::vector<Value>& key) {
  // The key must have one value for each key column, in the order of the table definition.
  if (!table_ || table_->key.size() != key.size()) throw StoreError("Recherche sur une clé inexistante");
  std::vector<int> cols;
  for (const auto& k : table_->key) cols.push_back(column_index(k));
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    const Row& r = rows_[static_cast<std::size_t>(visible_[i])];
    bool match = true;
    for (std::size_t k = 0; k < cols.size() && match; ++k)
      match = value_text(r.values[static_cast<std::size_t>(cols[k])]) == value_text(key[k]);
    if (match) {
      pos_ = static_cast<int>(i);
      bof_ = false;
      return true;
    }
  }
  return false;
}

// The state is stored before the notice, so the handler sees the new one. The notice also fires
// when the state is set to what it already was, as when open() runs on a cursor in Browse.
void Cursor::set_state(CursorState s) {
  state_ = s;
  if (on_state_change) on_state_change(*this);
}

void Cursor::require_row() const {
  if (eof()) throw StoreError("Aucun enregistrement courant");
}

void Cursor::edit() {
  if (!table_) throw StoreError("Impossible de modifier un ensemble de données en lecture seule");
  // A second call keeps the buffered changes; copying the row again would discard them.
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) return;
  require_row();
  buffer_ = rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(pos_)])].values;
  // Nothing is marked yet: post() writes only the columns that set_field() touches after this.
  dirty_.assign(columns_.size(), false);
  set_state(CursorState::Edit);
}

void Cursor::insert() { append(); }

// pos_ does not move, so cancel() returns to the row that was current before. The new row gets its
// place in the order only when post() reloads.
void Cursor::append() {
  if (!table_) throw StoreError("Impossible de modifier un ensemble de données en lecture seule");
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) post();
  buffer_.assign(columns_.size(), std::monostate{});
  dirty_.assign(columns_.size(), false);
  set_state(CursorState::Insert);
}

// The state changes last. If the engine refuses the statement, the exception leaves the cursor in
// Edit or Insert with its buffer intact, and the caller can correct the field or cancel.
void Cursor::post() {
  if (state_ != CursorState::Edit && state_ != CursorState::Insert) return;
  std::int64_t rowid = 0;
  if (state_ == CursorState::Edit) {
    rowid = rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(pos_)])].rowid;
    std::string sql = "update \"" + table_->name + "\" set ";
    std::vector<Value> params;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (!dirty_[i]) continue;
      if (!params.empty()) sql += ", ";
      sql += "\"" + columns_[i] + "\"=?";
      params.push_back(buffer_[i]);
    }
    // With no field touched no update is sent, but the rows are still read again. Fields a and b
    // touched give set "a"=?, "b"=? where rowid=?, with the rowid as third parameter.
    if (!params.empty()) {
      sql += " where rowid=?";
      params.push_back(rowid);
      db_->exec(sql, params);
    }
  } else {
    std::string cols, marks;
    std::vector<Value> params;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      // Null columns are left out so that the table's defaults apply to them; that includes a
      // field explicitly set to null.
      if (is_null(buffer_[i])) continue;
      if (!params.empty()) {
        cols += ", ";
        marks += ", ";
      }
      cols += "\"" + columns_[i] + "\"";
      marks += "?";
      params.push_back(buffer_[i]);
    }
    // SQLite takes no empty column list, so a row of nulls needs the "default values" form.
    std::string sql = params.empty()
                          ? "insert into \"" + table_->name + "\" default values"
                          : "insert into \"" + table_->name + "\" (" + cols + ") values (" + marks + ")";
    db_->exec(sql, params);
    rowid = db_->last_insert_rowid();
  }
  load();
  // The reload may put the row at another place in the key order, so it is searched again before
  // the Browse notice goes out.
  position_on_rowid(rowid);
  set_state(CursorState::Browse);
}

void Cursor::cancel() {
  if (state_ != CursorState::Edit && state_ != CursorState::Insert) return;
  buffer_.clear();
  dirty_.clear();
  if (pos_ > record_count()) pos_ = record_count();
  set_state(CursorState::Browse);
}

void Cursor::empty_table() {
  if (!table_) throw StoreError("Impossible de vider un ensemble de données en lecture seule");
  // Drops a pending edit first, so that it is not left over for the reopened, empty table.
  cancel();
  db_->exec("delete from \"" + table_->name + "\"");
  open();
}

void Cursor::remove() {
  if (!table_) throw StoreError("Impossible de modifier un ensemble de données en lecture seule");
  cancel();
  require_row();
  std::int64_t rowid = rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(pos_)])].rowid;
  db_->exec("delete from \"" + table_->name + "\" where rowid=?", {rowid});
  int old = pos_;
  load();
  // The same index now holds the row that followed the deleted one. Deleting the last of 5 rows
  // leaves pos_ 4 with 4 rows, so eof() is true.
  pos_ = std::min(old, record_count());
}

const std::vector<Value>& Cursor::current_values() const {
  // While editing, reads see the unsaved values. Checking this first also lets a new row be read
  // when the table is empty. The reference holds only until the buffer or the rows are replaced.
  if (state_ == CursorState::Edit || state_ == CursorState::Insert) return buffer_;
  require_row();
  return rows_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(pos_)])].values;
}

Value Cursor::field(std::string_view name) const {
  int col = column_index(name);
  if (col < 0) throw StoreError("Champ inconnu : " + std::string(name));
  return current_values()[static_cast<std::size_t>(col)];
}

Value Cursor::field_at(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= columns_.size())
    throw StoreError("Champ inconnu : colonne " + std::to_string(column));
  return current_values()[static_cast<std::size_t>(column)];
}

void Cursor::set_field(std::string_view name, const Value& value) {
  int col = column_index(name);
  if (col < 0) throw StoreError("Champ inconnu : " + std::string(name));
  if (state_ != CursorState::Edit && state_ != CursorState::Insert)
    throw StoreError("L'ensemble de données n'est pas en mode édition ou insertion");
  if (read_only_[static_cast<std::size_t>(col)])
    throw StoreError("Le champ '" + columns_[static_cast<std::size_t>(col)] + "' ne peut pas être modifié");
  buffer_[static_cast<std::size_t>(col)] = value;
  dirty_[static_cast<std::size_t>(col)] = true;
  // The value and its mark are in place before the notice, so the handler reads the new value
  // through field(). It gets the column's own spelling, not the caller's.
  if (on_field_change) on_field_change(*this, columns_[static_cast<std::size_t>(col)]);
}

void Cursor::set_read_only(std::string_view name, bool read_only) {
  int col = column_index(name);
  if (col < 0) throw StoreError("Champ inconnu : " + std::string(name));
  read_only_[static_cast<std::size_t>(col)] = read_only;
}

bool Cursor::read_only(std::string_view name) const {
  int col = column_index(name);
  // An unknown name counts as writable here, whereas set_read_only() throws for one.
  return col >= 0 && read_only_[static_cast<std::size_t>(col)];
}

// Ignores case; when a query returns two columns of the same name, the first one is found.
int Cursor::column_index(std::string_view name) const {
  std::string n = to_lower(name);
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (to_lower(columns_[i]) == n) return static_cast<int>(i);
  return -1;
}

// Builds the conditions in a local list and stores them only when the whole text is valid, so an
// error leaves the former filter in force.
void Cursor::set_filter(std::string text) {
  std::vector<Condition> conds;
  std::string rest = text;
  // Split on the keyword "and" outside quotes.
  std::vector<std::string> parts;
  {
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      char c = rest[i];
      if (c == '\'') quoted = !quoted;
      // Needs five characters: a blank, "and", a blank. The length test keeps the last index
      // inside the text, and adding 4 plus the loop's own step skips all five.
      if (!quoted && i + 5 <= rest.size() && std::isspace(static_cast<unsigned char>(c)) &&
          to_lower(rest.substr(i + 1, 3)) == "and" && std::isspace(static_cast<unsigned char>(rest[i + 4]))) {
        parts.push_back(cur);
        cur.clear();
        i += 4;
        continue;
      }
      cur += c;
    }
    // A blank text gives no part, hence no condition, and every row passes. A blank part after an
    // "and" is kept so that the loop below rejects it.
    if (!trim(cur).empty() || !parts.empty()) parts.push_back(cur);
  }
  for (const auto& raw : parts) {
    std::string p = trim(raw);
    std::size_t q = p.find('\'');
    // The size test makes sure the closing quote is not the opening one.
    if (q == std::string::npos || p.size() < q + 2 || p.back() != '\'')
      throw StoreError("Filtre invalide : " + text);
    std::string lhs = trim(p.substr(0, q));
    bool equal = true;
    if (lhs.size() >= 2 && lhs.substr(lhs.size() - 2) == "<>") {
      equal = false;
      lhs = trim(lhs.substr(0, lhs.size() - 2));
    } else if (!lhs.empty() && lhs.back() == '=') {
      lhs = trim(lhs.substr(0, lhs.size() - 1));
    } else {
      throw StoreError("Filtre invalide : " + text);
    }
    int col = column_index(lhs);
    if (col < 0) throw StoreError("Champ inconnu dans le filtre : " + lhs);
    std::string literal = p.substr(q + 1, p.size() - q - 2);
    // name='ab*' becomes the prefix "ab"; in name<>'ab*' the star is an ordinary character.
    bool prefix = equal && !literal.empty() && literal.back() == '*';
    if (prefix) literal.pop_back();
    conds.push_back({col, equal, prefix, literal});
  }
  filter_text_ = std::move(text);
  conditions_ = std::move(conds);
  if (filtered_) {
    apply_filter();
    pos_ = 0;
  }
}

void Cursor::set_filtered(bool on) {
  filtered_ = on;
  apply_filter();
  pos_ = 0;
  bof_ = true;
}

bool Cursor::passes(const Row& r) const {
  for (const auto& c : conditions_) {
    std::string v = value_text(r.values[static_cast<std::size_t>(c.column)]);
    bool match = c.prefix ? v.compare(0, c.literal.size(), c.literal) == 0 && v.size() >= c.literal.size()
                          : v == c.literal;
    // For "<>" the flag equal is false, so a row whose text matches is the one refused. The
    // comparison respects case, unlike the default of locate().
    if (match != c.equal) return false;
  }
  return true;
}

// Stores indices in the order of rows_, so the filtered view keeps the sort order. They are stale
// as soon as rows_ changes, which is why load() ends here.
void Cursor::apply_filter() {
  visible_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (!filtered_ || passes(rows_[i])) visible_.push_back(static_cast<int>(i));
}

}  // namespace taviron
