// The line icons: every glyph draws a picture of its own inside its square, in its colour, at the
// size and pixel ratio it is asked for; only the glyphs along the reading direction mirror; the
// solid fill cuts the inner lines out; a picture drawn ahead is the one a later icon takes.
#include "ui/theme/line_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <string>

namespace quenvar {
namespace {

QImage imageOf(LineGlyph glyph, bool rightToLeft = false, GlyphFill fill = GlyphFill::outline,
               int size = 48, QIcon::Mode mode = QIcon::Normal) {
  return lineIcon(glyph, Qt::black, size, rightToLeft, fill)
      .pixmap(QSize(size, size), 1.0, mode)
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

// The number of pixels whose opacity differs by more than a quarter.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha()) > 64) ++count;
    }
  }
  return count;
}

int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 64 ? 1 : 0;
  }
  return count;
}

std::string nameOf(int index) { return "glyph " + std::to_string(index); }

TEST(LineIconsTest, EveryGlyphDrawsAPictureOfItsOwnInsideItsSquare) {
  std::vector<QImage> images;
  for (int i = 0; i < kLineGlyphCount; ++i) {
    // Drawn in the middle of a larger picture, nothing may fall outside the glyph's square.
    QImage canvas(96, 96, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
      QPainter painter(&canvas);
      painter.translate(24, 24);
      paintLineGlyph(painter, static_cast<LineGlyph>(i), Qt::black, 48);
    }
    const QImage inside = canvas.copy(24, 24, 48, 48);
    EXPECT_GT(inkedPixels(inside), 40) << nameOf(i);
    EXPECT_EQ(inkedPixels(canvas), inkedPixels(inside)) << nameOf(i) << " leaves its square";
    images.push_back(inside);
  }
  for (int i = 0; i < kLineGlyphCount; ++i) {
    for (int j = i + 1; j < kLineGlyphCount; ++j) {
      EXPECT_GT(differingPixels(images[i], images[j]), 20) << nameOf(i) << " and " << nameOf(j);
    }
  }
}

TEST(LineIconsTest, DrawsAtTheAskedPixelRatioInTheGivenColour) {
  const QColor colour(0x1E, 0x88, 0xE5);
  const QIcon icon = lineIcon(LineGlyph::lock, colour, 20);
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(20, 20)});
  for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
    const QPixmap pixmap = icon.pixmap(QSize(24, 24), ratio);
    EXPECT_EQ(pixmap.size(), QSize(24, 24) * ratio) << ratio;
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
    // Drawn at that resolution, not scaled up: a fully opaque pixel in the colour itself.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    bool solidInk = false;
    for (int y = 0; y < image.height() && !solidInk; ++y) {
      for (int x = 0; x < image.width() && !solidInk; ++x) {
        solidInk = image.pixelColor(x, y) == colour;
      }
    }
    EXPECT_TRUE(solidInk) << ratio;
  }
  // A disabled icon is greyed by the style, as any other icon is.
  EXPECT_NE(imageOf(LineGlyph::lock, false, GlyphFill::outline, 48, QIcon::Disabled),
            imageOf(LineGlyph::lock));
}

TEST(LineIconsTest, OnlyTheGlyphsAlongTheReadingDirectionMirror) {
  for (int i = 0; i < kLineGlyphCount; ++i) {
    const auto glyph = static_cast<LineGlyph>(i);
    const QImage leftToRight = imageOf(glyph);
    const QImage rightToLeft = imageOf(glyph, true);
    if (mirrorsRightToLeft(glyph)) {
      EXPECT_LE(differingPixels(rightToLeft, leftToRight.mirrored(true, false)), 4) << nameOf(i);
      EXPECT_GT(differingPixels(rightToLeft, leftToRight), 20) << nameOf(i);
    } else {
      EXPECT_EQ(rightToLeft, leftToRight) << nameOf(i);
    }
  }
  for (const LineGlyph glyph : {LineGlyph::login, LineGlyph::logout, LineGlyph::chevronForward,
                                LineGlyph::chevronBack, LineGlyph::arrowBack}) {
    EXPECT_TRUE(mirrorsRightToLeft(glyph));
  }
  // The back chevron is the forward one turned round.
  EXPECT_LE(differingPixels(imageOf(LineGlyph::chevronBack),
                            imageOf(LineGlyph::chevronForward).mirrored(true, false)),
            4);
}

