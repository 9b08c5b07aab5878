// The structure view reads at a glance: zoom by the bar's buttons, the keys
// and Ctrl + wheel (the point under the mouse stays put), "Ajuster à la
// fenêtre" showing the whole tree, the choice of the item whose replicas are
// drawn with the legend that follows it, screenshots.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <set>

#include "gui/menu_f.h"
#include "gui/node_panel.h"
#include "gui/tree_bar.h"
#include "gui/tree_canvas.h"
#include "gui_test_support.h"
#include "store/bd_p.h"
#include "store/database.h"
#include "store/value.h"

using namespace taviron;
using namespace taviron::gui;

namespace {

// Rounds to the nearest whole pixel, halves away from zero: 10 at zoom 1.25 is 12.5 and gives 13.
// Each expected place and size is rounded once from its value at 100 %, so rounding errors do not
// add up over several zoom steps.
int scaled(int v, double zoom) { return static_cast<int>(std::lround(v * zoom)); }

// The main window, shown and active, over a generated tree of `levels`.
struct Fixture {
  // Members are built in this order and destroyed in reverse: the window takes its path from
  // `home`, so `home` must be declared before it and outlive it.
  guitest::RecordedDialogs dialogs;
  guitest::Home home;
  Tmenu_f w{home.path()};

  // Throws instead of using QVERIFY, which would only return from the constructor and let the test
  // go on with a half-prepared window.
  explicit Fixture(int levels, QSize size = {1280, 800}) {
    w.resize(size);
    w.show();
    w.activateWindow();
    // Qt matches window shortcuts only in an active window, and the tests send their zoom keys to
    // this one.
    if (!QTest::qWaitForWindowActive(&w)) throw std::runtime_error("window not active");
    if (!w.startup()) throw std::runtime_error("startup failed");
    // The tree is written to the store first; the redraw then brings the canvas in line with it,
    // and only after settling can geometries be read.
    guitest::generate_tree(*w.bd(), levels, w.width());
    w.redraw();
    settle();
  }
  // Handling one batch of events can post others, such as layout requests after a resize, hence
  // several passes. Geometry read without them could still be the old one.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QWidget* viewport() const { return w.scroll_area()->viewport(); }
  // Reads the holders from the store, where a value of 0 or more in the item's D column marks a
  // replica and -1 none. Compared with red_panels(), it checks the drawing against the data. The
  // item is part of a column name, which SQL cannot bind as a parameter, so it is joined into the
  // text.
  std::set<std::string> holders(int item) {
    std::set<std::string> out;
    Statement st = w.bd()->db().prepare("select Noeud from distrib where D" + std::to_string(item) + " >= 0");
    while (st.step()) out.insert(st.column_text(0));
    return out;
  }
  std::set<std::string> red_panels() const {
    std::set<std::string> out;
    for (NodePanelWidget* p : w.canvas()->panels())
      if (p->red()) out.insert(p->text().toStdString());
    return out;
  }
  // Qt counts 120 units for one wheel notch, positive when turned up. Two notches down arrive as a
  // single event of -240, so the zoom has to follow the size of the turn and not just its
  // direction.
  void wheel(QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
    QWheelEvent e(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &e);
    settle();
  }
};

// Where the picture at `zoom` must put the panels and the father lines: the
// layout's places times the zoom, lines drawn in black through their middle.
void expect_scaled(Fixture& f, const std::vector<QPoint>& places, double zoom, const QString& where) {
  // Panels and places are paired by index, so the canvas must keep its panels in the same order
  // from the call of places_at_100() on.
  const auto& panels = f.w.canvas()->panels();
  QCOMPARE(panels.size(), places.size());
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const QRect expected(scaled(places[i].x(), zoom), scaled(places[i].y(), zoom), scaled(kPanelWidth, zoom),
                         scaled(kPanelHeight, zoom));
    QVERIFY2(panels[i]->geometry() == expected, qPrintable(where + " panel " + panels[i]->text()));
    QVERIFY2(std::abs(panels[i]->font().pointSizeF() - kPanelPointSize * zoom) < 0.01, qPrintable(where));
  }
  QCOMPARE(f.w.canvas()->tree_size(), QSize(scaled(f.w.canvas()->layout_size().width(), zoom),
                                            scaled(f.w.canvas()->layout_size().height(), zoom)));
  // The lines are painted, not widgets, so they have no geometry to ask for: the canvas is
  // rendered to an image and its pixels are read.
  const QImage picture = f.w.canvas()->grab().toImage();
  int checked = 0;
  for (const FatherLine& l : f.w.canvas()->lines()) {
    // The root is its own father, so its line has no length and leaves nothing to look for.
    if (l.y1 == l.y2) continue;  // the root's
    // The ends are in layout units and the zoom is applied before rounding: ends at x 12 and 58
    // have their middle at 35, which is drawn at 43.75, so 44, at zoom 1.25.
    const QPoint middle(static_cast<int>(std::lround((l.x1 + l.x2) / 2.0 * zoom)),
                        static_cast<int>(std::lround((l.y1 + l.y2) / 2.0 * zoom)));
    // The pixel or one of its neighbours.
    bool dark = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QPoint at = middle + QPoint(dx, dy);
        // The bounds are tested first because reading a pixel outside a QImage is invalid. The
        // limit of 100 out of 255 also accepts a black line softened by antialiasing.
        if (picture.rect().contains(at) && qGray(picture.pixel(at)) < 100) dark = true;
      }
    QVERIFY2(dark, qPrintable(where + QString(": no line at %1,%2").arg(middle.x()).arg(middle.y())));
    if (++checked == 10) break;
  }
  // Without this, a canvas that holds no sloping line would pass, since the loop would have
  // checked nothing.
  QVERIFY(checked > 0);
  QCOMPARE(f.w.tree_bar()->zoom_label()->text(), QString::number(std::lround(zoom * 100)) + " %");
}

