/*
 * Lays out texts and lines once and paints any slice of the result on the screen, in a picture or
 * on PDF pages. PaperBuilder collects items into horizontal bands, each made by begin(), then
 * place() or rule(), then end(), until finish() hands over the paper. PaintedPaper::paint() is
 * shared by PaperView, paperPicture() and the PDF pages, and works in content coordinates that
 * leave out the padding. It relies on bands being stored from top to bottom, because it finds the
 * first one by binary search.
 */
#include "ledger/screens/sharing/painted_paper.h"

#include "ui/text/pdf_text_layer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quenvar {

// ---- the paper --------------------------------------------------------------------------------

QStringList PaintedPaper::writtenTexts() const {
  QStringList written;
  for (const Text& text : texts_) {
    if (!text.rule) written << text.text;
  }
  return written;
}

void PaintedPaper::paint(QPainter& painter, double top, double bottom) const {
  paint(painter, top, bottom, fonts_);
}

// The copies keep the order of fonts_, so the font index stored in each text fits either list.
// Pictures and PDFs are painted with these copies, the preview with the paper's own fonts.
std::vector<QFont> PaintedPaper::ownFonts() const {
  std::vector<QFont> own;
  own.reserve(fonts_.size());
  for (const QFont& font : fonts_) {
    // Made anew from its description: nothing of it is shared with the paper's.
    QFont copy(font.families(), -1, font.weight(), font.italic());
    // A font has its size in pixels or in points; pixelSize() is -1 when it was set in points.
    if (font.pixelSize() > 0) {
      copy.setPixelSize(font.pixelSize());
    } else {
      copy.setPointSizeF(font.pointSizeF());
    }
    copy.setStrikeOut(font.strikeOut());
    copy.setUnderline(font.underline());
    copy.setStyleStrategy(font.styleStrategy());
    copy.setHintingPreference(font.hintingPreference());
    own.push_back(copy);
  }
  return own;
}

void PaintedPaper::paint(QPainter& painter, double top, double bottom,
                         const std::vector<QFont>& fonts) const {
  painter.setLayoutDirection(direction_);
  // Skips the bands that end at or above `top`: for a top of 100, a band from 60 to 100 is left
  // out, while one from 90 to 130 is painted whole. Callers that need a sharp edge must set a
  // clip.
  auto band = std::partition_point(bands_.begin(), bands_.end(),
                                   [top](const Band& b) { return b.top + b.height <= top; });
  // Font and pen are set only when they change. No text has font -1, so the first one sets its
  // font; the color needs its own flag because 0 is a possible color value.
  int font = -1;
  QRgb color = 0;
  bool colored = false;
  for (; band != bands_.end() && band->top < bottom; ++band) {
    for (int i = band->first; i < band->first + band->count; ++i) {
      const Text& text = texts_[static_cast<std::size_t>(i)];
      if (text.rule) {
        painter.fillRect(text.rect, QColor::fromRgba(text.color));
        continue;
      }
      if (text.font != font) {
        font = text.font;
        painter.setFont(fonts[static_cast<std::size_t>(font)]);
      }
      if (!colored || text.color != color) {
        colored = true;
        color = text.color;
        painter.setPen(QColor::fromRgba(color));
      }
      painter.drawText(text.rect, text.flags, text.text);
    }
  }
}

// Finds the end of the last band that fits above `y`, so that a page does not cut through a line.
// With bands ending at 300, 700 and 1100, a y of 1000 gives 700. If no band ends between `from`
// and `y`, a single band is taller than the page and is cut at `y`; the result thus stays beyond
// `from` whenever `y` is.
double PaintedPaper::breakAtOrBefore(double from, double y) const {
  auto after = std::partition_point(bands_.begin(), bands_.end(),
                                    [y](const Band& b) { return b.top + b.height <= y; });
  if (after == bands_.begin()) return y;
  const Band& last = *std::prev(after);
  const double end = last.top + last.height;
  return end > from ? end : y;
}

// ---- laying it out ----------------------------------------------------------------------------

PaperBuilder::PaperBuilder(Qt::LayoutDirection direction)
    : paper_(std::make_shared<PaintedPaper>()) {
  paper_->direction_ = direction;
}

