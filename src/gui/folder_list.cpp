#include "gui/folder_list.h"

#include <QCollator>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace fs = std::filesystem;

namespace taviron::gui {

namespace {
const QString kUp = QStringLiteral("..");
}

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
  if (!folder_.empty() && folder_.filename().empty()) folder_ = folder_.parent_path();
  refresh();
}

void FolderList::refresh() {
  QString shown = QString::fromStdString(folder_.string());
  if (!base_.empty()) {
    fs::path rel = folder_.lexically_relative(base_.lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") shown = QString::fromStdString((base_.filename() / rel).lexically_normal().string());
  }
  path_label_->setText(shown);

  QStringList names = QDir(QString::fromStdString(folder_.string())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QCollator collator;
  collator.setNumericMode(true);
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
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
