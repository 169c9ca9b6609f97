// The preview drawn by Qt: pixels of the back buffer and of the panel.
#include <QImage>
#include <QPixmap>
#include <QtTest>
#include <vector>

#include "markup/preview.h"
#include "ui/preview_panel.h"
#include "ui/preview_surface.h"

using namespace vexlor;

namespace {

constexpr QRgb kSentinel = 0xFF808080;
const QColor kGreenBack(0, 80, 0);
constexpr Color kGreenBackColor = MakeColor(0, 80, 0);

// Passes every call on to the Qt surface and notes where each character's
// cell lies.
class CellTap : public PreviewSurface {
 public:
  explicit CellTap(PreviewSurface& inner) : inner_(inner) {}

  void SetBrushColor(Color color) override { inner_.SetBrushColor(color); }
  void FillRect(int left, int top, int right, int bottom) override {
    inner_.FillRect(left, top, right, bottom);
  }
  void SetFontColor(Color color) override {
    color_ = color;
    inner_.SetFontColor(color);
  }
  void SetFontSize(int points) override { inner_.SetFontSize(points); }
  void SetFontStyle(FontStyle style) override { inner_.SetFontStyle(style); }
  FontStyle GetFontStyle() const override { return inner_.GetFontStyle(); }
  void DrawText(int x, int y, std::string_view text) override {
    cells.push_back({x, 0, color_});
    inner_.DrawText(x, y, text);
  }
  int TextWidth(std::string_view text) override {
    const int width = inner_.TextWidth(text);
    cells.back().width = width;
    return width;
  }

  struct Cell {
    int x;
    int width;
    Color color;
  };
  std::vector<Cell> cells;

 private:
  PreviewSurface& inner_;
  Color color_ = 0;
};

// How many pixels of columns [from, to) and rows [top, bottom) have exactly `color`.
int CountPixels(const QImage& image, int from, int to, int top, int bottom, QRgb color) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = from; x < to; ++x) count += image.pixel(x, y) == color;
  return count;
}

}  // namespace

class PreviewSurfaceTest : public QObject {
  Q_OBJECT

 private slots:
  void drawsGlyphsInTheirColoursOnTheBackground();
  void panelCopiesTheBufferInsideItsBevel();
  void drawsTheGamesBytesAsWindows1252();
  void charactersLookAsTheFontDrawsThem();
};

void PreviewSurfaceTest::drawsGlyphsInTheirColoursOnTheBackground() {
  QImage image(160, 25, QImage::Format_RGB32);
  image.fill(kSentinel);
  PreviewState state;
  state.backgroundColor = kGreenBackColor;
  PreviewInput input;
  input.text = "^cff0000HI^b^c0000ffHI^r^a00HI";
  input.width = image.width();
  input.height = image.height();
  std::vector<CellTap::Cell> cells;
  {
    QtPreviewSurface surface(image);
    CellTap tap(surface);
    state.RenderPreview(tap, input);
    QCOMPARE(surface.Font().pointSize(), 10);
    cells = tap.cells;
  }  // the painter lets go of the image here
  QCOMPARE(cells.size(), std::size_t{6});

  // The outermost ring is left to the panel's frame; inside it, above and
  // after the text, there is only the background.
  for (int x = 0; x < image.width(); ++x) {
    QCOMPARE(image.pixel(x, 0), kSentinel);
    QCOMPARE(image.pixel(x, image.height() - 1), kSentinel);
  }
  for (int y = 0; y < image.height(); ++y) {
    QCOMPARE(image.pixel(0, y), kSentinel);
    QCOMPARE(image.pixel(image.width() - 1, y), kSentinel);
  }
  const int textEnd = cells.back().x + cells.back().width;
  QVERIFY(textEnd < image.width() - 10);
  QCOMPARE(CountPixels(image, 1, image.width() - 1, 1, 3, kGreenBack.rgb()), (image.width() - 2) * 2);
  QCOMPARE(CountPixels(image, textEnd, image.width() - 1, 1, image.height() - 1, kGreenBack.rgb()),
           (image.width() - 1 - textEnd) * (image.height() - 2));

  // Each glyph shows its exact colour inside its own cell and nowhere else;
  // the transparent pair leaves nothing but background.
  QCOMPARE(cells[0].x, 3);
  const QRgb red = QColor(255, 0, 0).rgb();
  const QRgb blue = QColor(0, 0, 255).rgb();
  const int redEnd = cells[2].x;
  const int blueEnd = cells[4].x;
  QVERIFY(CountPixels(image, 3, redEnd, 3, image.height() - 1, red) > 0);
  QCOMPARE(CountPixels(image, redEnd, image.width(), 0, image.height(), red), 0);
  QVERIFY(CountPixels(image, redEnd, blueEnd, 3, image.height() - 1, blue) > 0);
  QCOMPARE(CountPixels(image, 0, redEnd, 0, image.height(), blue), 0);
  QCOMPARE(CountPixels(image, blueEnd, image.width(), 0, image.height(), blue), 0);
  QCOMPARE(CountPixels(image, blueEnd, textEnd, 1, image.height() - 1, kGreenBack.rgb()),
           (textEnd - blueEnd) * (image.height() - 2));
  // Bold glyphs have heavier strokes than the same plain ones (in faces with
  // the Windows widths, "HI" is as wide in bold as in plain).
  QVERIFY(CountPixels(image, redEnd, blueEnd, 1, image.height() - 1, blue) >
          CountPixels(image, 3, redEnd, 1, image.height() - 1, red));
  QVERIFY(cells[2].width + cells[3].width >= cells[0].width + cells[1].width);
}

