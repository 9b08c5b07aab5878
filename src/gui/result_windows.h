// The grid windows of "&Resultats": "Requêtes" (the request sequence with
// every strategy's response time, the two workload counts, the threshold and
// the protocol) and "Chemins Clients--Destinations" (the client rows of the
// tree). Read-only views of what the core returns; every grid exports its
// rows as CSV from its context menu and from the window's toolbar. The
// request grid reads its rows from the store a page at a time (RowWindow):
// only the rows in view are held, and its CSV is written as it is read.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

#include "results/resultats_p.h"

class QAction;
class QLabel;
class QRadioButton;
class QTableView;
class QToolBar;

namespace taviron::gui {

// A read-only model over a Grid: its titles, its rows as figure_text shows
// them — the rows the grid holds, or those of a RowWindow over the grid's
// fields, read as they come into view.
class FigureModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit FigureModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void set_grid(Grid grid);
  // The grid's titles and fields (its rows left empty), the rows read from `rows`.
  void set_grid(Grid shape, std::unique_ptr<RowWindow> rows);
  const Grid& grid() const { return grid_; }
  // The values of a row, as the grid shows them.
  const std::vector<Value>& row(int r) const;
  // Every row in order, one at a time (the window's rows read again in one pass).
  void each_row(const RowVisitor& visit) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  Grid grid_;
  std::unique_ptr<RowWindow> rows_;
};

// A grid window's common part: grids with bold titles, each with its
// export action in its context menu; the toolbar's button exports the grid
// that last had the focus (the first one until then).
class GridWindow : public QDialog {
  Q_OBJECT
 public:
  explicit GridWindow(QWidget* parent = nullptr);
  QToolBar* tool_bar() const { return tool_bar_; }
  QAction* csv_action() const { return csv_action_; }
  // Writes a grid's rows as CSV; throws UserError on failure.
  static void save_csv(const FigureModel& model, const QString& file);

 protected:
  // A grid over a new model, registered for export.
  QTableView* add_grid(const char* name, FigureModel*& model);

 private:
  void export_csv(FigureModel* model);
  QToolBar* tool_bar_;
  QAction* csv_action_;
  FigureModel* current_ = nullptr;
};

class ResultatsWindow : public GridWindow {
  Q_OBJECT
 public:
  explicit ResultatsWindow(QWidget* parent = nullptr);
  // Shows the grids and the two settings; the request grid's rows from
  // `requests` when given (grids.requests then holds only its titles and fields).
  void show_grids(ResultGrids grids, std::unique_ptr<RowWindow> requests = nullptr);

  FigureModel* requests_model() const { return requests_; }
  FigureModel* by_client_model() const { return by_client_; }
  FigureModel* by_kind_model() const { return by_kind_; }
  QLabel* seuil_label() const { return seuil_; }
  QRadioButton* coherence_button(int i) const { return i == 0 ? rowa_ : vote_; }

 private:
  FigureModel* requests_ = nullptr;
  FigureModel* by_client_ = nullptr;
  FigureModel* by_kind_ = nullptr;
  QLabel* seuil_;
  QRadioButton* rowa_;
  QRadioButton* vote_;
};

class CheminWindow : public GridWindow {
  Q_OBJECT
 public:
  explicit CheminWindow(QWidget* parent = nullptr);
  void show_paths(Grid grid);
  FigureModel* model() const { return model_; }

 private:
  FigureModel* model_ = nullptr;
};

}  // namespace taviron::gui
