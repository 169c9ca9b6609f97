// Program entry: the application object and the one window.
#include <QApplication>
#include <QIcon>
#ifndef _WIN32
#include <csignal>
#endif

#include "ui/form_vexlor.h"

int main(int argc, char* argv[]) {
#ifndef _WIN32
  // A file-size limit on the process makes a write past it fail with "File
  // too large", shown in the error box, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // On X11 the preview sends its strip up to 20 times a second. Through the
  // shared-memory extension, Qt waits for the X server to answer before each
  // next paint of the same pixels; over the connection itself the strip's
  // few kilobytes go without that wait, which halves what a frame costs both
  // the program and the X server. Qt reads the variable once, when it
  // connects; it is taken away again after that, so the programs this one
  // starts (the mail program, a file manager) do not inherit it.
  const bool playerChoseShm = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  if (!playerChoseShm) qputenv("QT_XCB_NO_MITSHM", "1");
#endif
  QApplication app(argc, argv);
#ifndef _WIN32
  if (!playerChoseShm) qunsetenv("QT_XCB_NO_MITSHM");
#endif
  vexlor::TFormVexlor window;
  app.setWindowIcon(window.windowIcon());
  // Ending the program by other means than the window (the session ending)
  // still closes the window, so the settings are saved once.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.close(); });
  window.show();
  return app.exec();
}
