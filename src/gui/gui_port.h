// Message and input boxes of the desktop program, the UserPort the windows
// set on Tbd, and the guard that shows a failed command's message. Tests
// install hooks so that no dialog blocks.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "store/user_port.h"

class QWidget;
class QLabel;
class QProgressBar;

namespace taviron::gui {

// When a hook is set, it receives what would have gone to a dialog.
struct DialogHooks {
  std::function<void(const QString& text)> message;
  std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                       const QString& default_text)>
      input;
  // A save-file dialog: caption and filter in, the chosen file (nullopt: cancelled) out.
  std::function<std::optional<QString>(const QString& caption, const QString& filter)> save_file;
};
// Replaces the hooks; empty hooks bring the real dialogs back.
void set_dialog_hooks(DialogHooks hooks);

// A message box with OK (modal), or the message hook.
void show_message(QWidget* parent, const QString& text);
// An input box; nullopt when cancelled.
std::optional<QString> ask_input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& default_text);

// A save-file dialog; nullopt when cancelled.
std::optional<QString> ask_save_file(QWidget* parent, const QString& caption, const QString& filter);

// The non-native file dialog named `object_name` (tests find it by that
// name): an existing file to open, or a file to write (given `suffix` when
// typed without one); empty when cancelled.
QString choose_file(QWidget* parent, const QString& object_name, const QString& title, const QString& filter,
                    bool save, const QString& suffix = {});

// Runs a window handler; a failure is shown with its French message
// (user_message: the program's own text, system failures worded in French).
// Returns false when it failed.
bool run_guarded(QWidget* parent, const std::function<void()>& handler);

// The same for what runs inside a paint or a model's data, where no dialog
// may open: the failure's message is shown once that event is over (one
// message while one is waiting).
// Returns false when it failed.
bool run_guarded_later(const std::function<void()>& handler);

// The text shown for commands that later versions provide.
inline const char* const kMsgNotAvailable = "Commande non disponible dans cette version";

// What the bars of the campaign display and of the scenario charts say
// beside their share done (QProgressBar formats): a campaign's steps and the
// scenario files read by a chart on ProgressBar1, the best ancestor's search
// of each scenario on ProgressBar2. A run's own bar takes the label of its
// progress_begin.
inline const char* const kAncestorBarLabel = "Meilleur ancêtre : %p %";
inline const char* const kCampaignBarLabel = "Campagne : %p %";
inline const char* const kScenarioFilesBarLabel = "Lecture des scénarios : %p %";

// The main window's side of UserPort: dialogs, and the progress display of
// long runs — the bar ProgressBar2 and the text StaticText1, and for the
// campaigns the step bar ProgressBar1 as well, which some runs show alone
// (borrowed widgets, owned by the
// window), shown and repainted at once since a run holds the user-interface
// thread until it ends.
class GuiUserPort : public UserPort {
 public:
  // Without a step bar the campaign display shows ProgressBar2 and the text only.
  GuiUserPort(QWidget& window, QLabel& static_text, QProgressBar& bar)
      : window_(window), static_text_(static_text), bar_(bar) {}
  GuiUserPort(QWidget& window, QLabel& static_text, QProgressBar& steps, QProgressBar& bar)
      : window_(window), static_text_(static_text), steps_(&steps), bar_(bar) {}
  void message(const std::string& text) override;
  std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                   const std::string& default_text) override;
  // ProgressBar2 reads "<label> : NN %".
  void progress_begin(int maximum, int step, const std::string& text, const std::string& label) override;
  void progress_step() override;
  void progress_end() override;
  void campaign_begin(int maximum, const std::string& text) override;
  void steps_begin(int maximum, const std::string& text) override;
  void campaign_step() override;
  void campaign_position(int position) override;
  void progress_position(int position) override;
  void campaign_end() override;

 private:
  QWidget& window_;
  QLabel& static_text_;
  QProgressBar* steps_ = nullptr;  // ProgressBar1
  QProgressBar& bar_;              // ProgressBar2
  int step_ = 1;
};

}  // namespace taviron::gui