// Equal fonts share one index, which keeps the list short and lets paint() skip needless changes
// of font.
int PaperBuilder::font(const QFont& font) {
  auto& fonts = paper_->fonts_;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i] == font) return static_cast<int>(i);
  }
  fonts.push_back(font);
  return static_cast<int>(fonts.size() - 1);
}

double PaperBuilder::measure(int font, const QString& text, double width, bool wrap) const {
  const QFontMetricsF metrics(paper_->fonts_[static_cast<std::size_t>(font)]);
  // A text that fits, or must not wrap, takes the font's full line height instead of the bounds of
  // its glyphs. Only one with its own line breaks is measured as a block; the height of 1e6 just
  // leaves room downwards.
  if (!wrap || metrics.horizontalAdvance(text) <= width) {
    // One line: the height a label of one line takes.
    return text.contains(QLatin1Char('\n'))
               ? metrics.boundingRect(QRectF(0, 0, width, 1e6), 0, text).height()
               : metrics.height();
  }
  return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

void PaperBuilder::begin(double gap) {
  // No gap goes before the first band, so the content starts at 0.
  if (!paper_->bands_.empty()) top_ += gap;
  first_ = static_cast<int>(paper_->texts_.size());
}

double PaperBuilder::place(double x, double top, double width, const QString& text, int font,
                           int flags, QColor color, bool wrap) {
  const double height = measure(font, text, width, wrap);
  // `x` counts from the leading edge, so it is mirrored for right-to-left papers: x 0 and width
  // 100 end up at kContentWidth - 100.
  const double left = paper_->direction_ == Qt::RightToLeft
                          ? PaintedPaper::kContentWidth - x - width
                          : x;
  if (wrap) flags |= Qt::TextWordWrap;
  paper_->texts_.push_back(
      {QRectF(left, top_ + top, width, height), text, font, flags, color.rgba(), false});
  // top_ does not move here. Several texts can stand side by side in one band, and the caller uses
  // the returned heights to find the one end() needs.
  return height;
}

void PaperBuilder::rule(double x, double top, double width, double height, QColor color) {
  const double left = paper_->direction_ == Qt::RightToLeft
                          ? PaintedPaper::kContentWidth - x - width
                          : x;
  // A rule carries font -1, which is no valid index, so code going through the texts must test
  // `rule` before looking up the font.
  paper_->texts_.push_back(
      {QRectF(left, top_ + top, width, height), QString(), -1, 0, color.rgba(), true});
}

void PaperBuilder::end(double height) {
  const int count = static_cast<int>(paper_->texts_.size()) - first_;
  // The height is taken as given. It must cover the tallest item of the band, or the next band
  // overlaps it and a page break may cut it.
  paper_->bands_.push_back({top_, height, first_, count});
  top_ += height;
}

double PaperBuilder::line(double gap, const QString& text, int font, int flags, QColor color) {
  begin(gap);
  const double height = place(0, 0, PaintedPaper::kContentWidth, text, font, flags, color);
  end(height);
  return height;
}

void PaperBuilder::divider(double gap, double thickness, QColor color) {
  begin(gap);
  rule(0, 0, PaintedPaper::kContentWidth, thickness, color);
  end(thickness);
}

std::shared_ptr<const PaintedPaper> PaperBuilder::finish() {
  // The builder keeps no pointer to the finished paper, so later calls cannot change one that is
  // already in use.
  std::shared_ptr<const PaintedPaper> done = std::move(paper_);
  paper_ = std::make_shared<PaintedPaper>();
  top_ = 0;
  return done;
}

// ---- the preview ------------------------------------------------------------------------------

PaperView::PaperView(std::shared_ptr<const PaintedPaper> paper, QWidget* parent)
    : QWidget(parent), paper_(std::move(paper)) {
  setLayoutDirection(paper_->direction());
  setFixedSize(sizeHint());
  // Qt then does not clear the background, so paintEvent() has to fill the whole exposed area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PaperView::sizeHint() const {
  return {int(PaintedPaper::kContentWidth), int(std::ceil(paper_->contentHeight()))};
}

void PaperView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, Qt::white);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // QRect::bottom() is the last row inside the rectangle, while paint() expects the first row
  // beyond it: 50 rows from 0 have a bottom of 49 and need 50.
  paper_->paint(painter, area.top(), area.bottom() + 1);
}

