// Program entry: the application object and the one window.
#include <QApplication>
#include <QIcon>

#include "ui/form_vexlor.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  vexlor::TFormVexlor window;
  app.setWindowIcon(window.windowIcon());
  window.show();
  return app.exec();
}