// Must be called while the zoom is still 1: the result is the base that expect_scaled()
// multiplies, so places taken later would be scaled twice.
std::vector<QPoint> places_at_100(Fixture& f) {
  std::vector<QPoint> out;
  for (NodePanelWidget* p : f.w.canvas()->panels()) out.push_back(p->geometry().topLeft());
  return out;
}

}  // namespace

class TreeViewTest : public QObject {
  Q_OBJECT
 private slots:
  void buttons_keys_and_ctrl_wheel_scale_the_whole_picture() {
    Fixture f(4);
    const std::vector<QPoint> places = places_at_100(f);
    TreeBar* bar = f.w.tree_bar();
    const QPoint centre = f.viewport()->rect().center();
    struct Step {
      const char* name;
      std::function<void()> act;
      double zoom;
    };
    // The steps run in order and each expected zoom follows from the one before: 1 x 1.25 = 1.25,
    // x 1.25 = 1.5625, and so on up to 1.953125, which two notches down divide by 1.5625 to give
    // 1.25. Moving or removing a step changes the values after it.
    const Step steps[] = {
        {"Zoom avant", [&] { bar->zoom_in_action()->trigger(); }, 1.25},
        {"Ctrl++", [&] { QTest::keyClick(&f.w, Qt::Key_Plus, Qt::ControlModifier); }, 1.5625},
        {"Ctrl+-", [&] { QTest::keyClick(&f.w, Qt::Key_Minus, Qt::ControlModifier); }, 1.25},
        {"Ctrl+=", [&] { QTest::keyClick(&f.w, Qt::Key_Equal, Qt::ControlModifier); }, 1.5625},
        {"Ctrl + wheel up", [&] { f.wheel(centre, 1, Qt::ControlModifier); }, 1.953125},
        {"Ctrl + wheel down twice", [&] { f.wheel(centre, -2, Qt::ControlModifier); }, 1.25},
        {"wheel alone scrolls", [&] { f.wheel(centre, -1, Qt::NoModifier); }, 1.25},
        {"Zoom arrière", [&] { bar->zoom_out_action()->trigger(); }, 1.0},
        {"Zoom arrière again", [&] { bar->zoom_out_action()->trigger(); }, 0.8},
        {"Ctrl+0", [&] { QTest::keyClick(&f.w, Qt::Key_0, Qt::ControlModifier); }, 1.0},
    };
    for (const Step& s : steps) {
      s.act();
      Fixture::settle();
      QVERIFY2(std::abs(f.w.zoom() - s.zoom) < 1e-9,
               qPrintable(QString("%1: zoom %2, expected %3").arg(s.name).arg(f.w.zoom()).arg(s.zoom)));
      expect_scaled(f, places, s.zoom, s.name);
      if (std::abs(s.zoom - 1.5625) < 1e-9) guitest::save_screenshot(f.w, "arbre_zoom_156");
    }
    // Kept by a redraw, clamped at both ends.
    f.w.set_zoom(2);
    f.w.redraw();
    Fixture::settle();
    expect_scaled(f, places, 2, "after a redraw");
    // Far more steps than needed: unclamped, 20 of them would take 2 to about 173. The exact
    // comparison also demands that the zoom ends on the limit itself, not on the last step before
    // it.
    for (int i = 0; i < 20; ++i) bar->zoom_in_action()->trigger();
    QCOMPARE(f.w.zoom(), TreeCanvas::kMaxZoom);
    for (int i = 0; i < 40; ++i) bar->zoom_out_action()->trigger();
    QCOMPARE(f.w.zoom(), TreeCanvas::kMinZoom);
  }

