// UserPort: what the core asks of the person at the screen while a command
// runs — message boxes, input boxes, and the progress display of long runs.
// The desktop program implements it with dialogs, the runner with its streams;
// the default one records messages and answers input boxes with their default.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace taviron {

class UserPort {
 public:
  virtual ~UserPort() = default;
  // A message box with OK.
  virtual void message(const std::string& text) = 0;
  // An input box (caption, prompt, default text); nullopt when cancelled.
  virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                           const std::string& default_text) = 0;
  // Long runs: show the progress bar (range 0..maximum, step), labelled with
  // what it counts ("Meilleur ancêtre"), and the static text.
  virtual void progress_begin(int /*maximum*/, int /*step*/, const std::string& /*text*/,
                              const std::string& /*label*/) {}
  // One step of the progress bar.
  virtual void progress_step() {}
  // Hide the progress bar and the static text.
  virtual void progress_end() {}
  // A campaign's display: the step bar ProgressBar1 (position 0, range
  // 0..maximum) shown with ProgressBar2 (position 0) and the static text.
  virtual void campaign_begin(int /*maximum*/, const std::string& /*text*/) {}
  // The step bar ProgressBar1 alone (position 0, range 0..maximum) shown
  // with the static text; campaign_step/campaign_position move it and
  // campaign_end hides it.
  virtual void steps_begin(int /*maximum*/, const std::string& /*text*/) {}
  // ProgressBar1 advanced by one step / set to a position.
  virtual void campaign_step() {}
  virtual void campaign_position(int /*position*/) {}
  // ProgressBar2 set to a position.
  virtual void progress_position(int /*position*/) {}
  // Hide both bars and the static text.
  virtual void campaign_end() {}
};

// Records every message; answers input boxes from a queue, then with the default.
class RecordingUserPort : public UserPort {
 public:
  void message(const std::string& text) override { messages.push_back(text); }
  std::optional<std::string> input(const std::string&, const std::string& prompt,
                                   const std::string& default_text) override {
    prompts.push_back(prompt);
    if (!answers.empty()) {
      auto a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return default_text;
  }
  void progress_begin(int, int, const std::string&, const std::string& label) override {
    ++progress_runs;
    progress_labels.push_back(label);
  }
  void progress_step() override { ++progress_steps; }
  void campaign_begin(int maximum, const std::string&) override {
    campaign_maximum = maximum;
    campaign_steps = 0;
  }
  void steps_begin(int maximum, const std::string&) override {
    campaign_maximum = maximum;
    campaign_steps = 0;
    ++steps_runs;
  }
  void campaign_step() override { ++campaign_steps; }
  void campaign_position(int position) override { campaign_last_position = position; }

  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  std::vector<std::optional<std::string>> answers;  // nullopt = cancel
  int progress_runs = 0;
  std::vector<std::string> progress_labels;  // one per run
  int progress_steps = 0;
  int campaign_maximum = -1;        // ProgressBar1's last maximum
  int campaign_steps = 0;           // its steps since then
  int campaign_last_position = -1;  // its last position set
  int steps_runs = 0;               // runs showing ProgressBar1 alone
};

}  // namespace taviron
