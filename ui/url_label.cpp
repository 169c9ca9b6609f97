/*
 * Shows a link and hands it to an external program when activated. A left click or Space, Return
 * or Enter leads to LinkClick, which builds the argument with CommandTail and starts the program
 * found at construction. If the start yields a descriptor for the program's ending, a notifier
 * waits for it on the event loop. The installed finder and starter are shared by all labels.
 */
#include "ui/url_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <stdexcept>

#include "platform/process.h"
#include "ui/qt_text.h"
#include "ui/run_event.h"

namespace vexlor {

namespace {

tURLLabel::ClientFinder& Finder() {
  static tURLLabel::ClientFinder finder;
  return finder;
}

tURLLabel::ProgramStarter& Starter() {
  static tURLLabel::ProgramStarter starter;
  return starter;
}

}  // namespace

void tURLLabel::SetClientFinder(ClientFinder finder) { Finder() = std::move(finder); }
void tURLLabel::SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

tURLLabel::tURLLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  // The platform's label font, blue and underlined, not the parent's font.
  QFont own = QLabel().font();
  own.setUnderline(true);
  setFont(own);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
  // The lookup runs only here, so a finder installed later affects only labels constructed after
  // it.
  clientPath_ = Finder() ? Finder()() : FindMailClient();
  setFocusPolicy(Qt::TabFocus);
}

void tURLLabel::SetURL(const QString& url) {
  url_ = url;
  if (toolTip().isEmpty()) setToolTip(url);
}

std::string tURLLabel::CommandTail() const {
  std::string tail = " ";
  if (linkType_ == tLinkType::tEMAIL) tail += "mailto:";
  tail += QStringToPath(url_);
  // With the link x and the subject Hi, a mail link gives " mailto:x?subject=Hi".
  if (linkType_ == tLinkType::tEMAIL && !subject_.isEmpty()) tail += "?subject=" + QStringToPath(subject_);
  return tail;
}

QString MailProgramFailedMessage(const std::string& program, int exitCode, const QString& address) {
  return "No mail program could be started: " + PathToQString(program) + " ended with exit code " +
         QString::number(exitCode) + ". Write to " + address + " with your mail program.";
}

void tURLLabel::LinkClick() {
  // The program gets the tail, without its leading blank, as one argument,
  // exactly as the command line would pass it.
  const std::string argument = CommandTail().substr(1);
  // Stays -1 when an installed starter runs, as that has no way to hand back a descriptor; nothing
  // is watched then.
  int ending = -1;
  const bool started =
      Starter() ? Starter()(clientPath_, argument) : StartProgramWatched(clientPath_, argument, ending);
  if (!started)
    throw std::runtime_error(
        "Kann Browser nicht \xC3\xB6"
        "ffnen!");
  if (ending < 0) return;
  // Told when the program ends; one that fails (xdg-email finds no mail
  // program and ends with 3) is not left without a word.
  auto* notifier = new QSocketNotifier(qintptr(ending), QSocketNotifier::Read, this);
  // Copied because the label's link may change before the program ends, and the message must name
  // the one opened.
  const std::string program = clientPath_;
  const QString address = url_;
  connect(notifier, &QSocketNotifier::activated, this, [this, notifier, ending, program, address] {
    int code = 0;
    const bool ended = ReadProgramEnding(ending, code);
    // Switched off before its descriptor is closed, so that it never watches a closed or reused
    // one. deleteLater is needed because this code runs inside the notifier's own signal.
    notifier->setEnabled(false);
    notifier->deleteLater();
    CloseProgramEnding(ending);
    if (ended && code != 0 && linkType_ == tLinkType::tEMAIL)
      ShowErrorMessage(this, MailProgramFailedMessage(program, code, address).toStdString());
  });
}

void tURLLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    RunEvent(this, [this] { LinkClick(); });
    return;
  }
  QLabel::keyPressEvent(event);
}

void tURLLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // A one-pixel pen draws one pixel beyond the given width and height, so a 100 by 20 label needs
  // 99 by 19.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void tURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    RunEvent(this, [this] { LinkClick(); });
}

}  // namespace vexlor