  void ctrl_wheel_keeps_the_point_under_the_mouse() {
    Fixture f(9);
    QScrollBar* h = f.w.scroll_area()->horizontalScrollBar();
    QScrollBar* v = f.w.scroll_area()->verticalScrollBar();
    // Starting a third of the way along leaves room to scroll both ways. At an end the bar could
    // not move further and the point could not stay under the mouse.
    h->setValue(h->maximum() / 3);
    Fixture::settle();
    // The zoom carries over between turns: 1, 1.25, 1, 1.5625 for the first point, and the second
    // goes on from 1.5625.
    for (const QPoint at : {QPoint(700, 300), QPoint(200, 450)}) {
      for (int notches : {1, -1, 2}) {
        const double before = f.w.zoom();
        // The point under the mouse in 100 % units. With the bar at 500 and the mouse at 700, it
        // is 1200 at zoom 1; to keep it there at 1.25 the bar must go to 1200 x 1.25 - 700 = 800.
        const QPointF point((h->value() + at.x()) / before, (v->value() + at.y()) / before);
        f.wheel(at, notches, Qt::ControlModifier);
        const double after = f.w.zoom();
        QVERIFY(std::abs(after - before * std::pow(1.25, notches)) < 1e-9);
        const QPointF now((h->value() + at.x()) / after, (v->value() + at.y()) / after);
        const QString where = QString("at %1,%2, %3 notches").arg(at.x()).arg(at.y()).arg(notches);
        // Multiplying by the new zoom turns the drift back into screen pixels. One pixel is
        // allowed because scroll bars hold whole numbers.
        QVERIFY2(
            std::abs(now.x() - point.x()) * after <= 1 && std::abs(now.y() - point.y()) * after <= 1,
            qPrintable(
                where +
                QString(": %1,%2 moved to %3,%4").arg(point.x()).arg(point.y()).arg(now.x()).arg(now.y())));
      }
    }
  }

