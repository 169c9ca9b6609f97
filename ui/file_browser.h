// The linked file browser of the "Files" page: a drive list, a folder list, a
// file-type filter list and a file list. Choosing a drive moves the folder
// list to it; the folder list's current folder is the file list's folder;
// the chosen filter's pattern is the file list's mask.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

namespace vexlor {

class TFileListBox;
class TDirectoryListBox;

// A list of a folder's entries that reads the folder only while it is shown.
// Hidden (the Files page is seldom the first one shown), it notes that its
// folder changed and reads it when it is next shown, so the window's start
// neither lists folders nor looks up the entries' pictures.
class TFolderListBox : public QListWidget {
 public:
  explicit TFolderListBox(QWidget* parent = nullptr);

 protected:
  // Lists the entries now, or when the list is next shown.
  void Relist();
  virtual void ReadFolder() = 0;
  void showEvent(QShowEvent* event) override;

 private:
  bool relistPending_ = false;
};

// Drive letters on Windows; elsewhere the mounted volumes, the root first.
// They are read when first needed: when the list is first shown or asked
// for a drive.
class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);
  void SetDirList(TDirectoryListBox* list) { dirList_ = list; }
  // The drive (volume root) holding `folder`, selected without moving the
  // folder list.
  void ShowDriveOf(const QString& folder);
  // The drive (volume root) that holds `folder`, whether or not the folder
  // exists; empty for a relative name or an unknown drive.
  QString DriveOf(const QString& folder) const;
  QString Drive() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const QStringList& Roots() const;

  TDirectoryListBox* dirList_ = nullptr;
  mutable QStringList roots_;  // empty until first needed
  // The folder whose drive to select once the list has its items.
  QString shownFolder_;
};

// The path from the drive down to the current folder, then its subfolders,
// hidden ones included (the Linux games keep their files in dot-folders).
// Double click or Enter on an entry opens it.
class TDirectoryListBox : public TFolderListBox {
  Q_OBJECT

 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);
  // Linking a file list or drive list shows the current folder in it.
  void SetFileList(TFileListBox* list);
  void SetDriveCombo(TDriveComboBox* combo);

  // The current folder, without a final separator except for a root.
  const QString& Directory() const { return directory_; }
  // Makes an existing folder current; a missing one changes nothing and
  // returns false.
  bool SetDirectory(const QString& folder);

  // The current folder changed.
  std::function<void()> OnChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void ReadFolder() override;

 private:
  void OpenEntry(QListWidgetItem* item);

  QString directory_;
  TFileListBox* fileList_ = nullptr;
  TDriveComboBox* driveCombo_ = nullptr;
};

class TFilterComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TFilterComboBox(QWidget* parent = nullptr);
  void SetFileList(TFileListBox* list) { fileList_ = list; }
  // Pairs of shown name and pattern separated by "|".
  void SetFilter(const QString& filter);
  QString Mask() const;

 private:
  QStringList masks_;
  TFileListBox* fileList_ = nullptr;
};

// Every file of its folder that matches the mask ("*.plr;*.ctl;*.cfg").
class TFileListBox : public TFolderListBox {
  Q_OBJECT

 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  const QString& Directory() const { return directory_; }
  void SetDirectory(const QString& folder);
  const QString& Mask() const { return mask_; }
  void SetMask(const QString& mask);
  // Re-reads the folder.
  void Update();
  // The selected file's name with its folder; empty when none is selected.
  QString FileName() const;

  // The user selected a file, with the mouse or the keyboard.
  std::function<void()> OnClick;
  // Runs before OnClick while the file selected before is selected again:
  // false keeps that file.
  std::function<bool()> OnChanging;

 protected:
  void ReadFolder() override;

 private:
  QString directory_;
  QString mask_;
  bool filling_ = false;
  int shownRow_ = -1;  // the row selected last, -1 after a refill
};

}  // namespace vexlor
