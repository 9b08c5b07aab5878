// "Importer un arbre…" and "Exporter l'arbre…" of "Structure de la Grille":
// a tree file (CSV or JSON nodes) chosen in a file dialog, loaded as the new
// structure (checked, laid out over the window's width, then the replica
// lookup and the drawing) or the current tree written to it. Tmenu_f wires
// them in with the request and save commands.
#pragma once

#include <filesystem>

namespace taviron {
class Tbd;
}

namespace taviron::gui {

class Tmenu_f;

// Binds the two items of the main window.
void wire_tree_exchange_commands(Tmenu_f& menu, Tbd& bd);

// The steps behind the items, without the dialog. The import lays the tree
// out over the window's width, runs the lookup and redraws; core refusals
// propagate to the caller's guard with nothing changed.
void importer_arbre(Tmenu_f& menu, Tbd& bd, const std::filesystem::path& file);
void exporter_arbre(Tbd& bd, const std::filesystem::path& file);

}  // namespace taviron::gui
