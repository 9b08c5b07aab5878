// The folder list of the save and load dialogs: the current folder's path
// above the list of its sub-folders, ".." to go up; a double-click (or Enter)
// opens the folder under it. The dialogs confine it to their root through
// folder_changed.
#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace taviron::gui {

class FolderList : public QWidget {
  Q_OBJECT
 public:
  explicit FolderList(QWidget* parent = nullptr);

  // The current folder.
  const std::filesystem::path& folder() const { return folder_; }
  // Shows `folder` and its sub-folders (numbers in numeric order); no signal.
  void set_folder(const std::filesystem::path& folder);
  // Reads the sub-folders of the current folder again.
  void refresh();
  // Opens the entry `name` of the list (a sub-folder or ".."), as a
  // double-click does: folder_changed is emitted with the new folder.
  void open_entry(const QString& name);
  // The path shown above the list is given relative to `base` when inside it.
  void set_display_base(const std::filesystem::path& base) { base_ = base; }

  QListWidget* list() const { return list_; }

 signals:
  // The user moved to another folder; the receiver may set it back.
  void folder_changed(const std::filesystem::path& folder);

 private:
  void open_item(QListWidgetItem* item);

  QLabel* path_label_;
  QListWidget* list_;
  std::filesystem::path folder_;
  std::filesystem::path base_;
};

}  // namespace taviron::gui
