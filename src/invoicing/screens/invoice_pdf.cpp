/*
 * Draws an invoice printout as a PDF, either on A4 or A5 sheets with page breaks or on one receipt
 * page cut to the length of its content. A single layout class does both measuring and drawing: it
 * moves a vertical position down the page, and without a writer it computes heights but puts
 * nothing on paper. A receipt is laid out twice, first to learn its height and then to draw it,
 * while a sheet is laid out once. When the document is closed, its bytes are patched for the text
 * layer, the exact page size and the author.
 */
#include "invoicing/screens/invoice_pdf.h"

#include "ui/text/pdf_text_layer.h"
#include "ui/theme/app_fonts.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace quenvar {

namespace {

// PDF lengths are in points, 72 to the inch of 25.4 mm, so 210 mm becomes about 595.28 points.
constexpr qreal kMmToPt = 72.0 / 25.4;
// Stands for "no limit" in heights: the bottom of a roll, and the box in which wrapped text is
// measured.
constexpr qreal kHuge = 1.0e6;

// All lengths are in points. `baseSize` is the font size at scale 1, and `roll` selects the
// stacked receipt rows in place of the table.
struct Format {
  qreal width;
  qreal height;  // 0: as tall as the content
  qreal margin;
  qreal baseSize;
  bool roll;
};

Format formatOf(PaperSize paper) {
  switch (paper) {
    case PaperSize::a5:
      return {148 * kMmToPt, 210 * kMmToPt, 32, 10, false};
    case PaperSize::receipt80:
      return {80 * kMmToPt, 0, 8, 8.5, true};
    case PaperSize::receipt58:
      // The printable width of a 58 mm roll is 57 mm.
      return {57 * kMmToPt, 0, 8, 7.5, true};
    case PaperSize::a4:
      // A4 leaves the switch and shares the return below, which also serves a value outside the
      // enumeration.
      break;
  }
  return {210 * kMmToPt, 297 * kMmToPt, 32, 10, false};
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// Lays the body out top to bottom; with `draw` off it only measures (for the height of a roll).
class Layout {
 public:
  Layout(const InvoicePrintout& printout, const Format& format, QPainter& painter,
         QPdfWriter* writer, PdfTextLayer* textLayer = nullptr)
      : p_(printout), f_(format), painter_(painter), writer_(writer), textLayer_(textLayer) {
    // On A4 the margin of 32 leaves a content width of 595.28 - 64 = 531.28, and content may reach
    // down to 841.89 - 32 = 809.89.
    left_ = f_.margin;
    width_ = f_.width - 2 * f_.margin;
    y_ = f_.margin;
    bottom_ = f_.height > 0 ? f_.height - f_.margin : kHuge;
  }

  // Lays out everything; gives the bottom of the content.
  qreal run() {
    header();
    rule();
    if (f_.roll) {
      rollRows();
    } else {
      table();
    }
    rule();
    totals();
    if (!p_.footer.empty()) {
      y_ += 10;
      paragraph(q(p_.footer), font(0.9, false), left_, width_, Qt::AlignHCenter);
    }
    // The bottom margin is not included; the caller adds it when it sizes a roll.
    return y_;
  }

 private:
  QFont font(qreal scale, bool strong) const {
    QFont font;
    // The primary script's family first; Qt falls back per character to the next family.
    font.setFamilies(p_.rightToLeft ? QStringList{"Noto Sans Arabic", "Noto Sans"}
                                    : QStringList{"Noto Sans", "Noto Sans Arabic"});
    font.setPointSizeF(f_.baseSize * scale);
    font.setBold(strong);
    font.setKerning(true);
    return font;
  }

  Qt::Alignment startSide() const { return p_.rightToLeft ? Qt::AlignRight : Qt::AlignLeft; }
  Qt::Alignment endSide() const { return p_.rightToLeft ? Qt::AlignLeft : Qt::AlignRight; }

  // Moves to a new page when a block of `height` does not fit on a sheet.
  void ensure(qreal height) {
    // A block at the top of a page stays there even when it is taller than the page, since another
    // page would give it no more room. The same test ends the recursion when the heading drawn by
    // `onNewPage_` comes back into this method.
    if (f_.roll || y_ + height <= bottom_ || y_ <= f_.margin + 0.5) return;
    if (draw()) writer_->newPage();
    y_ = f_.margin;
    if (onNewPage_) onNewPage_();
  }

  // The writer doubles as the switch between drawing and measuring, which is what measure() relies
  // on.
  bool draw() const { return writer_ != nullptr; }

  struct Piece {
    QString text;
    bool ltr;
  };

  std::vector<Piece> piecesOf(const QString& text, bool forceLtr) const {
    // Left-to-right printouts and forced texts stay in one piece and take the wrapping path in
    // lineAt().
    if (!p_.rightToLeft || forceLtr) return {{text, true}};
    std::vector<Piece> pieces;
    for (const auto& run : pdfTextRuns(text.toStdString())) {
      pieces.push_back({q(run.text), run.leftToRight});
    }
    // Guarantees at least one piece, so a text that yields no runs takes the single-piece path
    // too.
    if (pieces.empty()) pieces.push_back({text, false});
    return pieces;
  }

  static int directionFlag(bool ltr) {
    return ltr ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
  }

  // One text through the page's direction rules, wrapped to `width`; gives its height and draws
  // it at (x, y_) when drawing. Lines of the text (separated by "\n") are laid out one by one.
  qreal textAt(const QString& text, const QFont& font, qreal x, qreal y, qreal width,
               Qt::Alignment align, bool forceLtr = false) {
    // Works from the `y` passed in and leaves `y_` alone. Callers advance `y_` themselves, which
    // lets them set two texts side by side at the same height.
    qreal top = y;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      y += lineAt(line, font, x, y, width, align, forceLtr);
    }
    return y - top;
  }

  qreal lineAt(const QString& text, const QFont& font, qreal x, qreal y, qreal width,
               Qt::Alignment align, bool forceLtr) {
    painter_.setFont(font);
    painter_.setPen(Qt::black);  // rules leave their own pen behind
    auto pieces = piecesOf(text, forceLtr);
    if (pieces.size() == 1) {
      const bool ltr = pieces[0].ltr;
      Qt::Alignment a = align;
      if (!(a & Qt::AlignHorizontal_Mask)) a = (ltr && p_.rightToLeft) ? Qt::AlignRight : startSide();
      // AlignAbsolute keeps left and right as given; without it Qt may swap them according to the
      // layout direction.
      const int flags = int(a | Qt::AlignAbsolute | Qt::AlignTop) | Qt::TextWordWrap |
                        directionFlag(ltr);
      QRectF box(x, y, width, kHuge);
      // The nearly endless box lets the text wrap by width alone, and the height it used becomes
      // the box for drawing.
      QRectF used = painter_.boundingRect(box, flags, pieces[0].text);
      if (draw()) drawText(QRectF(x, y, width, used.height()), flags, pieces[0].text, font);
      return used.height();
    }
    // Several runs: a wrapping row of texts from the start side, 0.3 x the size apart.
    const QFontMetricsF metrics(font, painter_.device());
    // Only right-to-left printouts get here. Runs fill a row until the next one does not fit: with
    // a 10 point font the gap is 3, so runs of 60 and 50 in a width of 110 need 113 and the second
    // starts a new row.
    const qreal gap = 0.3 * font.pointSizeF();
    const qreal height = metrics.height();
    std::vector<std::vector<std::pair<Piece, qreal>>> rows(1);
    qreal used = 0;
    for (auto& piece : pieces) {
      qreal w = std::min(metrics.horizontalAdvance(piece.text), width);
      if (!rows.back().empty() && used + gap + w > width) {
        rows.emplace_back();
        used = 0;
      }
      used += (rows.back().empty() ? 0 : gap) + w;
      rows.back().emplace_back(piece, w);
    }
    if (draw()) {
      qreal rowY = y;
      for (const auto& row : rows) {
        // Starting at minus one gap leaves gaps only between runs: 60 and 40 with a gap of 3 give
        // 103. Centred in a width of 200, that row's right edge is at x + 151.5, with 48.5 free on
        // either side.
        qreal total = -gap;
        for (const auto& [piece, w] : row) total += w + gap;
        // Right to left: the first run stands at the right.
        qreal right = (align & Qt::AlignHCenter) ? x + (width + total) / 2 : x + width;
        for (const auto& [piece, w] : row) {
          drawText(QRectF(right - w, rowY, w, height),
                   int(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter) |
                       directionFlag(piece.ltr),
                   piece.text, font);
          right -= w + gap;
        }
        rowY += height;
      }
    }
    // The rows were formed without regard to drawing, so measuring and drawing give the same
    // height.
    return height * static_cast<qreal>(rows.size());
  }

  // Draws a text and tells the PDF's text layer of it.
  void drawText(const QRectF& box, int flags, const QString& text, const QFont& font) {
    painter_.drawText(box, flags, text);
    if (textLayer_) textLayer_->add(font, text);
  }

  // The paragraph moves to the next page as a whole. ensure() may change `y_`, so the text is
  // drawn only after it, at the new position.
  void paragraph(const QString& text, const QFont& font, qreal x, qreal width,
                 Qt::Alignment align) {
    // Measure, make room, then draw.
    qreal height = measure([&] { return textAt(text, font, x, 0, width, align); });
    ensure(height);
    textAt(text, font, x, y_, width, align);
    y_ += height;
  }

  // Takes the writer away while `body` runs, so that nothing is drawn. `body` has to return a
  // height and leave `y_` as it is, because only the writer is put back.
  qreal measure(const std::function<qreal()>& body) {
    QPdfWriter* saved = writer_;
    writer_ = nullptr;
    qreal height = body();
    writer_ = saved;
    return height;
  }

  qreal naturalWidth(const QString& text, const QFont& font) const {
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      widest = std::max(widest, QFontMetricsF(font, painter_.device()).horizontalAdvance(line));
    }
    // Rounding up and adding a point keeps a small difference in measurement from wrapping the
    // text: 41.3 becomes 43.
    return std::ceil(widest) + 1;
  }

