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

// Drive letters on Windows; elsewhere the mounted volumes, the root first.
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

 private:
  TDirectoryListBox* dirList_ = nullptr;
};

// The path from the drive down to the current folder, then its subfolders,
// hidden ones included (the Linux games keep their files in dot-folders).
// Double click or Enter on an entry opens it.
class TDirectoryListBox : public QListWidget {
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

 private:
  void Fill();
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
class TFileListBox : public QListWidget {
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

 private:
  QString directory_;
  QString mask_;
  bool filling_ = false;
};

}  // namespace vexlor
