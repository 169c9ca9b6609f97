// Program entry: the application object and the one window.
#include <QApplication>
#include <QIcon>

#include "ui/form_vexlor.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vexlor::TFormVexlor window;
  app.setWindowIcon(window.windowIcon());
  // Ending the program by other means than the window (the session ending)
  // still closes the window, so the settings are saved once.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.close(); });
  window.show();
  return app.exec();
}