  void header() {
    const Qt::Alignment align = f_.roll ? Qt::AlignHCenter : startSide();
    if (p_.logo) {
      QImage logo;
      if (!logo.loadFromData(QByteArray::fromStdString(*p_.logo))) {
        // Ends the whole build, so an unreadable logo gives no PDF instead of one without a logo.
        throw InvoicePdfError("The logo is not a readable picture");
      }
      const qreal height = f_.roll ? 36 : 54;
      // Fits the logo into the box and keeps its proportions, enlarging small ones as well. On A4,
      // a 400 x 100 logo becomes 216 x 54, with the height as the limit. No page check is needed,
      // as the logo comes first on the page.
      QSizeF size = QSizeF(logo.size()).scaled(QSizeF(width_, height), Qt::KeepAspectRatio);
      qreal x = (align & Qt::AlignHCenter) ? left_ + (width_ - size.width()) / 2
                : (align & Qt::AlignRight)  ? left_ + width_ - size.width()
                                            : left_;
      if (draw()) painter_.drawImage(QRectF(QPointF(x, y_), size), logo);
      y_ += size.height();
    }
    paragraph(q(p_.businessName), font(1.5, true), left_, width_, align);
    for (const auto& line : p_.contactLines) paragraph(q(line), font(0.9, false), left_, width_, align);
    y_ += 6;
    paragraph(q(p_.title), font(1.25, true), left_, width_, align);
    y_ += 4;
    for (const auto& [label, value] : p_.facts) {
      const QFont strong = font(1, true);
      const QFont plain = font(1, false);
      const QString labelText = q(label) + QLatin1Char(':');
      // The label gets its natural width but at most half the line, and wraps beyond that. The
      // value takes the rest after a gap of 0.4 times the base size, which is 4 points on a sheet.
      const qreal labelWidth = std::min(naturalWidth(labelText, strong), width_ / 2);
      const qreal valueWidth = width_ - labelWidth - 0.4 * f_.baseSize;
      const qreal labelX = p_.rightToLeft ? left_ + width_ - labelWidth : left_;
      const qreal valueX = p_.rightToLeft ? left_ : left_ + labelWidth + 0.4 * f_.baseSize;
      qreal height = std::max(
          measure([&] { return textAt(labelText, strong, labelX, 0, labelWidth, startSide()); }),
          measure([&] { return textAt(q(value), plain, valueX, 0, valueWidth, startSide()); }));
      // Label and value share one check, made with the taller of the two, so a page break cannot
      // separate them.
      ensure(height);
      textAt(labelText, strong, labelX, y_, labelWidth, startSide());
      textAt(q(value), plain, valueX, y_, valueWidth, startSide());
      y_ += height;
    }
  }

