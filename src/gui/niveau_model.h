// The level grid's model: a Qt table model over the core Cursor of niveau,
// so the level-table guards apply to what the user types. A changed row
// stays in edit until the grid leaves it (post_pending). Used by the
// structure window.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "store/cursor.h"

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class NiveauModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Column order of the grid.
  enum Column {
    ColNiveau,
    ColNbNoeud,
    ColRepliq,
    ColRepliq1,
    ColRepliq2,
    ColRepliq3,
    ColRepliq4,
    ColumnCount
  };

  NiveauModel(Tbd& bd, QObject* parent = nullptr);
  // Reads niveau again (after the core wrote it); a pending edit is posted first.
  void reload();
  // Posts the row in edit, if any.
  void post_pending();
  // The Niveau of a grid row, -1 when out of range.
  int niveau_at(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Writes one count through the cursor; a count the guards refuse is
  // reverted with the rest of the row's unposted changes. A text that is not
  // a whole number is refused with a message (returns false).
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void refused(const QString& message);

 private:
  void load_cache();
  static const char* field_name(int column);

  Tbd& bd_;
  std::unique_ptr<Cursor> cursor_;
  std::vector<std::vector<Value>> cache_;  // the posted rows, in key order
  int edit_row_ = -1;
};

}  // namespace taviron::gui