  void fit_to_window_shows_the_whole_tree() {
    struct Case {
      const char* name;
      int levels;
      QSize window;
      bool shrinks;
    };
    const Case cases[] = {{"9 levels in 1280 x 800", 9, {1280, 800}, true},
                          {"9 levels in 800 x 600", 9, {800, 600}, true},
                          {"2 levels in 1280 x 800", 2, {1280, 800}, false}};
    for (const Case& c : cases) {
      Fixture f(c.levels, c.window);
      f.w.tree_bar()->fit_action()->trigger();
      Fixture::settle();
      // Read after the fit has settled, since a scroll bar that goes away gives its room back to
      // the viewport.
      const QSize room = f.viewport()->size();
      const QSize tree = f.w.canvas()->tree_size();
      // Only the trees too big for the window must shrink; the small one may stay at 1 or grow.
      QVERIFY2((f.w.zoom() < 1) == c.shrinks, qPrintable(QString("%1: zoom %2").arg(c.name).arg(f.w.zoom())));
      QVERIFY2(!f.w.scroll_area()->horizontalScrollBar()->isVisible() &&
                   !f.w.scroll_area()->verticalScrollBar()->isVisible(),
               c.name);
      QVERIFY2(tree.width() <= room.width() && tree.height() <= room.height(), c.name);
      // As large as fits: one side fills the view to within a pixel or two.
      QVERIFY2(tree.width() >= room.width() - 2 || tree.height() >= room.height() - 2,
               qPrintable(QString("%1: %2x%3 in %4x%5")
                              .arg(c.name)
                              .arg(tree.width())
                              .arg(tree.height())
                              .arg(room.width())
                              .arg(room.height())));
      // Checks the panels themselves, in viewport coordinates: a tree of the right size could
      // still be scrolled or placed partly out of view.
      for (NodePanelWidget* p : f.w.canvas()->panels()) {
        const QRect on_view(p->mapTo(f.viewport(), QPoint(0, 0)), p->size());
        QVERIFY2(f.viewport()->rect().contains(on_view), qPrintable(QString(c.name) + " " + p->text()));
      }
      if (c.levels == 9 && c.window.width() == 1280) guitest::save_screenshot(f.w, "arbre_9_niveaux_ajuste");
    }
  }

  // Every control and legend text of the bar shown whole, without widening
  // the window, from 800 pixels up.
  void the_bar_fits_the_narrowest_window() {
    for (int width : {800, 1024, 1280}) {
      // Item 2 also shows the edit note, which is hidden for item 1, so both contents of the bar
      // are tried at each width.
      for (int item : {1, 2}) {
        Fixture f(4, {width, 700});
        f.w.set_drawn_item(item);
        Fixture::settle();
        const QString where = QString("%1 px, item %2").arg(width).arg(item);
        // A bar whose minimum width is too large would make Qt widen the window past the size
        // asked for.
        QCOMPARE(f.w.width(), width);
        TreeBar* bar = f.w.tree_bar();
        QVERIFY2(bar->geometry().top() < f.w.scroll_area()->geometry().top(), qPrintable(where));
        int shown = 0;
        // The search is recursive. It skips hidden widgets, the inner parts of combo boxes and the
        // legend as a container, while widgets inside the legend are still checked one by one.
        for (QWidget* c : bar->findChildren<QWidget*>()) {
          if (!c->isVisible() || c == bar->legend() || qobject_cast<QComboBox*>(c->parentWidget())) continue;
          const QRect on_bar(c->mapTo(bar, QPoint(0, 0)), c->size());
          QVERIFY2(bar->rect().contains(on_bar) && c->width() >= c->sizeHint().width(),
                   qPrintable(where + ": " + c->objectName() + " " +
                              (qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text() : QString())));
          ++shown;
        }
        // A lower bound, so that the loop cannot pass by skipping nearly everything.
        QVERIFY(shown >= 12);
        if (width == 800 && item == 2) guitest::save_screenshot(f.w, "arbre_barre_800");
      }
    }
  }

