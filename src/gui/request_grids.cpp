/*
 * Puts computed counts and the demande table on screen through two kinds of Qt table model.
 * RequestGrids creates the models, then a view and a title for each; show_counts turns the core's
 * count rows into texts for the two RowsModel instances and makes CursorTableModel read its table
 * again. Until that first reload the demande grid has columns but no rows. An edit goes from the
 * cell's editor to setData, which parses the text, updates one row by rowid and reloads, while a
 * refused value comes back through the refused signal as a message.
 */
#include "gui/request_grids.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/gui_port.h"
#include "store/bd_p.h"
#include "store/errors.h"
#include "store/schema.h"
#include "store/value.h"

namespace taviron::gui {

namespace {

// Limits the editor of a text cell to the field's width.
class MaxLengthDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // The base class picks the editor from the type of the cell's value; a QString gives a
    // QLineEdit, and the cast below passes over an editor of another kind.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Number columns answer 0 and so get no limit; a text column of width 20 stops the typing at
    // 20 characters.
    int max = index.data(CursorTableModel::MaxLengthRole).toInt();
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && max > 0) line->setMaxLength(max);
    return editor;
  }
};

// The view belongs to parent, but setModel takes no ownership: the model needs an owner of its own
// that keeps it alive as long as the view.
QTableView* make_grid(QAbstractItemModel* model, const char* name, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(name);
  grid->setModel(model);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  QFont bold = grid->horizontalHeader()->font();
  bold.setBold(true);
  grid->horizontalHeader()->setFont(bold);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  grid->horizontalHeader()->setMinimumSectionSize(64);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // With the horizontal scroll bar off, no bar leads to a column outside the view, so the view's
  // size hint follows its contents.
  grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return grid;
}

// A grid under its title (bold, wrapped to the grid's width), the title's
// buddy the grid.
QVBoxLayout* titled(QTableView* grid, const char* title, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(title), parent);
  // The grid must have its name by now: DBGrid1 gives DBGrid1_titre.
  label->setObjectName(grid->objectName() + QStringLiteral("_titre"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setWordWrap(true);
  label->setBuddy(grid);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(label);
  column->addWidget(grid, 1);
  return column;
}

}  // namespace

// ---- RowsModel

RowsModel::RowsModel(QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)) {}

// The reset tells the attached views to drop their indexes and ask for the row count again, so
// rows_ must change between the two calls.
void RowsModel::set_rows(std::vector<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows: Qt asks with a valid parent for the children of a cell, and the
  // answer must be 0.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole) return {};
  const QStringList& row = rows_[static_cast<std::size_t>(index.row())];
  // A row with fewer texts than there are titles shows empty cells at its end instead of being
  // read past its end.
  return index.column() < row.size() ? row[index.column()] : QString();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= titles_.size())
    return {};
  return titles_[section];
}

// ---- CursorTableModel

CursorTableModel::CursorTableModel(Tbd& bd, const char* table, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), bd_(bd), table_(table), columns_(std::move(columns)) {
  // numeric_ and widths_ are filled in step with columns_, so one column number indexes all three.
  // A number field gets width 0, which MaxLengthRole reports as no limit.
  const TableDef& def = table_def(table_);
  for (const Column& c : columns_) {
    const ColumnDef& col = column_def(def, c.field);
    numeric_.push_back(col.type != ColType::Text);
    widths_.push_back(col.type == ColType::Text ? col.width : 0);
  }
  // Joins the key fields, quoted, into an order by list: a key of A and B gives "A", "B".
  for (const std::string& k : def.key) order_ += (order_.empty() ? "\"" : ", \"") + k + "\"";
  if (order_.empty()) order_ = "rowid";
  // The rows are read when the window showing the grid is first shown
  // (reload), not when the window is built.
}

// The first call creates the RowWindow, later ones make the same window read again.
void CursorTableModel::reload() {
  beginResetModel();
  if (rows_) {
    rows_->reload();
  } else {
    // The fields' places are resolved once, when the window's select is prepared.
    std::vector<std::string> fields;
    // The fields are selected in the order of columns_, so data and setData can use the model's
    // column number as the place in a row.
    for (const Column& c : columns_)
      fields.push_back("\"" + column_def(table_def(table_), c.field).name + "\"");
    rows_ = std::make_unique<RowWindow>(bd_.db(), table_def(table_).name, std::move(fields), order_);
  }
  endResetModel();
}

int CursorTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !rows_ ? 0 : rows_->count();
}

int CursorTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const {
  // rowCount() is 0 as long as rows_ is null, so this test also keeps the read below from using a
  // window not yet created.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto col = static_cast<std::size_t>(index.column());
  if (role == MaxLengthRole) return widths_[col];
  if (role == Qt::TextAlignmentRole)
    return numeric_[col] ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // The window is modal: nothing else writes the table while it shows it;
  // a failed read is shown, the cell left empty.
  QString text;
  if (!run_guarded_later([&] { text = QString::fromStdString(value_text(rows_->row(index.row())[col])); }))
    return {};
  return text;
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
    return {};
  return QString::fromUtf8(columns_[static_cast<std::size_t>(section)].title);
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool CursorTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
  const auto col = static_cast<std::size_t>(index.column());
  // The text as typed is kept for the message; blanks around a number are dropped, so " 12 " is
  // read as 12, while a text field keeps its blanks.
  QString typed = value.toString();
  std::string text = (numeric_[col] ? typed.trimmed() : typed).toStdString();
  // An empty entry skips the parsing and leaves v as a default-constructed Value, for number and
  // text fields alike.
  Value v;
  if (!text.empty()) {
    if (numeric_[col]) {
      auto n = parse_int(text);
      if (!n) {
        emit refused(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(typed));
        return false;
      }
      v = std::int64_t{*n};
    } else {
      v = text;
    }
  }
  try {
    // An unchanged value counts as accepted, with no update and no reload. The read is inside the
    // try because it can fail as well.
    if (v == rows_->row(index.row())[col]) return true;
    const std::string field = column_def(table_def(table_), columns_[col].field).name;
    // The rowid finds the row even when the edited field is part of the key. Value and rowid are
    // bound in the order of the two question marks.
    bd_.db().exec("update \"" + table_def(table_).name + "\" set \"" + field + "\"=? where rowid=?",
                  {v, rows_->rowid(index.row())});
  } catch (const TavironError& e) {
    // Returning before the reload leaves the model's rows and the view's indexes as they were.
    emit refused(QString::fromStdString(e.what()));
    return false;
  }
  // A changed key moves the row: the grid follows the table's order.
  reload();
  return true;
}

// ---- RequestGrids

RequestGrids::RequestGrids(Tbd& bd, QWidget* parent)
    : QWidget(parent),
      item_client_(new RowsModel(
          {QStringLiteral("Donnée"), QStringLiteral("Client"), QStringLiteral("Nombre")}, this)),
      item_kind_client_(new RowsModel({QStringLiteral("Donnée"), QStringLiteral("Client"),
                                       QStringLiteral("R - W"), QStringLiteral("Nombre")},
                                      this)),
      demande_(new CursorTableModel(
          bd, "demande", {{"RW", "R - W"}, {"Dt", "Donnée"}, {"Client", "Client"}, {"Debut", "Debut"}},
          this)) {
  setObjectName("request_grids");
  QTableView* left = make_grid(item_client_, "DBGrid2", this);
  QTableView* middle = make_grid(item_kind_client_, "DBGrid3", this);
  demande_grid_ = make_grid(demande_, "DBGrid1", this);
  left->setEditTriggers(QAbstractItemView::NoEditTriggers);
  middle->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The delegate is a child of the grid because setItemDelegate takes no ownership.
  demande_grid_->setItemDelegate(new MaxLengthDelegate(demande_grid_));
  demande_grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(titled(left, kItemClientTitle, this));
  layout->addLayout(titled(middle, kItemKindClientTitle, this));
  // The stretch takes the spare width, which pushes the demande column to the right edge.
  layout->addStretch(1);
  layout->addLayout(titled(demande_grid_, kDemandeTitle, this));  // aligned right
  connect(demande_, &CursorTableModel::refused, this, [this](const QString& m) { show_message(this, m); });
}

void RequestGrids::show_counts(const std::vector<ItemClientCount>& by_item_client,
                               const std::vector<ItemKindClientCount>& by_item_kind_client) {
  std::vector<QStringList> left;
  // The texts must follow the order of the titles given in the constructor, since RowsModel
  // matches them by position.
  for (const ItemClientCount& r : by_item_client)
    left.push_back({QString::fromStdString(r.dt), QString::fromStdString(r.client), QString::number(r.nbre)});
  item_client_->set_rows(std::move(left));
  std::vector<QStringList> middle;
  // Here the kind comes between client and count, as in the four titles of the middle grid.
  for (const ItemKindClientCount& r : by_item_kind_client)
    middle.push_back({QString::fromStdString(r.dt), QString::fromStdString(r.client),
                      QString::fromStdString(r.rw), QString::number(r.nbre)});
  item_kind_client_->set_rows(std::move(middle));
  // The counts come from the arguments but the demande rows from the store, so the caller has to
  // have written them before this call.
  demande_->reload();
}

}  // namespace taviron::gui
