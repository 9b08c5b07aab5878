// Tcommun_f, "Père commun": a potential client's replica goes to its father,
// or to its grandfather when a cousin also asks for the item more than the
// cousins threshold. Also the cousins threshold prompt (suggestion, check and
// the input-box loop) shared by the desktop program and the runner.
#pragma once

#include <string>

#include "strategies/run_frame.h"

namespace taviron {

class Tbd;
class Database;

// The suggested cousins threshold: m = average requests per requesting client
// and item (demande, nb_donne; rounded half to even); Seuil - (Seuil - m) div 2
// when m < Seuil, else Seuil (also when demande or nb_donne is empty).
int suggested_seuil_cousins(Database& db, int seuil);
// True when an answer may be kept: not above Seuil.
bool seuil_cousins_acceptable(int answer, int seuil);
// The refusal of a cousins threshold given above Seuil (an option, a plan).
std::string seuil_cousins_refusal(int answer, int seuil);
// The prompt of the input box for that Seuil.
std::string seuil_cousins_prompt(int seuil);
inline constexpr const char* kSeuilCousinsCaption = "Seuil des cousins des clients potentiels";
// Asks through bd.ui().input until the answer is neither negative nor above
// Seuil (a cancel keeps the box's default) and stores it in ctx.seuil_cousins.
// Returns it.
// ConversionError when an answer is not a whole number (nothing changed).
int demander_seuil_cousins(Tbd& bd);

class Tcommun_f {
 public:
  // The current item only: client_pot's Trouv marks, the chosen fathers or
  // grandfathers set to 0. Nodes whose grandfather is g are visited in
  // Ordre order. False when client_pot is empty.
  static bool placer_commun(RunFrame& frame, int seuil_cousins);
  // The run over nb_donne under the frame's protocol (run_items with
  // placer_commun), results in Repper.
  static RunOutcome proceder(RunFrame& frame, int seuil_cousins);
};

}  // namespace taviron
