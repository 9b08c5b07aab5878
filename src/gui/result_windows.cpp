/*
 * Shows result grids read-only and exports them as CSV. FigureModel serves the table views from
 * one of two sources, the rows in its Grid or a RowWindow over the store; a non-null rows_ selects
 * the second. GridWindow supplies the toolbar, the export of each grid and the record of which
 * grid the toolbar exports. The derived windows add their grids, place the toolbar in their own
 * layout and later fill the models, which start empty. CSV output goes through each_row, so it
 * covers the whole grid and not only the rows in view.
 */
#include "gui/result_windows.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/gui_port.h"
#include "gui/result_chart.h"
#include "results/chemin_p.h"

namespace taviron::gui {

void FigureModel::set_grid(Grid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  // Dropping an earlier RowWindow makes row, each_row and rowCount fall back to the grid's own
  // rows. The swap stays between the reset calls so that views discard their old indexes.
  rows_.reset();
  endResetModel();
}

void FigureModel::set_grid(Grid shape, std::unique_ptr<RowWindow> rows) {
  beginResetModel();
  grid_ = std::move(shape);
  // Only titles and fields are kept, so the grid never holds a second set of rows beside the
  // RowWindow; with null rows the model is simply empty.
  grid_.data.rows.clear();
  rows_ = std::move(rows);
  endResetModel();
}

const std::vector<Value>& FigureModel::row(int r) const {
  return rows_ ? rows_->row(r) : grid_.data.rows.at(static_cast<std::size_t>(r));
}

void FigureModel::each_row(const RowVisitor& visit) const {
  if (rows_) return rows_->each(visit);
  for (const auto& r : grid_.data.rows) visit(r);
}

int FigureModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gets 0, as Qt expects of a flat model.
  if (parent.isValid()) return 0;
  return rows_ ? rows_->count() : static_cast<int>(grid_.data.rows.size());
}

int FigureModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.titles.size());
}

QVariant FigureModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  // Other roles leave before the row is fetched, so a view asking for fonts or tooltips causes no
  // read of the store.
  if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
  // A row read from the store (the windows are modal: nothing else writes
  // the table while they show it); a failed read is shown, the cell left empty.
  Value v;
  // The cell is copied inside the guard, so an error in the read cannot escape into Qt's painting
  // code. The alignment needs the value too, since it depends on its type.
  if (!run_guarded_later([&] { v = row(index.row())[static_cast<std::size_t>(index.column())]; })) return {};
  if (role == Qt::DisplayRole) return figure_text(v);
  // Anything but text is aligned right, so numbers with the same count of decimals line up; text
  // keeps the view's default alignment.
  if (role == Qt::TextAlignmentRole && !std::holds_alternative<std::string>(v))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

QVariant FigureModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(grid_.titles[static_cast<std::size_t>(section)]);
  // The header view asks the model for its font, which is how the titles become bold without
  // styling each view.
  if (role == Qt::FontRole) {
    QFont f;
    f.setBold(true);
    return f;
  }
  return {};
}

GridWindow::GridWindow(QWidget* parent) : QDialog(parent) {
  tool_bar_ = new QToolBar(this);
  tool_bar_->setObjectName("grid_tools");
  tool_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  csv_action_ = tool_bar_->addAction(QStringLiteral("Exporter les données (CSV)…"));
  csv_action_->setObjectName("export_csv");
  connect(csv_action_, &QAction::triggered, this, [this] {
    // current_ is null until the first add_grid, and the button then does nothing.
    if (current_) export_csv(current_);
  });
  setWindowState(windowState() | Qt::WindowMaximized);
}

void GridWindow::save_csv(const FigureModel& model, const QString& file) {
  // The qualified name reaches the namespace function, which this member would otherwise hide.
  // Rows are handed over one by one through each_row, so those of a RowWindow need not all be in
  // memory.
  taviron::save_csv(
      model.grid().data.columns, [&](const RowVisitor& row) { model.each_row(row); }, file.toStdString());
}