  void the_item_chosen_colours_the_panels_and_the_legend() {
    Fixture f(4);
    Tbd& bd = *f.w.bd();
    // Gives item 2 holders of its own on all levels below the root, and takes it from every other
    // node.
    bd.db().exec("update distrib set D2 = case when Noeud in ('11', '23', '35', '412') then 0 else -1 end");
    // Three writes of item 2, one write of item 1 and one read of item 2: only the first three may
    // count in the "Data V3" expected below.
    bd.db().exec(
        "insert into interrog (Debut, RW, Client, Dt) values (1, '1', '41', '2'), (2, '1', '42', '2'), "
        "(3, '1', '43', '2'), (4, '1', '41', '1'), (5, '0', '41', '2')");
    f.w.redraw();
    Fixture::settle();
    TreeBar* bar = f.w.tree_bar();
    QCOMPARE(bar->item(), 1);
    QCOMPARE(f.red_panels(), f.holders(1));
    QVERIFY(!bar->edit_note()->isVisible());

    // The legend's swatches are the panels' colours.
    auto swatch_colour = [&](const char* name) {
      auto* l = bar->findChild<QLabel*>(name);
      // The middle of the swatch is sampled, away from any border.
      const QImage img = l->pixmap().toImage();
      return QColor(img.pixel(img.width() / 2, img.height() / 2));
    };
    QCOMPARE(swatch_colour("legende_replique"), kHolderColour);
    QCOMPARE(swatch_colour("legende_sans_replique"), kNoReplicaColour);
    for (NodePanelWidget* p : f.w.canvas()->panels())
      QCOMPARE(p->palette().color(QPalette::Window), p->red() ? kHolderColour : kNoReplicaColour);

    // Deplacer marked on item 1, then item 2 chosen: the move is dropped.
    int holder1 = -1;
    // A move starts from the popup, so the panel must have one as well as hold item 1. With
    // several matches the last is kept.
    for (NodePanelWidget* p : f.w.canvas()->panels())
      if (p->red() && p->has_popup()) holder1 = p->ordre();
    QVERIFY(holder1 >= 0);
    // Tells the popup which node it acts on before its action is triggered; the pending move is
    // then kept in the shared bd.ctx.move_source.
    f.w.prepare_popup(holder1);
    f.w.findChild<QAction*>("popup_deplacer")->trigger();
    QVERIFY(!bd.ctx.move_source.empty());

    // The box counts from 0 and the items from 1, so index 1 chooses item 2.
    bar->item_box()->setCurrentIndex(1);
    Fixture::settle();
    QCOMPARE(f.w.drawn_item(), 2);
    QVERIFY(bd.ctx.move_source.empty());
    QCOMPARE(f.red_panels(), (std::set<std::string>{"11", "23", "35", "412"}));
    for (NodePanelWidget* p : f.w.canvas()->panels())
      if (p->red()) QVERIFY2(p->toolTip().endsWith("\nData V3"), qPrintable(p->text() + ": " + p->toolTip()));
    QCOMPARE(bar->holder_text()->text(), QStringLiteral("Réplique de la donnée 2"));
    QVERIFY(bar->hint_text()->text().endsWith(QStringLiteral("écritures de la donnée 2")));
    QVERIFY(bar->edit_note()->isVisible());
    // The popup edits item 1 only: nothing to do on item 2's panels.
    for (const char* node : {"11", "22"}) {
      NodePanelWidget* p = nullptr;
      for (NodePanelWidget* q : f.w.canvas()->panels())
        if (q->text() == node) p = q;
      // Node 11 holds item 2 and 22 does not, so the actions are seen disabled on both colours of
      // panel.
      f.w.prepare_popup(p->ordre());
      for (const char* a : {"popup_creer", "popup_supprimer", "popup_deplacer"})
        QVERIFY2(!f.w.findChild<QAction*>(a)->isEnabled(), a);
    }
    guitest::save_screenshot(f.w, "arbre_donnee_2_legende");

    // A redraw keeps item 2.
    const std::set<std::string> before = f.red_panels();
    f.w.redraw();
    QCOMPARE(f.red_panels(), before);

    bar->item_box()->setCurrentIndex(0);
    Fixture::settle();
    QCOMPARE(f.w.drawn_item(), 1);
    QCOMPARE(f.red_panels(), f.holders(1));
    QVERIFY(!bar->edit_note()->isVisible());
    // The dropped move left the replica where it was, so holder1 can have it removed again.
    f.w.prepare_popup(holder1);
    QVERIFY(f.w.findChild<QAction*>("popup_supprimer")->isEnabled());
  }
};

QTEST_MAIN(TreeViewTest)
#include "test_tree_view.moc"
