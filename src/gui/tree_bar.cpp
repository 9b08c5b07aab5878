/*
 * Builds the zoom actions, the item choice and the legend above the tree, and keeps the legend's
 * texts in step with the item chosen. The bar connects nothing to its four actions: its owner
 * reaches them through the accessors, and reports the zoom back through show_zoom, which only
 * writes the label. A change of item, by the user or by set_item, first updates the texts and then
 * emits item_chosen, so a listener finds the bar already up to date.
 */
#include "gui/tree_bar.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "gui/node_panel.h"
#include "mainwindow/tree_view_p.h"

namespace taviron::gui {

namespace {

constexpr int kSwatchWidth = 22;
constexpr int kSwatchHeight = 14;

// An action with its button's text, what it does and its keys (the first
// shown in the tooltip).
QAction* make_action(QWidget* owner, const char* text, const char* what, const char* name,
                     const QList<QKeySequence>& keys) {
  auto* a = new QAction(QString::fromUtf8(text), owner);
  a->setObjectName(name);
  a->setShortcuts(keys);
  // The keys work wherever the focus is in the window, not just inside the bar.
  a->setShortcutContext(Qt::WindowShortcut);
  // keys must hold at least one sequence, since front() supplies the one shown.
  a->setToolTip(QString::fromUtf8(what) + QStringLiteral(" (") +
                keys.front().toString(QKeySequence::NativeText) + QStringLiteral(")"));
  return a;
}

QToolButton* button_for(QAction* a, QWidget* parent) {
  auto* b = new QToolButton(parent);
  // Besides giving the button its text and tooltip, this adds the action to the button. A shortcut
  // needs such a widget in the window to be active.
  b->setDefaultAction(a);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

// A swatch: a panel's colours, or a father line on white.
QLabel* swatch(const char* name, const QColor& fill, bool line, QWidget* parent) {
  QPixmap p(kSwatchWidth, kSwatchHeight);
  // For a father line, fill is ignored.
  p.fill(line ? QColor(Qt::white) : fill);
  QPainter painter(&p);
  if (line) {
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, kSwatchHeight - 1, kSwatchWidth - 1, 0);
  } else {
    painter.setPen(fill.darker(300));
    // A one-pixel outline covers one pixel more than the width and height given, hence the -1 that
    // keeps the right and bottom edges inside the pixmap.
    painter.drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
  }
  // Ended before the label takes its copy, as a pixmap should not be copied while a painter is
  // active on it.
  painter.end();
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(p);
  return l;
}

}  // namespace

TreeBar::TreeBar(QWidget* parent) : QWidget(parent) {
  setObjectName("tree_bar");
  zoom_out_ = make_action(this, "Zoom −", "Zoom arrière ; aussi Ctrl + molette", "zoom_arriere",
                          {QKeySequence::ZoomOut});
  zoom_in_ = make_action(this, "Zoom +", "Zoom avant ; aussi Ctrl + molette", "zoom_avant",
                         {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  actual_size_ = make_action(this, "Taille réelle", "Taille réelle (100 %)", "zoom_reel",
                             {QKeySequence(Qt::CTRL | Qt::Key_0)});
  fit_ = make_action(this, "Ajuster à la fenêtre", "Tout l'arbre dans la fenêtre", "zoom_ajuster",
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});
  zoom_label_ = new QLabel(this);
  zoom_label_->setObjectName("zoom_niveau");
  // Room for the widest text, so the controls to the right do not move when the zoom goes from 90
  // % to 100 %. The sample matches TreeCanvas::kMaxZoom (4.0) and has to grow with it.
  zoom_label_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 8);
  zoom_label_->setToolTip(QStringLiteral("Zoom de la vue"));
  zoom_label_->setAlignment(Qt::AlignCenter);
  show_zoom(1);

  auto* item_label = new QLabel(QStringLiteral("Répliques de la donnée"), this);
  item_box_ = new QComboBox(this);
  item_box_->setObjectName("donnee_affichee");
  for (int i = kFirstDrawnItem; i <= kLastDrawnItem; ++i) item_box_->addItem(QString::number(i));
  item_label->setBuddy(item_box_);
  // Connected after the items are added: the first addItem moves the index from -1 to 0 and would
  // already call show_item_texts, whose labels do not exist yet.
  connect(item_box_, &QComboBox::currentIndexChanged, this, [this] {
    show_item_texts();
    emit item_chosen(item());
  });

  legend_ = new QWidget(this);
  legend_->setObjectName("legende");
  auto* legend = new QHBoxLayout(legend_);
  legend->setContentsMargins(0, 0, 0, 0);
  legend->setSpacing(4);
  holder_text_ = new QLabel(legend_);
  holder_text_->setObjectName("legende_replique_texte");
  auto* none_text = new QLabel(QStringLiteral("Sans réplique"), legend_);
  auto* line_text = new QLabel(QStringLiteral("Lien vers le père"), legend_);
  hint_text_ = new QLabel(legend_);
  hint_text_->setObjectName("legende_survol");
  // A child of the bar and not of legend_, since it stands in the row of controls.
  edit_note_ = new QLabel(this);
  edit_note_->setObjectName("legende_modification");
  QFont italic = edit_note_->font();
  italic.setItalic(true);
  edit_note_->setFont(italic);
  legend->addWidget(swatch("legende_replique", kHolderColour, false, legend_));
  legend->addWidget(holder_text_);
  legend->addSpacing(10);
  legend->addWidget(swatch("legende_sans_replique", kNoReplicaColour, false, legend_));
  legend->addWidget(none_text);
  legend->addSpacing(10);
  legend->addWidget(swatch("legende_lien", Qt::black, true, legend_));
  legend->addWidget(line_text);
  legend->addSpacing(10);
  legend->addWidget(hint_text_);
  legend->addStretch(1);

  // Two rows, each within the narrowest window (800 pixels): the controls
  // and the note, then the legend.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 1, 4, 1);
  rows->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  for (QAction* a : {zoom_out_, zoom_in_, actual_size_, fit_}) row->addWidget(button_for(a, this));
  row->addWidget(zoom_label_);
  row->addSpacing(12);
  row->addWidget(item_label);
  row->addWidget(item_box_);
  row->addSpacing(12);
  row->addWidget(edit_note_);
  row->addStretch(1);
  rows->addLayout(row);
  rows->addWidget(legend_);
  // The bar never widens the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Gives the labels their first texts, now that all of them exist, and hides the note, as the box
  // starts on the first item.
  show_item_texts();
}

void TreeBar::show_zoom(double zoom) {
  // Rounded to a whole percent: 1.25 gives "125 %" and 0.333 gives "33 %".
  zoom_label_->setText(QString::number(std::lround(zoom * 100)) + QStringLiteral(" %"));
}

// The box's index counts from 0 and the items from kFirstDrawnItem, so both directions must use
// the same offset: item 3 is index 2.
int TreeBar::item() const { return item_box_->currentIndex() + kFirstDrawnItem; }

// Goes through the box's signal, so a new item emits item_chosen just as a user's choice does;
// setting the current item again emits nothing.
void TreeBar::set_item(int item) { item_box_->setCurrentIndex(item - kFirstDrawnItem); }

// Relies on item() giving the new choice, so it must run after the box has changed.
void TreeBar::show_item_texts() {
  const QString n = QString::number(item());
  holder_text_->setText(QStringLiteral("Réplique de la donnée ") + n);
  hint_text_->setText(QStringLiteral("Survol : débit du lien, écritures de la donnée ") + n);
  edit_note_->setText(QStringLiteral("Menu : donnée 1 seulement"));
  edit_note_->setToolTip(
      QStringLiteral("Créer, Supprimer et Déplacer changent les répliques de la donnée 1"));
  edit_note_->setVisible(item() != kFirstDrawnItem);
}

}  // namespace taviron::gui
