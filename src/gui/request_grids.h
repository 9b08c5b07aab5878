// The three request grids shared by the request and parameters windows: two
// read-only count grids over rows the core computed, and the demande grid,
// editable in place, its rows read from the store a page at a time as they
// come into view (RowWindow). The windows own one RequestGrids each and
// reload it after every core step.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "store/row_window.h"
#include "workload/distrib_req_p.h"

class QTableView;

namespace taviron {
class Tbd;
}

namespace taviron::gui {

// A read-only table of texts with fixed column titles.
class RowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  RowsModel(QStringList titles, QObject* parent = nullptr);
  // Replaces every row; each row holds one text per title.
  void set_rows(std::vector<QStringList> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList titles_;
  std::vector<QStringList> rows_;
};

// An editable grid over some fields of a table, rows in key order, read a
// page at a time. Each cell typed in is written to its row at once; a value
// the store refuses (a duplicate key, a text that is not a whole number for
// a number field) leaves the row as it was and is reported by `refused`.
class CursorTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    const char* field;
    const char* title;
  };
  // Role giving the greatest number of characters a text field takes (0: none).
  static constexpr int MaxLengthRole = Qt::UserRole + 1;

  CursorTableModel(Tbd& bd, const char* table, std::vector<Column> columns, QObject* parent = nullptr);
  // Reads the table again.
  void reload();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void refused(const QString& message);

 private:
  Tbd& bd_;
  std::string table_;
  std::vector<Column> columns_;
  std::vector<bool> numeric_;
  std::vector<int> widths_;
  std::string order_;                // the table's key (rowid without one)
  std::unique_ptr<RowWindow> rows_;  // the rows, in key order
};

// The titles above the three grids.
inline const char* const kItemClientTitle = "Requêtes par donnée et client";
inline const char* const kItemKindClientTitle = "Requêtes par donnée, type (0 lecture, 1 écriture) et client";
inline const char* const kDemandeTitle = "Requêtes tirées (modifiables)";

// The three grids side by side, each under its title (a label whose buddy is
// the grid, named after it with "_titre"): requests per item and client
// (left), per item, kind and client (middle), and the demande rows (right,
// editable).
class RequestGrids : public QWidget {
  Q_OBJECT
 public:
  explicit RequestGrids(Tbd& bd, QWidget* parent = nullptr);
  // Shows the count rows the core loaded and reads demande again.
  void show_counts(const std::vector<ItemClientCount>& by_item_client,
                   const std::vector<ItemKindClientCount>& by_item_kind_client);

  RowsModel* item_client_model() const { return item_client_; }
  RowsModel* item_kind_client_model() const { return item_kind_client_; }
  CursorTableModel* demande_model() const { return demande_; }
  QTableView* demande_grid() const { return demande_grid_; }

 private:
  RowsModel* item_client_;
  RowsModel* item_kind_client_;
  CursorTableModel* demande_;
  QTableView* demande_grid_;
};

}  // namespace taviron::gui