TEST(LineIconsTest, IconsAlikeShareOnePictureAndAnyDifferenceGetsItsOwn) {
  struct Look {
    const char* name;
    LineGlyph glyph = LineGlyph::chevronForward;
    QColor colour = Qt::black;
    int size = 24;
    qreal ratio = 1;
    bool rightToLeft = false;
    GlyphFill fill = GlyphFill::outline;
    QIcon::Mode mode = QIcon::Normal;
  };
  const auto pixmapOf = [](const Look& look) {
    return lineIcon(look.glyph, look.colour, look.size, look.rightToLeft, look.fill)
        .pixmap(QSize(look.size, look.size), look.ratio, look.mode);
  };
  const Look first{.name = "first"};
  const QPixmap kept = pixmapOf(first);
  // Another icon of the same look takes the picture the first one drew.
  EXPECT_EQ(pixmapOf(first).cacheKey(), kept.cacheKey());
  const Look others[] = {
      {.name = "glyph", .glyph = LineGlyph::chevronBack},
      {.name = "colour", .colour = QColor(0x1E, 0x88, 0xE5)},
      {.name = "colour's alpha", .colour = QColor(0, 0, 0, 128)},
      {.name = "size", .size = 20},
      {.name = "ratio", .ratio = 2},
      {.name = "direction", .rightToLeft = true},
      {.name = "fill", .glyph = LineGlyph::receipt, .fill = GlyphFill::solid},
      {.name = "mode", .mode = QIcon::Disabled},
  };
  const QImage keptImage = kept.toImage();
  for (const Look& look : others) {
    const QPixmap pixmap = pixmapOf(look);
    EXPECT_NE(pixmap.cacheKey(), kept.cacheKey()) << look.name;
    EXPECT_NE(pixmap.toImage(), keptImage) << look.name;
    // Kept for that look: another icon of it finds the same picture.
    EXPECT_EQ(pixmapOf(look).cacheKey(), pixmap.cacheKey()) << look.name;
  }
}

TEST(LineIconsTest, APictureDrawnAheadIsTheOneAnIconOfItsLookTakesLater) {
  QPixmapCache::clear();
  const LineIconPicture looks[] = {
      {.glyph = LineGlyph::print, .color = QColor(0x0b, 0x1f, 0x3a), .size = 16},
      {.glyph = LineGlyph::share, .color = Qt::black, .size = 16, .rightToLeft = true},
      {.glyph = LineGlyph::arrowBack, .color = Qt::black, .size = 24, .rightToLeft = true},
      {.glyph = LineGlyph::group, .color = Qt::green, .size = 24, .fill = GlyphFill::solid},
  };
  for (const qreal ratio : {1.0, 2.0}) {
    for (const LineIconPicture& look : looks) {
      const QPixmap ahead = drawLineIconAhead(look, ratio);
      EXPECT_EQ(ahead.size(), QSize(look.size, look.size) * ratio);
      EXPECT_DOUBLE_EQ(ahead.devicePixelRatio(), ratio);
      // An icon made afterwards (a page's button) finds the picture instead of drawing it, at the
      // size it is painted (the size the icon offers does not count).
      const QPixmap taken = lineIcon(look.glyph, look.color, 24, look.rightToLeft, look.fill)
                                .pixmap(QSize(look.size, look.size), ratio);
      EXPECT_EQ(taken.cacheKey(), ahead.cacheKey()) << int(look.glyph) << " at " << ratio;
      // Drawn ahead again: the picture kept, not a new one.
      EXPECT_EQ(drawLineIconAhead(look, ratio).cacheKey(), ahead.cacheKey());
    }
  }
}

TEST(LineIconsTest, ASolidGlyphIsFilledWithItsInnerLinesCutOut) {
  // Points on the 24-unit square: inside a shape, and on an inner line or in a hole.
  struct Case {
    LineGlyph glyph;
    QPointF filled;
    QPointF cut;
  };
  const Case cases[] = {
      {LineGlyph::receipt, {10.5, 10}, {12, 12}},
      {LineGlyph::settings, {7.5, 12}, {12, 12}},
  };
  for (const Case& c : cases) {
    const QImage outline = imageOf(c.glyph);
    const QImage solid = imageOf(c.glyph, false, GlyphFill::solid);
    const auto at = [](const QImage& image, QPointF unit) {
      return image.pixelColor((unit * 2).toPoint()).alpha();
    };
    EXPECT_EQ(at(outline, c.filled), 0) << nameOf(int(c.glyph));
    EXPECT_EQ(at(solid, c.filled), 255) << nameOf(int(c.glyph));
    EXPECT_EQ(at(solid, c.cut), 0) << nameOf(int(c.glyph));
  }
}

}  // namespace
}  // namespace quenvar