void PreviewSurfaceTest::panelCopiesTheBufferInsideItsBevel() {
  PreviewPanel panel;
  panel.resize(200, 25);
  PreviewState state;
  state.backgroundColor = kGreenBackColor;
  PreviewInput input;
  input.text = "^cff0000Red";

  // Without a surface the tick only advances the phases.
  panel.TimerTick(state, input);
  QCOMPARE(state.FlashPhase[9], 50);
  QVERIFY(panel.Snapshot().pixel(100, 12) != kGreenBack.rgb());

  panel.BindSurface();
  panel.TimerTick(state, input);
  QCOMPARE(state.FlashPhase[9], 100);
  QCOMPARE(panel.Snapshot().size(), QSize(200, 25));
  QCOMPARE(panel.Snapshot().pixel(150, 12), kGreenBack.rgb());

  const QImage shown = panel.grab().toImage();
  QCOMPARE(shown.pixel(150, 12), kGreenBack.rgb());
  QVERIFY(shown.pixel(150, 0) != kGreenBack.rgb());  // the lowered bevel
  QVERIFY(shown.pixel(150, 24) != kGreenBack.rgb());
  QVERIFY(shown.pixel(0, 12) != shown.pixel(199, 12));  // dark top-left, light bottom-right

  // A wider panel gets a wider buffer, drawn whole at the next tick.
  panel.resize(300, 25);
  panel.TimerTick(state, input);
  QCOMPARE(panel.Snapshot().size(), QSize(300, 25));
  QCOMPARE(panel.Snapshot().pixel(290, 12), kGreenBack.rgb());

  panel.ReleaseSurface();
  QVERIFY(panel.Surface() == nullptr);
}

void PreviewSurfaceTest::drawsTheGamesBytesAsWindows1252() {
  QCOMPARE(QtPreviewSurface::ToQString("\x80"), QString(QChar(0x20AC)));
  QCOMPARE(QtPreviewSurface::ToQString("A\x80\xE9\x9F"), QString::fromUtf16(u"A\u20AC\u00E9\u0178"));
  QCOMPARE(QtPreviewSurface::ToQString(std::string_view("\0x", 2)).size(), 2);
}

QTEST_MAIN(PreviewSurfaceTest)
#include "preview_surface_test.moc"

// Every byte in every face, drawn twice on one surface (so that the second
// time comes from what the surface kept of the first), looks exactly as Qt
// draws the same character in the same font at the same place, also on a
// buffer of two device pixels per pixel.
void PreviewSurfaceTest::charactersLookAsTheFontDrawsThem() {
  for (const int ratio : {1, 2})
    for (const FontStyle style :
         {FontStyle{}, FontStyle{true, false}, FontStyle{false, true}, FontStyle{true, true}}) {
      QImage drawn(4200 * ratio, 25 * ratio, QImage::Format_RGB32);
      drawn.setDevicePixelRatio(ratio);
      drawn.fill(Qt::white);
      QImage expected = drawn;
      {
        QtPreviewSurface surface(drawn);
        QPainter painter(&expected);
        for (int pass = 0; pass < 2; ++pass) {
          surface.SetFontStyle(FontStyle{});
          surface.SetFontStyle(style);
          QFont font = surface.Font();
          painter.setFont(font);
          const QFontMetrics metrics(font, &expected);
          int x = 2;
          for (int byte = 1; byte < 256; ++byte) {
            const char character = char(byte);
            const std::string_view text(&character, 1);
            surface.SetFontColor(MakeColor(byte, 0, 255 - byte));
            surface.DrawText(x, 3, text);
            // The surface fills each character's cell with the brush first.
            painter.fillRect(QRect(x, 3, surface.TextWidth(text), metrics.height()), Qt::white);
            painter.setPen(QColor(byte, 0, 255 - byte));
            painter.drawText(QPoint(x, 3 + metrics.ascent()), QtPreviewSurface::ToQString(text));
            x += surface.TextWidth(text);
          }
          QVERIFY(x > 1000);
        }
      }
      for (int x = 0; x < drawn.width() && drawn != expected; ++x)
        for (int y = 0; y < drawn.height(); ++y)
          if (drawn.pixel(x, y) != expected.pixel(x, y)) {
            qDebug() << "differs at" << x << y << Qt::hex << drawn.pixel(x, y) << expected.pixel(x, y);
            x = drawn.width();
            break;
          }
      QVERIFY2(drawn == expected,
               style.bold ? (style.italic ? "bold italic" : "bold") : (style.italic ? "italic" : "plain"));
    }
}