  void rule() {
    // Reserves 16 points and draws the line in their middle.
    ensure(16);
    if (draw()) {
      painter_.setPen(QPen(Qt::black, 0.6));
      painter_.drawLine(QPointF(left_, y_ + 8), QPointF(left_ + width_, y_ + 8));
    }
    y_ += 16;
  }

  // The x and width of each column in printout order (description, quantity, price, amount).
  std::array<std::pair<qreal, qreal>, 4> columns() const {
    // The shares add up to the 9 used as divisor below. On A4 the 531.28 points split into about
    // 236.1, 70.8, 106.3 and 118.1.
    constexpr std::array<qreal, 4> ratio{4, 1.2, 1.8, 2};
    std::array<std::pair<qreal, qreal>, 4> out;
    qreal x = left_;
    for (int visual = 0; visual < 4; ++visual) {
      // Right to left, the leftmost place goes to column 3 and the description stands at the
      // right. The result is still indexed by logical column, so callers need not know the
      // direction.
      int column = p_.rightToLeft ? 3 - visual : visual;
      qreal w = width_ * ratio[column] / 9.0;
      out[column] = {x, w};
      x += w;
    }
    return out;
  }

  // `cells` must hold at least four entries, as they are read by index. Each cell has 5 points of
  // padding on every side, hence the 10 taken from the width and added to the height, and the
  // tallest cell sets the height of the row.
  qreal tableRow(const std::vector<std::string>& cells, bool heading) {
    const auto cols = columns();
    const QFont cellFont = font(1, heading);
    auto alignOf = [&](int column) {
      return (heading || column != 0) ? Qt::Alignment(Qt::AlignHCenter) : startSide();
    };
    qreal height = 0;
    for (int c = 0; c < 4; ++c) {
      height = std::max(height, measure([&] {
                          return textAt(q(cells[c]), cellFont, cols[c].first + 5, 0,
                                        cols[c].second - 10, alignOf(c));
                        }));
    }
    height += 10;
    ensure(height);
    // The grey band is painted before the texts, which it would otherwise cover.
    if (draw() && heading) painter_.fillRect(QRectF(left_, y_, width_, height), QColor(238, 238, 238));
    for (int c = 0; c < 4; ++c) {
      textAt(q(cells[c]), cellFont, cols[c].first + 5, y_ + 5, cols[c].second - 10, alignOf(c));
    }
    y_ += height;
    return height;
  }

