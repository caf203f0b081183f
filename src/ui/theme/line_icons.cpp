/*
 * Turns a glyph, a colour and a size into icons and pictures. A request to an icon reaches its
 * engine, which looks first at the last picture it made, then in the application's pixmap cache,
 * and only then draws the glyph on a transparent image of its own. A filter object parented to a
 * widget repeats the request when the theme, direction or screen changes. The cache key must cover
 * whatever alters the picture, since engines for different widgets share the cached results.
 */
#include "ui/theme/line_icons.h"

#include "ui/theme/line_icons_glyphs.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace quenvar {

namespace {

void paintGlyph(QPainter& p, LineGlyph glyph, const QColor& color, double size, bool rightToLeft,
                GlyphFill fill) {
  // A zero scale would leave the painter with a transform that has no inverse.
  if (size <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  if (rightToLeft && mirrorsRightToLeft(glyph)) {
    // Together these map x to 24 - x, so a point at 9 lands at 15. The translation has to come
    // first: the other way round, the glyph would land left of the square.
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  // A solid glyph clears pixels to cut its inner lines, so it needs a layer of its own, which
  // draw() provides. paintLineGlyph, which may paint straight onto other content, asks for the
  // outline only.
  drawLineGlyph(p, glyph, color, fill == GlyphFill::solid);
  p.restore();
}

// Draws its glyph at each size and pixel ratio it is asked for, keeping the last picture.
class LineIconEngine final : public QIconEngine {
 public:
  LineIconEngine(LineGlyph glyph, const QColor& color, int size, bool rightToLeft, GlyphFill fill)
      : glyph_(glyph), color_(color), size_(size), rightToLeft_(rightToLeft), fill_(fill) {}

  QIconEngine* clone() const override { return new LineIconEngine(*this); }
  QString key() const override { return QStringLiteral("quenvar.lineIcon"); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
  // Any size is granted as asked; size_ is only what the icon advertises, not a limit.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    // The picture is made in device pixels and drawn into the logical rectangle: a 20 by 20
    // rectangle at ratio 1.5 takes a 30 by 30 picture.
    painter->drawPixmap(rect, render(rect.size() * ratio, ratio, mode));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return render(size, 1, mode);
  }
  // `size` counts device pixels.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    return render(size, scale, mode);
  }

  // The picture of `pixels` device pixels at `ratio`, from the pixmap cache or drawn into it.
  QPixmap render(const QSize& pixels, qreal ratio, QIcon::Mode mode) {
    if (pixels.isEmpty()) return {};
    if (pixels == cachedPixels_ && ratio == cachedRatio_ && mode == cachedMode_) return cached_;
    // Every screen makes its icons anew: the same glyph, colour and size drawn once for all of
    // them (a glyph's antialiased outline is costly to draw; the application's pixmap cache
    // keeps the pictures). A mode other than Normal is made from the application's palette too.
    const qint64 palette =
        mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())
            ? QApplication::palette().cacheKey()
            : 0;
    const QString key = cacheKey(pixels, ratio, mode, palette);
    QPixmap pixmap;
    // The cache may have dropped the picture since it was inserted, so a miss just draws it again.
    if (!QPixmapCache::find(key, &pixmap)) {
      pixmap = draw(pixels, ratio, mode);
      QPixmapCache::insert(key, pixmap);
    }
    cachedPixels_ = pixels;
    cachedRatio_ = ratio;
    cachedMode_ = mode;
    cached_ = pixmap;
    return pixmap;
  }

 private:
  // The picture's key in the pixmap cache: a prefix, then each field's bits in 16-bit units. A
  // list row looks its mark up on every paint, and the fields written out as text cost more than
  // drawing the kept picture.
  QString cacheKey(const QSize& pixels, qreal ratio, QIcon::Mode mode, qint64 palette) const {
    static constexpr std::u16string_view kPrefix = u"quenvar.lineIcon/";
    // The sizes after the prefix are the counts given to put() below, in the same order. put()
    // does not check bounds, so a new field needs its units added here too.
    std::array<char16_t, kPrefix.size() + 2 + 2 + 1 + 2 + 2 + 4 + 4> units{};
    std::size_t at = std::copy(kPrefix.begin(), kPrefix.end(), units.begin()) - units.begin();
    const auto put = [&](quint64 bits, int count) {
      // Lowest 16 bits first: a width of 70000 becomes the units 4464 and 1.
      for (int i = 0; i < count; ++i, bits >>= 16) units[at++] = static_cast<char16_t>(bits);
    };
    put(static_cast<quint32>(glyph_), 2);
    put(color_.rgba64().toArgb32(), 2);
    // Direction is bit 0, the fill starts at bit 1 and the mode at bit 4. A mirrored, solid,
    // disabled icon gives 1 + 2 + 16 = 19.
    put(quint64(rightToLeft_) | quint64(fill_) << 1 | quint64(mode) << 4, 1);
    put(static_cast<quint32>(pixels.width()), 2);
    put(static_cast<quint32>(pixels.height()), 2);
    put(std::bit_cast<quint64>(static_cast<double>(ratio)), 4);
    put(static_cast<quint64>(palette), 4);
    // The explicit length keeps units that are zero from ending the key, and the string copies the
    // local array.
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(at));
  }

