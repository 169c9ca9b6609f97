// The yardsticks of the whole-program benchmark (bench/window_bench.sh): a
// bare Qt window with one label, the size of the program's window; with
// "--strip", it also repaints a strip the size of the program's preview 20
// times a second, each time in another colour (the least a flashing preview
// can cost).
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Strip : public QWidget {
 public:
  using QWidget::QWidget;
  int step = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(step % 256, 80, 0));
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  auto* label = new QLabel(QStringLiteral("A bare Qt window"), &window);
  label->move(8, 8);
  window.resize(559, 570);
  QTimer timer;
  if (QCoreApplication::arguments().contains(QStringLiteral("--strip"))) {
    auto* strip = new Strip(&window);
    strip->setGeometry(8, 351, 545, 25);
    strip->setAttribute(Qt::WA_OpaquePaintEvent);
    QObject::connect(&timer, &QTimer::timeout, strip, [strip] {
      strip->step += 7;
      strip->repaint();
    });
    timer.start(50);
  }
  window.show();
  return app.exec();
}
