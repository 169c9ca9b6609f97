#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Quillfex");
  window.resize(559, 570);
  window.show();
  return app.exec();
}
