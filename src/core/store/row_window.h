// A table's rows in a fixed order, read a page at a time: what the desktop's
// grids and charts of hundreds of thousands of rows show. The rowid of every
// row in that order is held (8 bytes a row); the values only of the few pages
// last asked for. The fields are select expressions of the program's own
// (column names of the table, or expressions over them), resolved once when
// the window is built; maxima and whole passes are the engine's. Called by
// the result grids, the history chart and the demande grid of the desktop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/value.h"

namespace taviron {

class RowWindow {
 public:
  // Rows read per page, and pages kept.
  static constexpr int kPageRows = 256;
  static constexpr int kPagesKept = 4;

  // The rows of `table` ordered by `order` (an order-by list that orders
  // every row, such as the table's key), each with the values of `fields`.
  // Reads the order at once; throws StoreError when the table or a field
  // cannot be read.
  RowWindow(Database& db, std::string table, std::vector<std::string> fields, std::string order);

  // Reads the order again (rows added, removed or moved since); forgets the pages.
  void reload();

  int count() const { return static_cast<int>(rowids_.size()); }
  int field_count() const { return static_cast<int>(fields_.size()); }
  // The rowid of a row; StoreError outside 0 .. count()-1.
  std::int64_t rowid(int row) const;
  // The values of a row, read with its page when that page is not kept. The
  // reference holds until the next call. StoreError outside 0 .. count()-1,
  // or when the row was removed from the table since the order was read.
  const std::vector<Value>& row(int row);

  // Every row in order, one at a time, none kept (one pass of the engine).
  void each(const std::function<void(const std::vector<Value>&)>& visit);
  // The greatest value of an expression over the table (null without rows
  // or when every value is null).
  Value maximum(const std::string& expression);

 private:
  struct Page {
    int first = 0;
    std::vector<std::vector<Value>> rows;
  };
  const Page& page_of(int row);
  void check(int row) const;

  Database& db_;
  std::string table_;
  std::vector<std::string> fields_;
  std::string order_;
  Statement by_rowid_;
  std::vector<std::int64_t> rowids_;
  std::deque<Page> pages_;  // the last read at the front
};

}  // namespace taviron
