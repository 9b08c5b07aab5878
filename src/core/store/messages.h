// The user messages that several folders show: one text each, so every window
// and runner command refuses the same input with the same words.
#pragma once

namespace taviron {

// A field that must hold a whole number does not.
inline constexpr const char* kMsgInvalidNumber = "Nombre invalide";

}  // namespace taviron
