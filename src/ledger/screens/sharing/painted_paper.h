// Papers drawn by a painter rather than made of widgets: a statement of any length is laid out
// once as bands of placed texts and rules, and painted from that layout into the preview, into
// one picture, or page by page into a PDF.
//
// PaintedPaper   the layout: bands (a line of the statement, a heading, a divider), top to
//                bottom, each holding texts placed in the paper's content area (380 wide: the
//                paper of 420 less its padding of 20 on each side) with their fonts, alignment
//                and colour. Immutable once built and safe to paint from any thread: the PDF and
//                the picture are drawn on a worker, the preview on the UI thread. Painting a
//                stretch of it finds its first band by search, so the cost is the bands drawn.
// PaperBuilder   lays bands out one below the other, measuring wrapped texts with their fonts;
//                positions are given from the leading edge and mirrored in a right-to-left paper.
// PaperView      the preview's widget: the paper's size, painting only the part in view.
//
// paperPicture   the whole paper (padding included) at `ratio` pixels per unit, when it fits one
//                picture (fitsOnePicture: at most kMaxPictureRows pixel rows); otherwise refused.
// writePagedPdf  the paper on A4 pages (margins of 24 points, the paper's width filling the
//                page's), each page cut between two bands, drawn page by page into memory; then
//                the text layer of its fonts is rebuilt from the paper's texts (pdf_text_layer.h:
//                joined Pashto and Dari letters read back as written) and the file is written
//                into `device`. A painter, page or write that fails throws, so that a caller
//                never hands on a short or blank file.
#pragma once

#include "ui/app_export.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace quenvar {

class QUENVAR_APP_EXPORT PaintedPaper {
 public:
  // The paper's width, its padding of 20 on each side included, and that padding.
  static constexpr double kWidth = 420;
  static constexpr double kPadding = 20;
  static constexpr double kContentWidth = kWidth - 2 * kPadding;

  struct Text {
    QRectF rect;  // in the content area, already placed for the paper's direction
    QString text;
    int font;   // index into fonts()
    int flags;  // Qt alignment flags, logical (leading/trailing follow the paper's direction)
    QRgb color;
    bool rule;  // a filled rectangle (a divider) instead of a text
  };
  struct Band {
    double top;
    double height;
    int first;  // its texts: texts()[first, first + count)
    int count;
  };

  Qt::LayoutDirection direction() const { return direction_; }
  // The content's height (the padding not included).
  double contentHeight() const { return bands_.empty() ? 0 : bands_.back().top + bands_.back().height; }
  // The paper's height, its padding included, in whole units (as its preview is).
  double height() const { return std::ceil(contentHeight()) + 2 * kPadding; }
  const std::vector<Band>& bands() const { return bands_; }
  const std::vector<Text>& texts() const { return texts_; }
  const std::vector<QFont>& fonts() const { return fonts_; }
  // The texts as written, in the order they were laid out (what a reader of the paper finds).
  QStringList writtenTexts() const;

  // Paints the content between `top` and `bottom` (content units) with the painter's origin at
  // the content's top-left corner, in the paper's fonts (on the thread that laid it out or the
  // UI thread) or in `fonts`, copies of its own of a thread that paints it meanwhile
  // (ownFonts: a font's copy shares its cache of the font's engines).
  void paint(QPainter& painter, double top, double bottom) const;
  void paint(QPainter& painter, double top, double bottom, const std::vector<QFont>& fonts) const;
  std::vector<QFont> ownFonts() const;
  // The place at or above `y` (content units) where a page may end without cutting a band: the
  // bottom of the last band that ends there, or `y` itself when a single band is taller than the
  // stretch from `from`.
  double breakAtOrBefore(double from, double y) const;

 private:
  friend class PaperBuilder;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  std::vector<Band> bands_;
  std::vector<Text> texts_;
  std::vector<QFont> fonts_;
};

class QUENVAR_APP_EXPORT PaperBuilder {
 public:
  explicit PaperBuilder(Qt::LayoutDirection direction);

  // A font's index for the texts that follow.
  int font(const QFont& font);
  const QFont& fontAt(int font) const { return paper_->fonts_[static_cast<std::size_t>(font)]; }
  // The height `text` takes in `font` at `width` (wrapped at word boundaries when `wrap`).
  double measure(int font, const QString& text, double width, bool wrap) const;

  // Starts a band `gap` below the previous one.
  void begin(double gap);
  // Places a text in the band at `top` below its top, `x` from the leading edge, `width` wide;
  // gives its height.
  double place(double x, double top, double width, const QString& text, int font, int flags,
               QColor color, bool wrap = true);
  // A filled rectangle in the band (a divider).
  void rule(double x, double top, double width, double height, QColor color);
  // Ends the band, `height` tall.
  void end(double height);

  // A band of one text across the content's width.
  double line(double gap, const QString& text, int font, int flags, QColor color);
  // A band of one divider across the content's width.
  void divider(double gap, double thickness, QColor color);

  std::shared_ptr<const PaintedPaper> finish();

 private:
  std::shared_ptr<PaintedPaper> paper_;
  double top_ = 0;
  int first_ = 0;
};

// The preview of a painted paper: its content area, painting what is in view.
class QUENVAR_APP_EXPORT PaperView : public QWidget {
  Q_OBJECT
 public:
  explicit PaperView(std::shared_ptr<const PaintedPaper> paper, QWidget* parent = nullptr);
  const std::shared_ptr<const PaintedPaper>& paper() const { return paper_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<const PaintedPaper> paper_;
};

// The tallest picture made of a paper, in pixel rows (at 1,050 wide, about 64 MB).
inline constexpr int kMaxPictureRows = 16384;
QUENVAR_APP_EXPORT bool fitsOnePicture(double height, double ratio);
QUENVAR_APP_EXPORT QImage paperPicture(const PaintedPaper& paper, double ratio);
QUENVAR_APP_EXPORT void writePagedPdf(const PaintedPaper& paper, QIODevice& device,
                                      const QString& title);

}  // namespace quenvar