  void table() {
    // Has every page that a row opens begin with the column headings.
    onNewPage_ = [this] { tableRow(p_.columns, true); };
    tableRow(p_.columns, true);
    for (std::size_t i = 0; i < p_.rows.size(); ++i) {
      tableRow(p_.rows[i], false);
      // Separates neighbouring rows only; after the last one run() draws the full rule.
      if (i + 1 < p_.rows.size() && draw()) {
        painter_.setPen(QPen(QColor(224, 224, 224), 0.5));
        painter_.drawLine(QPointF(left_, y_), QPointF(left_ + width_, y_));
      }
    }
    // Without this, a page opened later by the totals or the footer would start with the table's
    // headings.
    onNewPage_ = nullptr;
  }

  // Each item takes two lines: the description, then quantity × price with the amount at the
  // opposite side. There is no page check because a roll is a single page. On 80 mm paper the
  // content is about 210.8 points wide, so an amount 50 wide leaves about 156.8 for quantity and
  // price.
  void rollRows() {
    for (const auto& row : p_.rows) {
      y_ += 2;
      paragraph(q(row[0]), font(1, true), left_, width_, startSide());
      const QFont plain = font(1, false);
      const QString amount = q(row[3]);
      const qreal amountWidth = std::min(naturalWidth(amount, plain), width_ / 2);
      const QString each = q(row[1]) + QStringLiteral(" \u00D7 ") + q(row[2]);
      const qreal eachWidth = width_ - amountWidth - 4;
      const qreal eachX = p_.rightToLeft ? left_ + amountWidth + 4 : left_;
      const qreal amountX = p_.rightToLeft ? left_ : left_ + width_ - amountWidth;
      qreal height = std::max(
          measure([&] { return textAt(each, plain, eachX, 0, eachWidth, startSide()); }),
          measure([&] { return textAt(amount, plain, amountX, 0, amountWidth, endSide()); }));
      textAt(each, plain, eachX, y_, eachWidth, startSide());
      textAt(amount, plain, amountX, y_, amountWidth, endSide());
      y_ += height + 2;
    }
  }