// Creates the model and its view, both owned by the window, and returns the model through the
// caller's field. The caller still has to put the returned view in a layout.
QTableView* GridWindow::add_grid(const char* name, FigureModel*& model) {
  model = new FigureModel(this);
  auto* grid = new QTableView(this);
  grid->setObjectName(name);
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  grid->horizontalHeader()->setMinimumSectionSize(70);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  auto* action = new QAction(QStringLiteral("Exporter les données (CSV)…"), grid);
  action->setObjectName("grid_export_csv");
  FigureModel* m = model;
  connect(action, &QAction::triggered, this, [this, m] { export_csv(m); });
  // With this policy Qt builds the context menu from the actions added to the grid, so no menu
  // code is needed.
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  grid->addAction(action);
  if (!current_) current_ = model;
  // Connected after setModel, which creates the selection model. The grid whose current cell
  // changed last becomes the one the toolbar exports.
  connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, m] { current_ = m; });
  return grid;
}

void GridWindow::export_csv(FigureModel* model) {
  QString file = QFileDialog::getSaveFileName(this, csv_action_->text(), QString(),
                                              QStringLiteral("Données CSV (*.csv)"));
  // A cancelled file dialog returns an empty name, and nothing is written.
  if (file.isEmpty()) return;
  run_guarded(this, [&] { save_csv(*model, file); });
}

ResultatsWindow::ResultatsWindow(QWidget* parent) : GridWindow(parent) {
  setObjectName("resultats_f");
  setWindowTitle(QString::fromUtf8(kResultatsCaption));
  // The request grid is added first, which makes it the toolbar's export until a cell is selected
  // elsewhere.
  QTableView* top = add_grid("requests_grid", requests_);
  QTableView* left = add_grid("by_client_grid", by_client_);
  QTableView* right = add_grid("by_kind_grid", by_kind_);

  seuil_ = new QLabel(QStringLiteral("Seuil"), this);
  seuil_->setObjectName("seuil_label");
  QFont f = seuil_->font();
  f.setBold(true);
  seuil_->setFont(f);
  auto* group = new QGroupBox(QString::fromUtf8(kCoherenceCaption), this);
  group->setObjectName("coherence");
  rowa_ = new QRadioButton(QStringLiteral("ROWA"), group);
  vote_ = new QRadioButton(QStringLiteral("Vote majoritaire"), group);
  auto* radios = new QVBoxLayout(group);
  radios->addWidget(rowa_);
  radios->addWidget(vote_);
  // Disabling the group disables both radio buttons, so they display the setting and cannot change
  // it.
  group->setEnabled(false);

  auto* middle = new QVBoxLayout;
  middle->addWidget(seuil_);
  middle->addWidget(group);
  middle->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(left, 2);
  bottom->addLayout(middle, 1);
  bottom->addWidget(right, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->addWidget(tool_bar());
  layout->addWidget(top, 3);
  layout->addLayout(bottom, 2);
}

void ResultatsWindow::show_grids(ResultGrids grids, std::unique_ptr<RowWindow> requests) {
  seuil_->setText(QString::fromStdString(grids.seuil_label));
  // Qt refuses to uncheck the checked button of an auto-exclusive group, so exclusivity is lifted
  // while both are set. After a 0, a value of 2 clears both; with exclusivity on, the first would
  // stay checked.
  rowa_->setAutoExclusive(false);
  vote_->setAutoExclusive(false);
  rowa_->setChecked(grids.coherence == 0);
  vote_->setChecked(grids.coherence == 1);
  rowa_->setAutoExclusive(true);
  vote_->setAutoExclusive(true);
  // The pointer chooses the overload: with a RowWindow the grid gives only titles and fields,
  // without one its own rows are shown.
  if (requests)
    requests_->set_grid(std::move(grids.requests), std::move(requests));
  else
    requests_->set_grid(std::move(grids.requests));
  by_client_->set_grid(std::move(grids.by_client));
  by_kind_->set_grid(std::move(grids.by_kind));
}

CheminWindow::CheminWindow(QWidget* parent) : GridWindow(parent) {
  setObjectName("chemin_f");
  setWindowTitle(QString::fromUtf8(kCheminCaption));
  QTableView* grid = add_grid("chemin_grid", model_);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // The last column takes the width left over, so the grid fills the window.
  grid->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->addWidget(tool_bar());
  layout->addWidget(grid, 1);
}

void CheminWindow::show_paths(Grid grid) { model_->set_grid(std::move(grid)); }

}  // namespace taviron::gui
