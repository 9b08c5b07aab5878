// Helpers of the GUI tests: recorded dialogs, a temporary program folder,
// generated trees and screenshots.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace taviron {
class Tbd;
}
namespace taviron::gui {
class Tmenu_f;
}  // namespace taviron::gui

namespace taviron::guitest {

// Records every message and answers input boxes with their default while alive.
class RecordedDialogs {
 public:
  RecordedDialogs();
  ~RecordedDialogs();
  QStringList messages;
};

// Records messages and input boxes while alive and answers the boxes from a
// script (nullopt = cancel), then with their default.
class ScriptedDialogs {
 public:
  struct Box {
    QString caption, prompt, default_text;
  };
  ScriptedDialogs();
  ~ScriptedDialogs();
  // The captions of the boxes asked, in order.
  QStringList captions() const;
  QStringList messages;
  std::vector<Box> boxes;
  std::deque<std::optional<QString>> answers;
  std::function<void(const QString&)> on_message;  // called after each message is recorded
};

// A fresh program folder.
class Home {
 public:
  std::filesystem::path path() const { return dir_.path().toStdString(); }

 private:
  QTemporaryDir dir_;
};

// The main window on `home`, 1280 x 800, started with its messages recorded
// and dropped; nullptr when startup stops.
std::unique_ptr<gui::Tmenu_f> start_main_window(const Home& home);

// Generates a tree of `levels` levels with the default counts, replicas
// allowed on every level but the clients, laid out over view_width.
void generate_tree(Tbd& bd, int levels, int view_width);

// Distributes a workload of `mean` reads per client as the request window
// does between its opening and its closing.
void distribute_requests(Tbd& bd, const std::string& mean);

// Runs `open` (a command that shows a modal window) and, inside the
// window's event loop, `inside`, which must close it. A window still open a
// few seconds later is closed so that a failing test does not hang.
void with_modal(const std::function<void()>& open, const std::function<void()>& inside);

// Saves a grab of the widget as <screenshots>/<name>.png; returns the file.
QString save_screenshot(QWidget& widget, const QString& name);
// The file <screenshots>/<name>.png, for a picture written otherwise (its
// folder made, an older picture removed).
QString save_screenshot_path(const QString& name);

}  // namespace taviron::guitest
