// The commands of "&Simulation" > "&Automatique": each runs its headless
// campaign command of the core with the save-folder dialog as its folder
// choice and the window's port for the input boxes and the progress display,
// writes the results folder's experience.json, then redraws the tree and shows
// the timing message. Tmenu_f wires them in.
#pragma once

namespace taviron::gui {

class Tmenu_f;

// Registers auto_stratg, auto_plac and auto_chang on the window with
// set_command. A refusal or a failure is shown by the window's guard; the
// scenarios saved before a failure stay. Before start-up has opened the
// store each one says so instead.
void wire_campaign_commands(Tmenu_f& menu);

}  // namespace taviron::gui
