/*
 * Turns each question, message or colour choice into a plain return value or a recorded text.
 * Every call first asks Scripted(): with a script on, it takes the front of a queue or stores the
 * text and returns at once; otherwise it builds the box on the stack and blocks in exec() until
 * the user is done. The title, the script flag and the script state are function-local statics
 * shared by all callers, so a script stays in force for every window until EndScript runs.
 */
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/io.h"
#include "ui/panel.h"
#include "ui/qt_text.h"
#include "ui/run_event.h"

namespace vexlor {

namespace {

QString& TitleStore() {
  static QString title;
  return title;
}

bool& ScriptedFlag() {
  static bool scripted = false;
  return scripted;
}

}  // namespace

namespace detail {
// Hands out a reference, so callers change the one shared counter itself; it starts at 0.
int& EventDepth() {
  static int depth = 0;
  return depth;
}
}  // namespace detail

void ShowErrorMessage(QWidget* parent, const std::string& message) {
  Dialogs::ShowError(parent, MessageToQString(ErrorBoxText(message)));
}

QString Dialogs::ApplicationTitle() {
  // Until the window sets its title, the platform's default: the program name.
  return TitleStore().isEmpty() ? QCoreApplication::applicationName() : TitleStore();
}

void Dialogs::SetApplicationTitle(const QString& title) { TitleStore() = title; }

// Any call switches scripted mode on, even one that only reads a recorded text. Code that just
// wants to know the mode has to ask Scripted().
Dialogs::ScriptState& Dialogs::Script() {
  static ScriptState state;
  ScriptedFlag() = true;
  return state;
}

bool Dialogs::Scripted() { return ScriptedFlag(); }

void Dialogs::EndScript() {
  // Script() raises the flag again, so the flag must be cleared after this line; in the other
  // order the mode would stay on.
  Script() = ScriptState{};
  ScriptedFlag() = false;
}

bool Dialogs::AskYesNo(QWidget* parent, const QString& question, bool yesByDefault) {
  if (Scripted()) {
    ScriptState& script = Script();
    // Recorded even when no answer is queued. Each answer serves one question: with true and false
    // queued, a third question gets No.
    script.questions << question;
    if (script.answers.empty()) return false;
    const bool answer = script.answers.front();
    script.answers.pop_front();
    return answer;
  }
  OutermostEventScope loop;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quillfex v1.4"), question,
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Dialogs::Unsaved Dialogs::AskUnsaved(QWidget* parent, const QString& question) {
  if (Scripted()) {
    ScriptState& script = Script();
    script.questions << question;
    if (script.unsaved.empty()) return Unsaved::Discard;
    const Unsaved choice = script.unsaved.front();
    script.unsaved.pop_front();
    return choice;
  }
  OutermostEventScope loop;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quillfex v1.4"), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save: return Unsaved::Save;
    case QMessageBox::Discard: return Unsaved::Discard;
    // Any result other than the two above counts as Cancel.
    default: return Unsaved::Cancel;
  }
}

ChangedFileAnswer Dialogs::AskChanged(QWidget* parent, const QString& question) {
  if (Scripted()) {
    ScriptState& script = Script();
    if (!script.changed.empty()) {
      script.questions << question;
      const ChangedFileAnswer answer = script.changed.front();
      script.changed.pop_front();
      return answer;
    }
    // AskYesNo records the question itself; recording it here as well would list it twice.
    return AskYesNo(parent, question) ? ChangedFileAnswer::Overwrite : ChangedFileAnswer::Cancel;
  }
  OutermostEventScope loop;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quillfex v1.4"), question, QMessageBox::NoButton,
                  parent);
  QPushButton* apply = box.addButton(QStringLiteral("&Apply my change"), QMessageBox::AcceptRole);
  QPushButton* overwrite = box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(apply);
  box.setEscapeButton(cancel);
  box.exec();
  // The box has buttons of its own, so the pressed one is found by comparing pointers rather than
  // from the value of exec(). The box owns the buttons, so the pointers hold only while it lives.
  if (box.clickedButton() == apply) return ChangedFileAnswer::Reapply;
  if (box.clickedButton() == overwrite) return ChangedFileAnswer::Overwrite;
  return ChangedFileAnswer::Cancel;
}

bool Dialogs::ChooseColor(QWidget* parent, Color& color) {
  if (Scripted()) {
    ScriptState& script = Script();
    if (script.colors.empty()) return false;
    const std::optional<Color> chosen = script.colors.front();
    // An entry without a colour is used up too and then reads as a cancelled dialog, leaving
    // `color` untouched.
    script.colors.pop_front();
    if (!chosen) return false;
    color = *chosen;
    return true;
  }
  OutermostEventScope loop;
  QColorDialog dialog(ToQColor(color), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  color = FromQColor(dialog.selectedColor());
  return true;
}

void Dialogs::ShowError(QWidget* parent, const QString& message) {
  if (Scripted()) {
    ScriptState& script = Script();
    script.errors << message;
    // Kept parallel to `errors`: entry i is the title in force when error i was shown.
    script.errorCaptions << ApplicationTitle();
    return;
  }
  OutermostEventScope loop;
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok, parent);
  box.exec();
}

void Dialogs::ShowInfo(QWidget* parent, const QString& message) {
  if (Scripted()) {
    Script().infos << message;
    return;
  }
  OutermostEventScope loop;
  QMessageBox box(QMessageBox::Information, ApplicationTitle(), message, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace vexlor