// ---- pictures and pages -----------------------------------------------------------------------

bool fitsOnePicture(double height, double ratio) {
  // Rounds up just as paperPicture() does for the image height, so the limit is tested on the real
  // number of rows: 1000.4 at a ratio of 2 makes 2001.
  return std::ceil(height * ratio) <= kMaxPictureRows;
}

QImage paperPicture(const PaintedPaper& paper, double ratio) {
  if (!fitsOnePicture(paper.height(), ratio)) {
    throw std::runtime_error("The paper is too long for one picture.");
  }
  QImage image(QSize(int(std::ceil(PaintedPaper::kWidth * ratio)),
                     int(std::ceil(paper.height() * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw std::runtime_error("The picture could not be made.");
  // Set before the painter starts, so that painting stays in paper units and the image applies the
  // ratio.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  painter.translate(PaintedPaper::kPadding, PaintedPaper::kPadding);
  paper.paint(painter, 0, paper.contentHeight(), paper.ownFonts());
  return image;
}

namespace {

void paintPages(const PaintedPaper& paper, QIODevice& device, const QString& title,
                const std::vector<QFont>& fonts) {
  QPdfWriter writer(&device);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Tolumbra"));
  writer.setResolution(300);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(24, 24, 24, 24), QPageLayout::Point));
  QPainter painter;
  if (!painter.begin(&writer)) throw std::runtime_error("The PDF could not be started.");
  const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
  // The paper's width fills the page's; a page holds this much of the paper's height.
  const double scale = area.width() / PaintedPaper::kWidth;
  const double pageUnits = area.height() / scale;
  const double total = paper.height();
  constexpr double pad = PaintedPaper::kPadding;
  double top = 0;
  bool first = true;
  // A rest of less than half a unit, as rounding can leave, does not start another page.
  while (top < total - 0.5) {
    double bottom = top + pageUnits;
    if (bottom >= total) {
      bottom = total;
    } else {
      // Page positions include the padding and band positions do not, so it is taken off and added
      // back. With a padding of 20, a page from 0 to 1000 asks for a break between -20 and 980; a
      // band ending at 940 gives a bottom of 960.
      bottom = pad + paper.breakAtOrBefore(top - pad, bottom - pad);
    }
    // Beginning the painter already opened the first page; asking for one here would leave it
    // blank.
    if (!first && !writer.newPage()) {
      painter.end();
      throw std::runtime_error("A page of the PDF could not be begun.");
    }
    first = false;
    painter.save();
    painter.scale(scale, scale);
    // Moves content position top - pad to the upper edge of the page.
    painter.translate(pad, pad - top);
    // paint() draws bands crossing the edge in full; the clip keeps the rest of a cut band off
    // this page.
    painter.setClipRect(QRectF(-pad, top - pad, PaintedPaper::kWidth, bottom - top));
    paper.paint(painter, top - pad, bottom - pad, fonts);
    painter.restore();
    top = bottom;
  }
  if (!painter.end()) throw std::runtime_error("The PDF could not be finished.");
}

}  // namespace

void writePagedPdf(const PaintedPaper& paper, QIODevice& device, const QString& title) {
  const std::vector<QFont> fonts = paper.ownFonts();
  // The PDF is built in memory because the text layer is applied to the finished bytes. A page
  // that fails therefore leaves the device untouched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  paintPages(paper, buffer, title, fonts);
  buffer.close();
  PdfTextLayer textLayer;
  for (const PaintedPaper::Text& text : paper.texts()) {
    // Uses the same font copies the pages were painted with, in the order the texts were placed.
    if (!text.rule) textLayer.add(fonts[static_cast<std::size_t>(text.font)], text.text);
  }
  textLayer.applyTo(bytes);
  // A partial write counts as a failure, as does the -1 of a device error.
  if (device.write(bytes) != bytes.size()) {
    throw std::runtime_error("The PDF could not be written.");
  }
}

}  // namespace quenvar
