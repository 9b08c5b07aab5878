// The main window "TAVIRON": the main menu, the start-up sequence, the
// structure view (node panels over the father lines, in a scroll area, under
// its bar: zoom, the item whose replicas are drawn, the legend) with its drag
// and popup editing, the progress display of long runs. Menu commands are
// looked up by the object name of their action and set with set_command.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "mainwindow/menu_p.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollArea;

namespace taviron {
class HomeLock;
class Tbd;
struct EditOutcome;
}  // namespace taviron

namespace taviron::gui {

class GuiUserPort;
class NodePanelWidget;
class TreeBar;
class TreeCanvas;
class Tdistrib_form;

class Tmenu_f : public QMainWindow {
  Q_OBJECT
 public:
  // The program folder holds data/ and sauv/; with a seed every random draw
  // of the run comes from one repeatable stream. Nothing is opened yet.
  explicit Tmenu_f(std::filesystem::path program_folder, std::optional<std::uint64_t> seed = std::nullopt,
                   QWidget* parent = nullptr);
  ~Tmenu_f() override;

  // The start-up sequence: takes the home's lock (another program on the
  // same home is refused with its process id), prepares the store, creates
  // the windows and commands, then the start-up menu states, the start-up
  // store steps and the first drawing. A failure is shown with its message,
  // the remaining steps are skipped and the window stays open with every
  // command that exists usable; returns false then.
  bool startup();
  // The data module; null until startup() prepared the store.
  Tbd* bd() const { return bd_.get(); }

  // A menu action by object name (items and sub-menus); null when unknown.
  QAction* action(const QString& name) const;
  // Makes the item named `name` run `handler` (replacing the "not available"
  // message). The handler runs guarded: core failures are shown.
  // Binds the menu item of that action name; std::logic_error for a name no
  // item has (a misspelt binding fails where the window is built).
  void set_command(const QString& name, std::function<void()> handler);
  // The items that no command is bound to (they would answer
  // kMsgNotAvailable), in menu order.
  QStringList unbound_items() const;
  // Enables the items that follow Simul.
  void apply_menu_states(const MenuStates& states);
  MenuStates menu_states() const;

  // dessiner: rebuilds the panels and lines from the tables for the item
  // drawn, at the zoom in force, scrolled back left.
  void redraw();
  // The item whose replicas the view draws (1 unless chosen in the bar);
  // setting it drops a pending replica move and redraws. While it is not 1
  // the popup's replica commands, which edit item 1, are disabled.
  int drawn_item() const { return drawn_item_; }
  void set_drawn_item(int item);
  // The view's zoom (1 = 100 %), kept across redraws. zoom_by keeps the tree
  // point under `anchor` (viewport pixels; the viewport's centre when unset)
  // where it is. fit_to_window: the whole tree in the view, as large as fits.
  double zoom() const;
  void set_zoom(double zoom);
  void zoom_by(double factor, std::optional<QPoint> anchor = std::nullopt);
  void fit_to_window();
  TreeBar* tree_bar() const { return tree_bar_; }
  // End of a drag of the node `dragged` onto `target` (nullopt: not a node).
  void end_drag(int dragged, std::optional<int> target);
  // Before the popup opens for a node: remembers it and sets the items' states.
  void prepare_popup(int ordre);
  QMenu* popup_menu() const { return popup_; }
  int popup_node() const { return popup_node_; }

  // "Distribution des &Noeuds" without the modal loop's caller: view_width,
  // the modal window, then the lookup and the drawing.
  void distrib_noeuds();
  // "&Aide".
  void show_help();

  TreeCanvas* canvas() const { return canvas_; }
  QScrollArea* scroll_area() const { return scroll_; }
  NodePanelWidget* panel(int ordre) const;
  // The structure window (created by startup()).
  Tdistrib_form* distrib_form() const { return distrib_form_; }
  QLabel* static_text() const { return static_text_; }
  QProgressBar* progress_bar(int i) const { return i == 1 ? progress1_ : progress2_; }

 private:
  void build_menu();
  QMenu* add_menu(QMenu* parent, const char* caption, const char* name);
  QAction* add_item(QMenu* parent, const char* caption, const char* name);
  // A caption and the object name of a command item.
  struct MenuItem {
    const char* caption;
    const char* name;
  };
  // add_item for each entry of items, in order.
  void add_items(QMenu* parent, std::initializer_list<MenuItem> items);
  void run_command(const QString& name);
  void connect_panel(NodePanelWidget* panel);
  void apply(const EditOutcome& outcome);
  void popup_creer();
  void popup_supprimer();
  void popup_deplacer();
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::filesystem::path program_folder_;
  std::optional<std::uint64_t> seed_;
  std::unique_ptr<HomeLock> lock_;  // held for the window's life, released after the store closes
  std::unique_ptr<Tbd> bd_;
  std::unique_ptr<GuiUserPort> port_;
  QHash<QString, std::function<void()>> commands_;
  QStringList items_;  // action names of the menu items, in menu order
  TreeBar* tree_bar_;
  TreeCanvas* canvas_;
  int drawn_item_ = 1;
  QScrollArea* scroll_;
  QLabel* static_text_;
  QProgressBar* progress1_;
  QProgressBar* progress2_;
  QMenu* popup_;
  QAction* popup_creer_;
  QAction* popup_supprimer_;
  QAction* popup_deplacer_;
  int popup_node_ = -1;
  Tdistrib_form* distrib_form_ = nullptr;
};

}  // namespace taviron::gui
