/*
 * Lists the sub-folders of one folder and reports where the user wants to go. Opening an entry
 * only emits a signal; the list changes when the receiver calls set_folder.
 */
#include "gui/folder_list.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace fs = std::filesystem;

namespace taviron::gui {

namespace {
const QString kUp = QStringLiteral("..");

// Numbered folders first, in numeric order, then the others by name.
bool folder_before(const QString& a, const QString& b) {
  // A name counts as a number only if all of it converts: "2", "10", "abc" sort in that order,
  // where plain text order would put "10" first. Equal numbers such as "07" and "7" fall back to
  // text order.
  bool a_number = false, b_number = false;
  qulonglong na = a.toULongLong(&a_number), nb = b.toULongLong(&b_number);
  if (a_number != b_number) return a_number;
  if (a_number && na != nb) return na < nb;
  return a < b;
}
}  // namespace

FolderList::FolderList(QWidget* parent)
    : QWidget(parent), path_label_(new QLabel(this)), list_(new QListWidget(this)) {
  setObjectName("DirectoryListBox1");
  path_label_->setObjectName("folder_path");
  list_->setObjectName("folder_entries");
  setFocusProxy(list_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(path_label_);
  layout->addWidget(list_, 1);
  connect(list_, &QListWidget::itemActivated, this, &FolderList::open_item);
}

void FolderList::set_folder(const fs::path& folder) {
  folder_ = folder.lexically_normal();
  // Normalising "/a/b/" keeps the final slash, and its parent_path is "/a/b". Without this step,
  // going up would only remove the slash.
  if (!folder_.empty() && folder_.filename().empty()) folder_ = folder_.parent_path();
  refresh();
}

void FolderList::refresh() {
  QString shown = QString::fromStdString(folder_.string());
  if (!base_.empty()) {
    fs::path rel = folder_.lexically_relative(base_.lexically_normal());
    // With base "/x/save", folder "/x/save/3" is shown as "save/3". A relative path that starts
    // with ".." lies outside the base, so the full path stays.
    if (!rel.empty() && *rel.begin() != "..")
      shown = QString::fromStdString((base_.filename() / rel).lexically_normal().string());
  }
  path_label_->setText(shown);

  QStringList names =
      QDir(QString::fromStdString(folder_.string())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), folder_before);
  list_->clear();
  list_->addItem(kUp);
  list_->addItems(names);
}

void FolderList::open_entry(const QString& name) {
  fs::path next = name == kUp ? folder_.parent_path() : folder_ / name.toStdString();
  emit folder_changed(next.lexically_normal());
}

void FolderList::open_item(QListWidgetItem* item) {
  if (item) open_entry(item->text());
}

}  // namespace taviron::gui
