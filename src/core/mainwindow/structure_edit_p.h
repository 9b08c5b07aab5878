// Editing the drawn tree by hand: a new father by dropping a node onto a node
// one level up, creating, deleting and moving replicas of item 1 from the
// node popup. The main window's drag and popup handlers call these; each
// returns what the view has to do afterwards.
#pragma once

#include <optional>
#include <vector>

namespace taviron {

class Tbd;

// A panel whose colour changes without a redraw.
struct PanelColour {
  int ordre = 0;
  bool red = false;
  bool operator==(const PanelColour&) const = default;
};

// What the view must do after an edit.
struct EditOutcome {
  bool changed = false;               // the store was written (and the replica lookup ran)
  bool redraw = false;                // rebuild every panel and line (dessiner)
  std::vector<PanelColour> recolour;  // panels to repaint red or navy in place
};

// End of a drag of the node `dragged` (its Ordre) onto the node `target`
// (nullopt: dropped on something that is not a node). With no move pending
// and target one level above dragged, dragged takes target as father unless
// it is its father's last child; then layout, lookup, redraw. With a move
// pending for dragged, its replica of item 1 goes to target when target is
// navy and not a client. move_source is emptied in every case.
EditOutcome drop_node(Tbd& bd, int dragged, std::optional<int> target);

// Enabled items of the node popup for a panel of the given colour.
struct PopupStates {
  bool creer = false;
  bool supprimer = false;
  bool deplacer = false;
  bool operator==(const PopupStates&) const = default;
};
PopupStates popup_states(bool panel_red);

// "Créer": D1 := max(D1) over distrib, 0 when that is below 0; lookup.
EditOutcome creer(Tbd& bd, int ordre);
// "Supprimer": D1 := -1 unless the node is the last holder of item 1; lookup.
EditOutcome supprimer(Tbd& bd, int ordre);
// "Déplacer": marks the node's replica for the next drop (move_source).
void deplacer(Tbd& bd, int ordre);

}  // namespace taviron
