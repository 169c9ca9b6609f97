// A main window in a temporary world: its program folder and settings file
// in a temporary folder, an empty registry, HOME pointing at an empty folder,
// and every dialog answered by the test (Dialogs::Script()).
#pragma once

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ui/dialogs.h"
#include "ui/form_vexlor.h"
#include "ui/preview_panel.h"

namespace vexlor::testing {

// Notes the area of every paint event of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
    return QObject::eventFilter(object, event);
  }
  QList<QRect> rects;
};

class WindowWorld {
 public:
  WindowWorld() {
    qputenv("HOME", QDir::toNativeSeparators(QDir(dir_.path()).filePath("home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(dir_.path()).filePath("home/.config").toLocal8Bit());
    qunsetenv("WINEPREFIX");
    QDir(dir_.path()).mkpath("home");
    QDir(dir_.path()).mkpath("app");
    Dialogs::EndScript();
    Dialogs::Script();
  }
  ~WindowWorld() { Dialogs::EndScript(); }

  // The program folder, ending with the separator.
  std::string AppDir() const { return QDir::toNativeSeparators(Path("app") + "/").toStdString(); }
  QString Path(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }
  // The same as the window shows it, with the system's separator.
  QString NativePath(const QString& relative) const { return QDir::toNativeSeparators(Path(relative)); }
  std::string SettingsPath() const { return Path("app/Vexlor.ini").toStdString(); }

  // Registry values by "key|value name".
  std::map<std::string, std::string> registry;
  // The search for the games; null: the real one.
  decltype(TFormVexlorEnvironment::findGames) findGames;

  TFormVexlorEnvironment Environment(std::string settingsPath = {}) const {
    TFormVexlorEnvironment env;
    env.appDir = AppDir();
    env.settingsPath = settingsPath.empty() ? SettingsPath() : std::move(settingsPath);
    auto values = registry;
    env.readRegistry = [values](const std::string& key, const std::string& name) {
      const auto it = values.find(key + "|" + name);
      return it == values.end() ? std::string() : it->second;
    };
    env.mapPath = [](const std::string& path) { return path; };
    env.findGames = findGames;
    return env;
  }

  std::unique_ptr<TFormVexlor> MakeWindow(std::string settingsPath = {}) const {
    return std::make_unique<TFormVexlor>(Environment(std::move(settingsPath)));
  }

 private:
  QTemporaryDir dir_;
};

// How many pixels of the preview's last picture have exactly `color`.
inline int PreviewPixels(const TFormVexlor& w, const QColor& color) {
  const QImage shot = w.PanelView->Snapshot();
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == color;
  return n;
}

}  // namespace vexlor::testing
