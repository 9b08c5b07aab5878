// "&Structures" and "&Chemins" of "&Resultats": a saved tree state (a
// strategy's from save_dir, a fixed placement's from the data folder) put back
// as distrib, and the path window "Chemins Clients--Destinations" listing the
// client rows of that tree. The main window redraws the tree after each; the
// runner's `chemins-sauves` prints the rows.
#pragma once

#include "results/resultats_p.h"

namespace taviron {

class Tbd;

enum class SavedStructure { Cascade, MeilleurClient, PereCommun, Placement1, Placement2 };

inline constexpr const char* kCheminCaption = "Chemins Clients--Destinations";

// Copies the saved tree over distrib: remplir("_1"/"_2"/"_3") for the
// strategies, data/distrib_4 or distrib_5 for the placements. A copy that
// fails shows "db" and leaves distrib as it was.
void structure_sauvee(Tbd& bd, SavedStructure which);

// The path window's rows (Noeud "Client", Dest "Destination", Chemin) of the
// nodes whose identifier begins with the client level's digit (rows of
// niveau minus one), in Ordre order, as distrib holds them.
Grid chemins_clients(Tbd& bd);

// A "&Chemins" command: structure_sauvee for a strategy (a placement throws
// UserError), then chemins_clients.
Grid chemins_sauves(Tbd& bd, SavedStructure which);

}  // namespace taviron
