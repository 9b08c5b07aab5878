/*
 * Presents the niveau table to a grid by caching its rows and sending edits through one store
 * cursor. At most one row is in edit: setData() opens it and further cells of that row join it,
 * until a change in another row, post_pending() or reload() posts it. The row in edit is read from
 * the cursor and the others from the cache, so grid rows must follow the cursor's order.
 */
#include "gui/niveau_model.h"

#include "store/bd_p.h"
#include "store/value.h"

namespace taviron::gui {

NiveauModel::NiveauModel(Tbd& bd, QObject* parent) : QAbstractTableModel(parent), bd_(bd) { reload(); }

// The names must stay in the order of the Column enum, which indexes them; a column out of range
// gives an empty string.
const char* NiveauModel::field_name(int column) {
  static const char* const names[] = {"Niveau",     "Nb_noeud",   "Repliq",    "Nb_repliq1",
                                      "Nb_repliq2", "Nb_repliq3", "Nb_repliq4"};
  return column >= 0 && column < ColumnCount ? names[column] : "";
}

void NiveauModel::reload() {
  beginResetModel();
  // The pending row is posted through the old cursor, whose unposted changes would be lost when it
  // is replaced below.
  if (cursor_ && edit_row_ >= 0 && cursor_->state() == CursorState::Edit) cursor_->post();
  edit_row_ = -1;
  cursor_ = std::make_unique<Cursor>(bd_.table("niveau"));
  cursor_->set_read_only("Niveau", true);
  cursor_->set_read_only("Repliq", true);
  load_cache();
  endResetModel();
}

void NiveauModel::load_cache() {
  cache_.clear();
  for (cursor_->first(); !cursor_->eof(); cursor_->next()) {
    std::vector<Value> row;
    for (int c = 0; c < ColumnCount; ++c) row.push_back(cursor_->field(field_name(c)));
    cache_.push_back(std::move(row));
  }
}

void NiveauModel::post_pending() {
  if (edit_row_ < 0) return;
  int row = edit_row_;
  // Cleared before post(), so data() goes back to the cache for this row even if the post fails.
  edit_row_ = -1;
  if (cursor_->state() == CursorState::Edit) cursor_->post();
  load_cache();
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int NiveauModel::niveau_at(int row) const {
  if (row < 0 || row >= static_cast<int>(cache_.size())) return -1;
  return static_cast<int>(value_int(cache_[static_cast<std::size_t>(row)][ColNiveau]));
}

int NiveauModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cache_.size());
}

int NiveauModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant NiveauModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(cache_.size())) return {};
  if (role == Qt::TextAlignmentRole)
    return index.column() == ColRepliq ? QVariant(Qt::AlignCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // The cursor stays on the row in edit, so its fields show values typed but not yet posted.
  Value v = index.row() == edit_row_
                ? cursor_->field(field_name(index.column()))
                : cache_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  return QString::fromStdString(value_text(v));
}

QVariant NiveauModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return {};
  static const char* const titles[] = {"Niveau",        "Nombre de noeuds", "Replication",  "Nb.repliq. D1",
                                       "Nb.repliq. D2", "Nb.repliq. D3",    "Nb.repliq. D4"};
  return section >= 0 && section < ColumnCount ? QVariant(QString::fromUtf8(titles[section])) : QVariant();
}

Qt::ItemFlags NiveauModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() != ColNiveau && index.column() != ColRepliq) f |= Qt::ItemIsEditable;
  return f;
}

bool NiveauModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::string text = value.toString().trimmed().toStdString();
  Value v;
  // " 12 " is trimmed and stored as 12, while blank text skips the number check and passes on a
  // default Value.
  if (!text.empty()) {
    auto n = parse_int(text);
    if (!n) {
      emit refused(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(value.toString()));
      return false;
    }
    v = std::int64_t{*n};
  }
  int row = index.row();
  if (edit_row_ != row) {
    // The previous row must be posted before the cursor moves. Row 3 is then reached by three
    // steps from the first record.
    post_pending();
    cursor_->first();
    cursor_->move_by(row);
    if (cursor_->eof()) return false;
    cursor_->edit();
    edit_row_ = row;
  }
  cursor_->set_field(field_name(index.column()), v);
  if (cursor_->state() != CursorState::Edit) edit_row_ = -1;  // the guards cancelled the row
  // The whole row is signalled, since a cancelled edit also reverts its other cells.
  emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
  return true;
}

}  // namespace taviron::gui