  QPixmap draw(const QSize& pixels, qreal ratio, QIcon::Mode mode) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is moved into the pixmap.
      QPainter painter(&image);
      const int edge = std::min(pixels.width(), pixels.height());
      // Centres the square glyph in an oblong picture: 30 by 20 gives an edge of 20 and a shift of
      // 5 to the right.
      painter.translate((pixels.width() - edge) / 2.0, (pixels.height() - edge) / 2.0);
      paintGlyph(painter, glyph_, color_, edge, rightToLeft_, fill_);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option;
      option.palette = QApplication::palette();
      // If the style returns no picture for the mode, the normal one stays.
      const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
      if (!styled.isNull()) pixmap = styled;
    }
    // Set last, on whichever pixmap the styling left; up to here sizes are plain device pixels.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
  }

  LineGlyph glyph_;
  QColor color_;
  int size_;
  bool rightToLeft_;
  GlyphFill fill_;
  // The last picture and what it was made for. The initial size is invalid and the ratio 0, so the
  // first request cannot match.
  QSize cachedPixels_;
  qreal cachedRatio_ = 0;
  QIcon::Mode cachedMode_ = QIcon::Normal;
  QPixmap cached_;
};

}  // namespace

bool mirrorsRightToLeft(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::login:
    case LineGlyph::logout:
    case LineGlyph::chevronForward:
    case LineGlyph::chevronBack:
    case LineGlyph::arrowBack:
      return true;
    // A new glyph that points along the reading direction must be listed above, or it is painted
    // the same way round in both directions.
    default:
      return false;
  }
}

void paintLineGlyph(QPainter& p, LineGlyph glyph, const QColor& color, double size,
                    bool rightToLeft) {
  paintGlyph(p, glyph, color, size, rightToLeft, GlyphFill::outline);
}

QIcon lineIcon(LineGlyph glyph, const QColor& color, int size, bool rightToLeft, GlyphFill fill) {
  // The icon takes ownership of the engine.
  return QIcon(new LineIconEngine(glyph, color, size, rightToLeft, fill));
}

QPixmap drawLineIconAhead(const LineIconPicture& picture, qreal ratio) {
  // The key and the drawing of a paint (LineIconEngine::paint) of that size at that ratio.
  LineIconEngine engine(picture.glyph, picture.color, picture.size, picture.rightToLeft,
                        picture.fill);
  // The engine is gone on return; the picture stays available through the application's pixmap
  // cache.
  return engine.render(QSize(picture.size, picture.size) * ratio, ratio, QIcon::Normal);
}

QLabel* lineIconLabel(LineGlyph glyph, QWidget* parent, int size) {
  auto* label = new QLabel(parent);
  const QuenvarTheme theme = themeOf(parent);
  const bool rtl = parent != nullptr ? parent->layoutDirection() == Qt::RightToLeft
                                     : theme.layoutDirection() == Qt::RightToLeft;
  // A fixed picture: unlike a bound icon, it does not follow later theme changes.
  label->setPixmap(lineIcon(glyph, theme.scheme.onSurfaceVariant, size, rtl)
                       .pixmap(QSize(size, size), label->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

namespace {

// Draws its widget's icon again after a change of theme or direction (once, after the restyling
// pass that such a change starts).
class IconBinding final : public QObject {
 public:
  // The widget is the parent, so the binding dies with it and widget_ needs no null check.
  IconBinding(QWidget* widget, LineGlyph glyph, ThemeColor color, int size)
      : QObject(widget), widget_(widget), glyph_(glyph), color_(std::move(color)), size_(size) {
    setObjectName(QStringLiteral("quenvar.iconBinding"));
    widget->installEventFilter(this);
    refresh();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == widget_ && !pending_ &&
        (type == QEvent::PaletteChange || type == QEvent::StyleChange ||
         type == QEvent::LayoutDirectionChange || type == QEvent::ScreenChangeInternal)) {
      // One change can send several of these events; the first queues a refresh and the rest are
      // dropped until it runs. With the binding as context, the queued call is discarded if the
      // binding is deleted first.
      pending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Cleared before refreshing, so that an event raised by the refresh can queue another.
            pending_ = false;
            refresh();
          },
          Qt::QueuedConnection);
    }
    // The event is only observed; the widget still handles it.
    return false;
  }

 private:
  void refresh() {
    const QIcon icon = lineIcon(glyph_, color_(themeOf(widget_)), size_,
                                widget_->layoutDirection() == Qt::RightToLeft);
    // A button keeps the icon and has it drawn as it paints, while a label holds a picture made
    // for one pixel ratio, which is why a screen change also refreshes.
    if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
      button->setIcon(icon);
      button->setIconSize(QSize(size_, size_));
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
      label->setPixmap(icon.pixmap(QSize(size_, size_), widget_->devicePixelRatioF()));
    }
  }

  QWidget* widget_;
  LineGlyph glyph_;
  ThemeColor color_;
  int size_;
  bool pending_ = false;
};

}  // namespace

void bindLineIcon(QWidget* widget, LineGlyph glyph, ThemeColor color, int size) {
  if (widget == nullptr) return;
  for (QObject* child : widget->children()) {
    // IconBinding declares no Q_OBJECT, so qobject_cast cannot pick it out.
    if (dynamic_cast<IconBinding*>(child) != nullptr) {
      // Removes the earlier binding, which would otherwise keep restoring its own glyph. Deleting
      // a child alters the list being walked, so the loop must stop here.
      delete child;
      break;
    }
  }
  new IconBinding(widget, glyph, std::move(color), size);
}

void makeRowMenuButton(QToolButton* button) {
  if (button == nullptr) return;
  button->setText(QString());
  button->setPopupMode(QToolButton::InstantPopup);
  button->setProperty("role", QStringLiteral("rowMenu"));
  // The style may have read the button's properties already; polishing again lets it apply the
  // role just set.
  button->style()->unpolish(button);
  button->style()->polish(button);
  bindLineIcon(button, LineGlyph::moreVert,
               [](const QuenvarTheme& theme) { return theme.scheme.onSurfaceVariant; });
}

}  // namespace quenvar