  void totals() {
    // On a sheet the totals stand in a box of at most 240 points at the end side, right or left by
    // reading direction; a roll uses its full width.
    const qreal boxWidth = f_.roll ? width_ : std::min<qreal>(240, width_);
    const qreal boxX = f_.roll || p_.rightToLeft ? left_ : left_ + width_ - boxWidth;
    for (const auto& total : p_.totals) {
      const QFont labelFont = font(1, total.strong);
      const QFont valueFont = font(total.strong ? 1.15 : 1, total.strong);
      const QString value = q(total.value);
      const qreal valueWidth = std::min(naturalWidth(value, valueFont), boxWidth / 2);
      const qreal labelWidth = boxWidth - valueWidth - 4;
      const qreal labelX = p_.rightToLeft ? boxX + valueWidth + 4 : boxX;
      const qreal valueX = p_.rightToLeft ? boxX : boxX + boxWidth - valueWidth;
      qreal height = std::max(
          measure([&] { return textAt(q(total.label), labelFont, labelX, 0, labelWidth, startSide()); }),
          measure([&] { return textAt(value, valueFont, valueX, 0, valueWidth, endSide(), true); }));
      // The 3 extra points become 1.5 above and 1.5 below the texts.
      height += 3;
      ensure(height);
      textAt(q(total.label), labelFont, labelX, y_ + 1.5, labelWidth, startSide());
      textAt(value, valueFont, valueX, y_ + 1.5, valueWidth, endSide(), true);
      y_ += height;
    }
  }

  // Held by reference, so the printout has to outlive the layout.
  const InvoicePrintout& p_;
  const Format f_;
  QPainter& painter_;
  QPdfWriter* writer_;
  PdfTextLayer* textLayer_;
  qreal left_ = 0;
  qreal width_ = 0;
  qreal y_ = 0;
  qreal bottom_ = 0;
  std::function<void()> onNewPage_;
};

