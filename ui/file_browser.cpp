/*
 * Links a drive box, a folder list, a file list and a filter box into one browser.
 * TDirectoryListBox::SetDirectory is the hub: a drive or folder the user picks goes through it,
 * and it passes the new folder on to the drive box and the file list. The filter box sends its
 * mask straight to the file list. Reading the disk is put off while a widget is hidden: lists only
 * note that they are out of date, and the drive box fills itself when first shown.
 */
#include "ui/file_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace vexlor {

namespace {

constexpr int kItemHeight = 16;

// A folder in the system's own spelling, without a final separator except
// for a root.
QString NormalFolder(const QString& folder) {
  QString clean = QDir::cleanPath(QDir(folder).absolutePath());
  return QDir::toNativeSeparators(clean);
}

QStringList VolumeRoots() {
  QStringList roots;
#ifdef _WIN32
  for (const QFileInfo& drive : QDir::drives()) roots << QDir::toNativeSeparators(drive.absolutePath());
#else
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
      roots << volume.rootPath();
  // The same root can be mounted more than once, and would then appear twice.
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
    // Puts "/" before all other roots; the rest sort by their text.
    if ((a == "/") != (b == "/")) return a == "/";
    return a < b;
  });
  if (roots.isEmpty()) roots << "/";
#endif
  return roots;
}

// Whether `name` matches a file mask part: "*" stands for any run of
// characters, "?" for one, everything else for itself, letter case ignored.
// (Qt's own name filters would do, but compile each mask into a regular
// expression and load the regular-expression library for it at start.)
bool MatchesPattern(QStringView name, QStringView pattern) {
  // `star` is the place of the last "*" and `resume` the first character of the name not yet given
  // to it. On a mismatch the star takes one more character and matching restarts behind it. For
  // "a.b.txt" and "*.txt", the first "." fits, "b" against "t" fails, and the star grows until it
  // covers "a.b". Without a star to fall back on, a mismatch is final.
  qsizetype n = 0, p = 0, star = -1, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
      ++p;
      ++n;
    } else if (star >= 0) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Anything left in the pattern besides stars needs more characters than the name has: "a" does
  // not match "a?".
  return p == pattern.size();
}

// A new entry of a file or folder list. Its picture comes from the icon
// theme, whose first look-up loads the theme and the image plugins: entries
// are only made while their list is shown (see TFolderListBox).
QListWidgetItem* NewEntry(QListWidget* list, QStyle::StandardPixmap picture, const QString& text) {
  auto* item = new QListWidgetItem(list->style()->standardIcon(picture), text, list);
  item->setSizeHint(QSize(-1, kItemHeight));
  return item;
}

bool IsUnder(const QString& folder, const QString& root) {
  // Such a root already ends in a separator, so a plain prefix test is enough. Below, the
  // separator is added first, or "/mnt/data2" would count as lying under "/mnt/data".
  if (root == QDir::rootPath() || root.endsWith(QDir::separator()))
    return folder.startsWith(root, Qt::CaseInsensitive);
  return folder.compare(root, Qt::CaseInsensitive) == 0 ||
         folder.startsWith(root + QDir::separator(), Qt::CaseInsensitive);
}

}  // namespace

// ---- TFolderListBox ----

TFolderListBox::TFolderListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setIconSize(QSize(kItemHeight - 2, kItemHeight - 2));
}

void TFolderListBox::Relist() {
  // A hidden list only remembers the request, so several changes of folder or mask cost one
  // reading when it is shown. showEvent comes back here, and the flag is then cleared.
  relistPending_ = !isVisible();
  if (!relistPending_) ReadFolder();
}

void TFolderListBox::showEvent(QShowEvent* event) {
  QListWidget::showEvent(event);
  if (relistPending_) Relist();
}

// ---- TDriveComboBox ----

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  // activated comes only from the user's choice, not from setCurrentIndex, so ShowDriveOf cannot
  // set off another change of folder. If the drive cannot be opened, the box goes back to the
  // drive of the folder still listed.
  connect(this, &QComboBox::activated, this, [this](int) {
    if (dirList_ && !dirList_->SetDirectory(currentText())) ShowDriveOf(dirList_->Directory());
  });
}

const QStringList& TDriveComboBox::Roots() const {
  if (roots_.isEmpty()) roots_ = VolumeRoots();
  return roots_;
}

QString TDriveComboBox::DriveOf(const QString& folder) const {
  if (QDir::isRelativePath(folder)) return {};
  const QString native = QDir::toNativeSeparators(folder);
  QString best;
  for (const QString& root : Roots())
    if (IsUnder(native, root) && root.size() > best.size()) best = root;
  return best;
}

void TDriveComboBox::ShowDriveOf(const QString& folder) {
  shownFolder_ = folder;
  if (count() == 0) return;  // selected when the items come
  const int index = findText(DriveOf(folder));
  if (index >= 0) setCurrentIndex(index);
}

void TDriveComboBox::showEvent(QShowEvent* event) {
  if (count() == 0) {
    addItems(Roots());
    // Filling an empty box selects its first item, so the remembered folder has to be applied
    // afterwards.
    ShowDriveOf(shownFolder_);
  }
  QComboBox::showEvent(event);
}

QString TDriveComboBox::Drive() const { return currentText(); }

// ---- TDirectoryListBox ----

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : TFolderListBox(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this, &TDirectoryListBox::OpenEntry);
  SetDirectory(QDir::currentPath());
}

