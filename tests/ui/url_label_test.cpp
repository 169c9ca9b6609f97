// The mail link label: its command line, its hint and a failed start.
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/url_label.h"

using vexlor::Dialogs;
using vexlor::tLinkType;
using vexlor::tURLLabel;

namespace {

// Drives a mail link label through fake hooks and checks the command it builds, the hint it shows
// and the errors it reports. The program finder and the starter are static on the label class, so
// what one test installs would reach the next; init() therefore puts the fakes and a new dialog
// script in place first. The fake starter records each call here and returns a flag that a test
// can change. One test swaps the fakes for the real start and runs a small shell script as the
// mail program.
struct Started {
  std::string program;
  std::string argument;
};

}  // namespace

class UrlLabelTest : public QObject {
  Q_OBJECT

  std::vector<Started> started_;
  // Read by the fake starter at each call, so a change in mid-test takes effect at the next click.
  bool startWorks_ = true;

 private slots:
  void init() {
    started_.clear();
    startWorks_ = true;
    tURLLabel::SetClientFinder([] { return std::string("C:\\Mail\\MAILER.EXE"); });
    // The lambda holds this object's pointer and notes the call before it returns, so failed
    // starts are counted in started_ too.
    tURLLabel::SetProgramStarter([this](const std::string& program, const std::string& argument) {
      started_.push_back({program, argument});
      return startWorks_;
    });
    Dialogs::EndScript();
    Dialogs::Script();
    Dialogs::SetApplicationTitle("Quillfex v1.4");
  }
  // Qt Test calls this after a failed check as well, so the script ends on that path too.
  void cleanup() { Dialogs::EndScript(); }

  // xdg-email that finds no mail program starts, then ends with 3: the
  // player is told, with the address to write to; a mail program that
  // starts and ends well says nothing.
  void aMailProgramThatFailsAfterItsStartIsReported_data() {
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no mail program") << 3;
    QTest::newRow("a mail program") << 0;
  }
  void aMailProgramThatFailsAfterItsStartIsReported() {
#ifdef Q_OS_WIN
    QSKIP("A program's end is not watched on Windows, where the start itself fails");
#else
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString script = dir.filePath("xdg-email");
    {
      // The inner block closes the file before the start: its text must be written out, and Linux
      // refuses to execute a file still open for writing.
      QFile file(script);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(exitCode).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tURLLabel::SetProgramStarter({});  // the real start
    tURLLabel::SetClientFinder([script] { return script.toStdString(); });
    tURLLabel label;
    label.SetLinkType(tLinkType::tEMAIL);
    label.SetURL("author@example.org");
    label.LinkClick();
    // Runs the event loop until the notifier is gone. Without the wait, the row with exit code 0
    // could pass before an error had time to appear.
    QTRY_VERIFY(label.findChildren<QSocketNotifier*>().isEmpty());  // the program's end was taken
    if (exitCode == 0) {
      QVERIFY(Dialogs::Script().errors.isEmpty());
      return;
    }
    QCOMPARE(Dialogs::Script().errors,
             QStringList{"No mail program could be started: " + script +
                         " ended with exit code 3. Write to author@example.org with your mail program."});
#endif
  }

  void commandLine_data() {
    // Cast to tLinkType below: 1 gives the mailto: form, 0 leaves the address bare.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("line");
    QTest::newRow("mail with subject")
        << 1 << "Quillfex v1.4"
        << "C:\\Mail\\MAILER.EXE mailto:author@example.org?subject=Quillfex v1.4";
    QTest::newRow("mail without subject") << 1 << ""
                                          << "C:\\Mail\\MAILER.EXE mailto:author@example.org";
    QTest::newRow("link never takes a subject") << 0 << "Quillfex v1.4"
                                                << "C:\\Mail\\MAILER.EXE author@example.org";
  }
  void commandLine() {
    QFETCH(int, kind);
    QFETCH(QString, subject);
    QFETCH(QString, line);
    tURLLabel label;
    QCOMPARE(label.ClientPath(), std::string("C:\\Mail\\MAILER.EXE"));  // found at construction, case kept
    label.SetLinkType(tLinkType(kind));
    label.SetURL("author@example.org");
    label.SetSubject(subject);
    QCOMPARE(QString::fromStdString(label.CommandLine()), line);
    label.LinkClick();
    // A failed QCOMPARE leaves the function, so started_[0] is not read from an empty list.
    QCOMPARE(started_.size(), std::size_t(1));
    QCOMPARE(started_[0].program, std::string("C:\\Mail\\MAILER.EXE"));
    // The tail goes to the program unquoted, blanks included.
    QCOMPARE(QString::fromStdString(started_[0].program + " " + started_[0].argument), line);
  }

  void clientPathIsLookedUpOnce() {
    tURLLabel label;
    // Replaced after the label was built, so a second lookup would give "other".
    tURLLabel::SetClientFinder([] { return std::string("other"); });
    QCOMPARE(label.ClientPath(), std::string("C:\\Mail\\MAILER.EXE"));
  }

  void hintFollowsTheLinkOnlyWhenEmpty() {
    tURLLabel empty;
    empty.SetURL("a@b.c");
    QCOMPARE(empty.toolTip(), QString("a@b.c"));
    tURLLabel withHint;
    withHint.setToolTip("Write to me");
    withHint.SetURL("a@b.c");
    QCOMPARE(withHint.toolTip(), QString("Write to me"));
  }

  void looksLikeALink() {
    tURLLabel label;
    QVERIFY(label.font().underline());
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
  }

  void failedStartIsReportedAndTheLabelStaysUsable() {
    startWorks_ = false;
    tURLLabel label;
    label.SetLinkType(tLinkType::tEMAIL);
    label.SetURL("a@b.c");
    label.setText("send eMail");
    // Gives the label an area that contains the click point 5,5.
    label.resize(80, 16);
    label.show();
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // "!" ends the message: no full stop is added.
    QCOMPARE(Dialogs::Script().errors, QStringList({QString::fromUtf8("Kann Browser nicht öffnen!")}));
    QCOMPARE(Dialogs::Script().errorCaptions, QStringList({"Quillfex v1.4"}));
    startWorks_ = true;
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // Both clicks reached the starter, but only the first returned false: two starts, one error.
    QCOMPARE(started_.size(), std::size_t(2));
    QCOMPARE(Dialogs::Script().errors.size(), 1);
  }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file, not in
// a header.
QTEST_MAIN(UrlLabelTest)
#include "url_label_test.moc"
