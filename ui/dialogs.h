// Questions, the colour dialog and the error box of the window, with a seam
// that lets tests answer them without a person.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "gamefiles/save_plan.h"
#include "markup/tags.h"

class QWidget;

namespace vexlor {

class Dialogs {
 public:
  // The application title: the caption of questions and error boxes.
  static QString ApplicationTitle();
  static void SetApplicationTitle(const QString& title);

  // A modal Yes/No question with a question icon and the caption
  // "Quillfex v1.4"; true for Yes. Enter answers Yes, or No where a Yes
  // would overwrite what someone else wrote (`yesByDefault` false).
  static bool AskYesNo(QWidget* parent, const QString& question, bool yesByDefault = true);
  // What to do with changes not saved yet: Save (the default), Discard or
  // Cancel (also Escape and the frame's close button).
  enum class Unsaved { Save, Discard, Cancel };
  static Unsaved AskUnsaved(QWidget* parent, const QString& question);
  // A file changed since it was loaded: apply the edit to it as it is now
  // (the default), overwrite it, or cancel (also Escape).
  static ChangedFileAnswer AskChanged(QWidget* parent, const QString& question);
  // The colour dialog, opened with `color` and its custom colours shown.
  // True and the chosen colour in `color` when the user confirms.
  static bool ChooseColor(QWidget* parent, Color& color);
  // The error box: the message, an error icon and an OK button.
  static void ShowError(QWidget* parent, const QString& message);
  // A message box with an information icon and an OK button.
  static void ShowInfo(QWidget* parent, const QString& message);

  // Test seam. Once Script() was called no dialog is shown any more: a
  // question takes the next queued answer (No when none is queued), the
  // question about unsaved changes the next queued choice (Discard when none
  // is queued), the
  // colour dialog the next queued colour (cancelled when none is queued or
  // the queued entry is empty), and the texts of questions, errors and
  // information messages are recorded.
  struct ScriptState {
    std::deque<bool> answers;
    std::deque<Unsaved> unsaved;
    // For AskChanged; when empty, the next of `answers` stands for it
    // (Yes: overwrite, No or none: cancel).
    std::deque<ChangedFileAnswer> changed;
    std::deque<std::optional<Color>> colors;
    QStringList questions;
    QStringList errors;
    QStringList errorCaptions;
    QStringList infos;
  };
  static ScriptState& Script();
  static bool Scripted();
  static void EndScript();
};

}  // namespace vexlor