void preparePage(QPdfWriter& writer, qreal width, qreal height) {
  // At 72 dots per inch one painter unit is one point, so the layout's coordinates need no
  // scaling. The writer's own margins are zero because the layout applies the margin itself.
  writer.setResolution(72);
  writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                               QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Qt writes the page box in whole points ("595.000000"). The sheets and rolls are defined in
// millimetres, so the box is rewritten with the exact size in the same number of characters,
// which leaves every byte offset of the file valid.
void writeExactPageBox(QByteArray& pdf, qreal width, qreal height) {
  auto fixed = [](qreal value) { return QByteArray::number(value, 'f', 6); };
  // For A4 this searches for "595.000000" and "842.000000" and puts 595.275591 and 841.889764 in
  // their place.
  const QByteArray written = "/MediaBox [0 0 " + fixed(qRound(width)) + " " + fixed(qRound(height)) + "]";
  const QByteArray exact = "/MediaBox [0 0 " + fixed(width) + " " + fixed(height) + "]";
  // Rounding can change the number of digits, as with 99.6 and 100. The page box then stays in
  // whole points, since a longer or shorter text would shift the offsets.
  if (written.size() != exact.size()) return;
  pdf.replace(written, exact);
}

// The document information names the business as the author. Qt's writer has no author field:
// it writes the information as the first object, with the creator's entry. The creator is set to
// the business name, and its key is renamed in place to "/Author " (the same number of
// characters, so every byte offset of the file stays valid).
void nameAuthor(QByteArray& pdf) {
  const qsizetype object = pdf.indexOf("1 0 obj\n<<\n");
  const qsizetype end = object < 0 ? -1 : pdf.indexOf(">>\nendobj", object);
  const qsizetype key = object < 0 ? -1 : pdf.indexOf("\n/Creator ", object);
  // Leaves the document as it is unless the creator entry lies inside the first object, so the
  // same text further on is never renamed.
  if (end < 0 || key < 0 || key > end) return;
  // The + 1 steps over the line break that was part of the search; the nine characters are
  // "/Creator " with its space.
  pdf.replace(key + 1, 9, "/Author  ");
}

}  // namespace

// The height is 0 for a roll, whose length is known only after its content is laid out.
QSizeF invoicePageSize(PaperSize paper) {
  Format f = formatOf(paper);
  return {f.width, f.height};
}

QByteArray buildInvoicePdf(const InvoicePrintout& printout, PaperSize paper) {
  // Fonts come first because every width and height below is measured with them.
  if (!loadBundledFonts()) throw InvoicePdfError("The invoice fonts cannot be loaded");
  const Format format = formatOf(paper);
  qreal height = format.height;
  if (format.roll) {
    // Measure on a scratch document of the same width, then size the one page to the content.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter measuring(&scratch);
    preparePage(measuring, format.width, 1000);
    QPainter painter(&measuring);
    Layout layout(printout, format, painter, nullptr);
    // Adds the bottom margin and rounds up so the last line is not cut: content ending at 412.3
    // with a margin of 8 gives a page of 421.
    height = std::ceil(layout.run() + format.margin);
    painter.end();
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  PdfTextLayer textLayer;
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(q(printout.title));
    writer.setCreator(q(printout.businessName));  // becomes the author (nameAuthor)
    preparePage(writer, format.width, height);
    QPainter painter(&writer);
    Layout layout(printout, format, painter, &writer, &textLayer);
    layout.run();
    // The document has to be complete before its bytes are edited below, so painting ends here and
    // the writer goes out of scope with this block.
    painter.end();
  }
  // The measuring pass had no text layer, so the layer holds only the texts really drawn, each
  // once. The two steps after it keep the length of the file unchanged.
  textLayer.applyTo(bytes);
  writeExactPageBox(bytes, format.width, height);
  nameAuthor(bytes);
  return bytes;
}

}  // namespace quenvar