void TDirectoryListBox::SetFileList(TFileListBox* list) {
  fileList_ = list;
  if (fileList_) fileList_->SetDirectory(directory_);
}

void TDirectoryListBox::SetDriveCombo(TDriveComboBox* combo) {
  driveCombo_ = combo;
  if (driveCombo_) driveCombo_->ShowDriveOf(directory_);
}

bool TDirectoryListBox::SetDirectory(const QString& folder) {
  // A refused folder changes nothing: the list, the linked widgets and OnChange are all left
  // alone.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  directory_ = NormalFolder(folder);
  Relist();
  if (driveCombo_) driveCombo_->ShowDriveOf(directory_);
  if (fileList_) fileList_->SetDirectory(directory_);
  // Called last, so the handler finds the drive box and the file list already set to the new
  // folder.
  if (OnChange) OnChange();
  return true;
}

void TDirectoryListBox::ReadFolder() {
  clear();
  // The path from the root down to the current folder, opened...
  QStringList chain;
  // For "/usr/lib" the chain is "/", "/usr", "/usr/lib", indented by 0, 2 and 4 spaces; the
  // subfolders follow with 6.
  QDir dir(directory_);
  chain.prepend(dir.absolutePath());
  while (dir.cdUp()) chain.prepend(dir.absolutePath());
  int depth = 0;
  QListWidgetItem* current = nullptr;
  for (const QString& path : chain) {
    // A root has no file name, so its whole path is shown.
    const QString name = depth == 0 ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
    auto* item = NewEntry(this, QStyle::SP_DirOpenIcon, QString(depth * 2, QLatin1Char(' ')) + name);
    // The text is indented and holds one name only, so the full path is kept here for OpenEntry.
    item->setData(Qt::UserRole, QDir::toNativeSeparators(path));
    current = item;
    ++depth;
  }
  // ...then its subfolders.
  const QStringList children =
      QDir(directory_)
          .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& child : children) {
    auto* item = NewEntry(this, QStyle::SP_DirClosedIcon, QString(depth * 2, QLatin1Char(' ')) + child);
    item->setData(Qt::UserRole, QDir::toNativeSeparators(QDir(directory_).filePath(child)));
  }
  if (current) setCurrentItem(current);
}

void TDirectoryListBox::OpenEntry(QListWidgetItem* item) {
  // Relisting deletes `item`, so it must not be used after this call; the path is passed as a
  // separate string.
  if (item) SetDirectory(item->data(Qt::UserRole).toString());
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OpenEntry(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

// ---- TFilterComboBox ----

TFilterComboBox::TFilterComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, [this](int) {
    if (fileList_) fileList_->SetMask(Mask());
  });
}

void TFilterComboBox::SetFilter(const QString& filter) {
  clear();
  masks_.clear();
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts come in pairs of text and mask: "Text|*.txt|All|*.*" gives two items. A last part
  // without a partner is dropped, which keeps masks_ parallel to the items.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    addItem(parts[i]);
    masks_ << parts[i + 1];
  }
  if (count() > 0) setCurrentIndex(0);
}

QString TFilterComboBox::Mask() const {
  const int index = currentIndex();
  return index >= 0 && index < masks_.size() ? masks_[index] : QStringLiteral("*.*");
}

// ---- TFileListBox ----

TFileListBox::TFileListBox(QWidget* parent) : TFolderListBox(parent), mask_("*.*") {
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row changes made by the code itself arrive here as well; filling_ keeps them from reaching
    // the callbacks.
    if (filling_) return;
    auto selectQuietly = [this](int r) {
      filling_ = true;
      setCurrentRow(r);
      filling_ = false;
    };
    if (row >= 0 && OnChanging) {
      // The row has already changed when the signal comes, so the old one is put back while
      // OnChanging runs. Going from row 2 to 5, the handler still sees row 2; false leaves it
      // there, true selects 5 and OnClick follows.
      selectQuietly(shownRow_);
      if (!OnChanging()) return;
      selectQuietly(row);
    }
    shownRow_ = row;
    if (row >= 0 && OnClick) OnClick();
  });
}

void TFileListBox::SetDirectory(const QString& folder) {
  directory_ = folder;
  Update();
}

void TFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Update();
}

void TFileListBox::Update() { Relist(); }

void TFileListBox::ReadFolder() {
  filling_ = true;
  clear();
  QStringList patterns;
  for (const QString& pattern : mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    patterns << (pattern == "*.*" ? QStringLiteral("*") : pattern);  // "*.*" means every file
  if (!directory_.isEmpty()) {
    for (const QString& name : QDir(directory_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
      if (std::any_of(patterns.cbegin(), patterns.cend(),
                      [&name](const QString& pattern) { return MatchesPattern(name, pattern); }))
        NewEntry(this, QStyle::SP_FileIcon, name);
  }
  // No file is selected after a reading; shownRow_ has to follow, since it is the row restored
  // before the next OnChanging.
  setCurrentRow(-1);
  shownRow_ = -1;
  filling_ = false;
}

QString TFileListBox::FileName() const {
  const QListWidgetItem* item = currentItem();
  if (!item || directory_.isEmpty()) return {};
  QString path = directory_;
  // A root folder already ends in a separator; a second one is not added.
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  return path + item->text();
}

}  // namespace vexlor
