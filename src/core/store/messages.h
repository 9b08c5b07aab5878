// The user messages that several folders show: one text each, so every window
// and runner command refuses the same input with the same words.
#pragma once

namespace taviron {

// A field that must hold a whole number does not.
inline constexpr const char* kMsgInvalidNumber = "Nombre invalide";

// Out-of-range values of the structure and parameters windows, which the
// runner's options and the sweep plans refuse in the same words (the
// option table refers to them).
inline constexpr const char* kMsgLevelRange = "Le nombre des niveaux doit être compris entre 2 et 9";
inline constexpr const char* kMsgSizeRange = "La taille des données doit être un nombre de Mo supérieur à 0";
inline constexpr const char* kMsgTauxRange = "La valeur doit être > 0 et <=100";

}  // namespace taviron
