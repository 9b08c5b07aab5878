// Tparam_repl_f: the logic of the window "Paramètres de Simulation" — its
// controls, their field checks, "Appliquer" (settings stored, response times
// cleared, sequence rebuilt, change step, potential clients selected and
// marked) and change_proba. The desktop window and `taviron-cli parametres`
// drive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/messages.h"
#include "workload/distrib_req_p.h"
#include "workload/requests_p.h"

namespace taviron {

class Tbd;

class Tparam_repl_f {
 public:
  explicit Tparam_repl_f(Tbd& bd) : bd_(bd) {}

  // The control that holds the focus after a handler.
  enum class Focus { none, edit1, edit2, edit3, graine };

  // Creating the window: "Stratégies" and "Potentiels" selected, Edit2 "1",
  // Edit3 empty; Edit2 and the write group enabled, Edit3 disabled.
  void on_create();
  // Showing the window: show_controls, then the two count grids loaded.
  void on_show();
  // The controls of a shown window from RunSettings (Seuil, Attente, Rowa,
  // Pot, Simul — running choose_family when the family changes —, Seuil_anc,
  // Prob, Nb_ecr) and the seed in force into "Graine"; the grids are left as
  // they were.
  void show_controls();
  // Hiding or closing the window (the caller then sets the menu states that
  // follow Simul, menu_states_after_parameters).
  void on_close();

  // A click on the family group (0 strategies, 1 placements, 2 change). While
  // the window is shown it also resets Edit2, Edit3, the write group and the
  // enabled states; hidden, only the selection changes.
  void choose_family(int index);

  // Leaving Edit1 (Seuil) / Edit2 (Nb_ecr): the text becomes the box's text,
  // rewritten in plain decimal form; a text that is not a whole number throws
  // UserError "Nombre invalide" and the focus returns to the box; so does a
  // number outside 0..32767 (the columns are small integers), with a message
  // naming that bound.
  void leave_edit1(const std::string& text);
  void leave_edit2(const std::string& text);
  // Leaving Edit3 (Prob): the same check, then a number outside 1..100 throws
  // UserError "La valeur doit être > 0 et <=100".
  void leave_edit3(const std::string& text);

  // "Appliquer". First every box is checked for a whole number: a bad one
  // throws UserError "Nombre invalide" (focus to it) before anything is
  // stored. Then the controls go to RunSettings and entete, the six response
  // columns of demande are set to 0, suite_req, and in the change family with
  // Prob > 0 change_proba. Returns false when change_proba stopped (settings
  // stored, interrog rebuilt, nothing more done); otherwise clears the
  // response columns of interrog, selects the potential requests from
  // demande, marks them, and returns true. "Graine" is checked with the
  // boxes (digits only, else UserError "Graine invalide", focus to it); when
  // it differs from the seed in force, the random stream restarts from it
  // (empty: the clock) before the change step draws.
  bool appliquer();

  // The change step of "Appliquer": suite_req, potential requests selected
  // from interrog, pot_count and change_count set in last_change, then proba. When
  // change_count < 1: shows "Aucune requête ne pourra être changée", proposes
  // in Edit3 the smallest rate that changes one request (Trunc(100 /
  // pot_count) + 1; the box is left as it was when there is no potential
  // request at all), focuses Edit3 and returns false.
  bool change_proba();

  // Controls.
  std::string edit1 = "6";  // "Seuil"
  std::string edit2 = "1";  // "Nombre de lecture à changer en écriture"
  std::string edit3 = "0";  // "Taux du changement (%)"
  std::string graine;       // "Graine": the seed of the draws, empty = the clock
  bool checkbox1 = false;   // "Latence"
  bool checkbox2 = false;   // "Ancêtre sans seuil"
  int radio1 = 0;           // "Cohérence": 0 ROWA, 1 Vote majoritaire
  int radio2 = 0;           // "Ecriture \  clients": 0 Potentiels, 1 Tous, -1 none
  int radio3 = 0;           // "Simulation /": 0 Stratégies, 1 Placements, 2 Changement
  bool edit2_enabled = true;
  bool edit3_enabled = false;
  bool radio2_enabled = true;
  bool visible = false;
  // What the last change step of change_proba found and did.
  struct ChangeStep {
    int pot_count = 0;              // potential requests selected from interrog
    std::int64_t change_count = 0;  // draws asked: Trunc(pot_count * Prob / 100)
    ProbaResult proba;              // what proba did (nothing when it did not run)
  };
  ChangeStep last_change;
  Focus focus = Focus::none;

  std::vector<ItemClientCount> by_item_client;           // left grid
  std::vector<ItemKindClientCount> by_item_kind_client;  // middle grid

 private:
  std::string checked_whole(const std::string& text, Focus box);
  // A whole number within the range of the `parametres` option that sets
  // the box's field; otherwise UserError with that option's refusal and the
  // focus on box.
  std::string checked_in_range(const std::string& text, Focus box, const char* option);
  Tbd& bd_;
};

inline constexpr const char* kMsgGraineInvalide = "Graine invalide : un nombre entier positif ou vide";
inline constexpr const char* kMsgAucuneRequete = "Aucune requête ne pourra être changée";

}  // namespace taviron
