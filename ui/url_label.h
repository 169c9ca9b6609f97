// A label that looks like a link and, when clicked, starts the program that
// opens links with its link on the command line.
#pragma once

#include <QLabel>
#include <QString>
#include <functional>
#include <string>

namespace vexlor {

enum class tLinkType : unsigned char { tURL = 0, tEMAIL = 1 };

class tURLLabel : public QLabel {
  Q_OBJECT

 public:
  // Looks up ClientPath once (FindMailClient).
  explicit tURLLabel(QWidget* parent = nullptr);

  tLinkType LinkType() const { return linkType_; }
  void SetLinkType(tLinkType type) { linkType_ = type; }
  const QString& URL() const { return url_; }
  // Stores the link; an empty hint becomes the link as well.
  void SetURL(const QString& url);
  const QString& Subject() const { return subject_; }
  void SetSubject(const QString& subject) { subject_ = subject; }
  const std::string& ClientPath() const { return clientPath_; }

  // The text after ClientPath: " mailto:<address>?subject=<subject>" for a
  // mail link, " <link>" otherwise. Nothing is quoted.
  std::string CommandTail() const;
  // ClientPath followed by the tail.
  std::string CommandLine() const { return clientPath_ + CommandTail(); }

  // Starts the command line; raises an error "Kann Browser nicht öffnen!"
  // when the program cannot be started. A mail link also says so when the
  // program started ends with a failure (xdg-email finding no mail program).
  void LinkClick();

  // Test seams: the mail program lookup used at construction and the start
  // of a program (program, its one argument) -> started.
  using ClientFinder = std::function<std::string()>;
  using ProgramStarter = std::function<bool(const std::string&, const std::string&)>;
  static void SetClientFinder(ClientFinder finder);
  static void SetProgramStarter(ProgramStarter starter);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Tab reaches the link, which shows a dotted frame; Space or Enter opens it.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  tLinkType linkType_ = tLinkType::tURL;
  QString url_;
  QString subject_;
  std::string clientPath_;
};

// The message shown when the mail program ended with a failure.
QString MailProgramFailedMessage(const std::string& program, int exitCode, const QString& address);

}  // namespace vexlor
