#include "ui/lists/row_delegate.h"

#include "ui/lists/paged_list_model.h"
#include "ui/text/elided_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QAbstractItemView>
#include <QCache>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <QTransform>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

namespace quenvar {

namespace {

constexpr int kSpacing = 12;     // between the mark, the texts and the figures
constexpr int kChipSpacing = 6;  // between the title and its chip
constexpr int kLineGap = 2;      // between a text and the one under it
constexpr int kMenu = 40;        // the three-dot menu's square
constexpr int kVerticalPadding = 8;
constexpr int kActionPadding = 12;  // a text button's, at both ends of its word
constexpr int kActionIcon = 18;
constexpr int kActionGap = 8;  // between the action's icon and its word
constexpr int kActionHeight = 40;
constexpr int kPlainGlyph = 24;
constexpr int kBoxHeight = 40;
constexpr int kBoxPadding = 12;  // inside an input box, before its text

struct Fonts {
  QFont title, chip, subtitle, amount, detail;
};

Fonts fontsOf(const QuenvarTheme& theme, bool largeTitle) {
  Fonts fonts;
  fonts.title = largeTitle ? theme.textStyle(TextRole::bodyLarge) : theme.font;
  fonts.chip = theme.font;
  fonts.chip.setPixelSize(12);
  fonts.subtitle = theme.textStyle(TextRole::bodySmall);
  fonts.amount = theme.textStyle(TextRole::bodyLarge);
  if (!largeTitle) fonts.amount.setWeight(QFont::DemiBold);
  fonts.detail = theme.textStyle(TextRole::bodySmall);
  return fonts;
}

// One text shaped on one line: drawn from x `shift` in the box it was placed in (its alignment
// there), as QTextLayout would put a line of the box's width with that alignment.
struct Line {
  QTextLayout layout;
  qreal advance = 0;
  qreal shift = 0;
};

// Shapes `text` in `font`, read in `direction`, on one line of `line` from its left edge, and
// gives its advance as QFontMetrics::horizontalAdvance gives it. The text is shaped once.
int shape(Line& line, const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  QTextLayout& layout = line.layout;
  layout.setText(text);
  layout.setFont(font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine shaped = layout.createLine();
  line.advance = 0;
  if (shaped.isValid()) {
    shaped.setLineWidth(0);
    shaped.setPosition(QPointF(0, 0));
    line.advance = shaped.horizontalAdvance();
  }
  layout.endLayout();
  line.shift = 0;
  return qRound(line.advance);
}

// Puts the shaped line at the `alignment` side of a box `width` wide.
void place(Line& line, Qt::Alignment alignment, int width) {
  line.shift = (alignment & Qt::AlignRight) ? std::max(width, 0) - line.advance : 0;
}

// `text` shaped in `font` and put at `alignment` in a box of `width`, cut with an ellipsis at its
// end when wider than `room`; gives the advance of what is shown (at most `room`) and whether it
// was cut.
std::pair<int, bool> fit(Line& line, const QString& text, const QFont& font,
                         Qt::LayoutDirection direction, Qt::Alignment alignment, int width,
                         int room) {
  room = std::max(room, 0);
  int advance = shape(line, text, font, direction);
  bool cut = false;
  if (advance >= room) {  // the advance is rounded: the elision decides
    const QString shown = elidedText(QFontMetrics(font), text, room);
    cut = shown != text;
    if (cut) advance = shape(line, shown, font, direction);
  }
  place(line, alignment, width);
  return {std::min(advance, room), cut};
}

// Draws a glyph in the square of `size` from `topLeft`. A square that starts on a whole pixel
// takes the picture kept for the glyph's icon (drawn once per glyph, colour, size and pixel ratio,
// as buttons' icons are) instead of drawing its antialiased outline again for every row.
void drawGlyph(QPainter& painter, LineGlyph glyph, const QColor& color, const QPointF& topLeft,
               int size, bool rightToLeft) {
  const QTransform& transform = painter.transform();
  const QPointF at = transform.map(topLeft);
  if (transform.type() <= QTransform::TxTranslate && at == QPointF(at.toPoint()) &&
      topLeft == QPointF(topLeft.toPoint())) {
    lineIcon(glyph, color, size, rightToLeft)
        .paint(&painter, QRect(topLeft.toPoint(), QSize(size, size)));
    return;
  }
  painter.save();
  painter.translate(topLeft);
  paintLineGlyph(painter, glyph, color, size, rightToLeft);
  painter.restore();
}

// Draws the line with its box's left edge at `left`, its top at `top`.
void draw(QPainter* painter, const Line& line, qreal left, qreal top) {
  line.layout.draw(painter, QPointF(left + line.shift, top));
}

// A text button's word: the body font, semi-bold.
QFont actionFont(const QuenvarTheme& theme) {
  QFont font = theme.font;
  font.setWeight(QFont::DemiBold);
  return font;
}

// A leading mark's letter: semi-bold, two fifths of the mark.
QFont letterFont(const QuenvarTheme& theme, int mark) {
  QFont font = theme.font;
  font.setPixelSize(mark * 2 / 5);
  font.setWeight(QFont::DemiBold);
  return font;
}

int actionWidth(const PaintedRow& row, const QFont& font) {
  if (row.action.isEmpty()) return 0;
  return 2 * kActionPadding + (row.actionGlyph ? kActionIcon + kActionGap : 0) +
         QFontMetrics(font).horizontalAdvance(row.action);
}

QString joined(const QStringList& parts) {
  QStringList given;
  for (const QString& part : parts) {
    if (!part.isEmpty()) given << part;
  }
  return given.join(QStringLiteral(", "));
}

}  // namespace

QString PaintedRow::spokenText() const {
  return joined({title, chip, subtitle, amount, detail, action});
}

struct RowDelegate::Shaped {
  Line title, chip, subtitle, amount, detail;
  int titleWidth = 0;
  int chipWidth = 0;
  int figuresWidth = 0;
  int textWidth = 0;
  bool cut = false;  // the title or the subtitle was cut
};

RowDelegate::RowDelegate(Look look, QObject* parent) : QStyledItemDelegate(parent), look_(look) {}

RowDelegate::~RowDelegate() = default;

void RowDelegate::clearLayouts() {
  // The shaped rows are keyed by their texts, fonts, widths and direction: what changed is
  // looked up under a key of its own.
  rowHeight_ = 0;
}

// The shaped rows of every list, kept across lists and visits: a row shown again (scrolling back,
// the same page opened again) shapes nothing. The key names everything a row's shapes depend on.
// They go when the application does, before its fonts.
QCache<QString, RowDelegate::Shaped>& RowDelegate::shapedRows() {
  static QCache<QString, Shaped>* rows = nullptr;
  if (rows == nullptr) {
    rows = new QCache<QString, Shaped>(kLayoutsKept);
    qAddPostRoutine([] {
      delete rows;
      rows = nullptr;
    });
  }
  return *rows;
}

int RowDelegate::layoutsKept() const { return shapedRows().size(); }

namespace {
long shapedSoFar = 0;
}  // namespace

long RowDelegate::rowsShaped() { return shapedSoFar; }

QList<QFont> RowDelegate::paintedFonts(const QuenvarTheme& theme) {
  QList<QFont> fonts;
  const auto add = [&fonts](const QFont& font) {
    if (!fonts.contains(font)) fonts.push_back(font);
  };
  for (const bool largeTitle : {false, true}) {
    const Fonts look = fontsOf(theme, largeTitle);
    for (const QFont& font : {look.title, look.chip, look.subtitle, look.amount, look.detail}) {
      add(font);
    }
  }
  add(actionFont(theme));
  add(letterFont(theme, Look{}.mark));
  return fonts;
}

LineIconPicture RowDelegate::menuPicture(const QuenvarTheme& theme,
                                         Qt::LayoutDirection direction) {
  return {.glyph = LineGlyph::moreVert,
          .color = theme.scheme.onSurfaceVariant,
          .size = 24,
          .rightToLeft = direction == Qt::RightToLeft};
}

int RowDelegate::rowHeight(const QWidget* widget) const {
  if (rowHeight_ > 0) return rowHeight_;
  const Fonts fonts = fontsOf(themeOf(widget), look_.largeTitle);
  const int texts =
      QFontMetrics(fonts.title).height() + kLineGap + QFontMetrics(fonts.subtitle).height();
  const int figures =
      QFontMetrics(fonts.amount).height() + kLineGap + QFontMetrics(fonts.detail).height();
  rowHeight_ = kVerticalPadding * 2 + std::max({look_.mark, texts, figures}) + look_.gap;
  return rowHeight_;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  Q_UNUSED(index);
  return {option.rect.width(), rowHeight(option.widget)};
}

QRect RowDelegate::menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const {
  const QRect row = rowRect.adjusted(0, 0, 0, -look_.gap);
  const int x = direction == Qt::RightToLeft ? row.left() + 4 : row.right() - 4 - kMenu + 1;
  return {x, row.center().y() - kMenu / 2, kMenu, kMenu};
}

QRect RowDelegate::actionRect(const QRect& rowRect, Qt::LayoutDirection direction,
                              const PaintedRow& row, const QWidget* widget) const {
  const int width = actionWidth(row, actionFont(themeOf(widget)));
  if (width == 0) return {};
  const QRect band = rowRect.adjusted(0, 0, 0, -look_.gap);
  const int menu = row.menu ? kMenu : 0;
  const int x = direction == Qt::RightToLeft ? band.left() + look_.sidePadding + menu
                                             : band.right() + 1 - look_.sidePadding - menu - width;
  return {x, band.center().y() - kActionHeight / 2, width, kActionHeight};
}

QRect RowDelegate::boxRect(const QRect& rowRect, Qt::LayoutDirection direction,
                           const PaintedRow& row) const {
  if (row.boxWidth <= 0) return {};
  const QRect band = rowRect.adjusted(0, 0, 0, -look_.gap);
  const int menu = row.menu ? kMenu : 0;
  const int x = direction == Qt::RightToLeft
                    ? band.left() + look_.sidePadding + menu
                    : band.right() + 1 - look_.sidePadding - menu - row.boxWidth;
  return {x, band.center().y() - kBoxHeight / 2, row.boxWidth, kBoxHeight};
}

const RowDelegate::Shaped& RowDelegate::shaped(const PaintedRow& row,
                                               const QStyleOptionViewItem& option,
                                               int rowWidth) const {
  const Qt::LayoutDirection direction = option.direction;
  const QuenvarTheme theme = themeOf(option.widget);
  const QChar separator(0x1f);
  const QString key =
      QStringList{row.key, row.title, row.subtitle, row.amount, row.detail, row.chip, row.action,
                  theme.font.key(), QString::number(theme.textScale)}
          .join(separator) +
      separator + QString::number(rowWidth) + QLatin1Char(direction == Qt::RightToLeft ? 'r' : 'l') +
      QString::number(look_.sidePadding) + QLatin1Char('.') + QString::number(look_.mark) +
      QLatin1Char(look_.largeTitle ? 'L' : 's') + QLatin1Char(row.menu ? 'm' : '-') +
      QLatin1Char(row.actionGlyph ? 'g' : '-') + QLatin1Char(row.struckOut ? 'x' : '-') +
      QString::number(row.boxWidth);
  QCache<QString, Shaped>& rows = shapedRows();
  if (Shaped* known = rows.object(key)) return *known;

  ++shapedSoFar;
  auto shaped = std::make_unique<Shaped>();
  const Fonts fonts = fontsOf(theme, look_.largeTitle);
  const bool rtl = direction == Qt::RightToLeft;
  const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
  const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;

  const int amountWidth = shape(shaped->amount, row.amount, fonts.amount, Qt::LeftToRight);
  const int detailWidth = shape(shaped->detail, row.detail, fonts.detail, Qt::LeftToRight);
  shaped->figuresWidth = std::max(row.amount.isEmpty() ? 0 : amountWidth,
                                  row.detail.isEmpty() ? 0 : detailWidth);
  place(shaped->amount, end, shaped->figuresWidth);
  place(shaped->detail, end, shaped->figuresWidth);

  int text = rowWidth - 2 * look_.sidePadding - (look_.mark > 0 ? look_.mark + kSpacing : 0);
  if (shaped->figuresWidth > 0) text -= kSpacing + shaped->figuresWidth;
  if (row.menu) text -= kMenu;
  if (row.boxWidth > 0) text -= kSpacing + row.boxWidth;
  if (!row.action.isEmpty()) text -= kSpacing + actionWidth(row, actionFont(theme));
  shaped->textWidth = std::max(text, 0);

  if (!row.chip.isEmpty()) {
    shaped->chipWidth = shape(shaped->chip, row.chip, fonts.chip, direction);
    place(shaped->chip, start, shaped->chipWidth);
  }
  const int titleRoom =
      shaped->textWidth - (shaped->chipWidth > 0 ? shaped->chipWidth + kChipSpacing : 0);
  QFont titleFont = fonts.title;
  titleFont.setStrikeOut(row.struckOut);
  bool titleCut = false;
  std::tie(shaped->titleWidth, titleCut) =
      fit(shaped->title, row.title, titleFont, direction, start, shaped->textWidth, titleRoom);
  const bool subtitleCut = fit(shaped->subtitle, row.subtitle, fonts.subtitle, direction, start,
                               shaped->textWidth, shaped->textWidth)
                               .second;
  shaped->cut = titleCut || subtitleCut;

  Shaped& kept = *shaped;
  rows.insert(key, shaped.release());
  return kept;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  const QuenvarTheme theme = themeOf(option.widget);
  const QRect row = option.rect.adjusted(0, 0, 0, -look_.gap);
  const bool rtl = option.direction == Qt::RightToLeft;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (look_.card) {
    // This row's band of the card: the first and the last row close it with round ends.
    const bool first = index.row() == 0;
    const bool last = index.row() == index.model()->rowCount() - 1;
    if (!first && !last) {
      // A band between the ends is the card's colour between its two sides, on whole pixels:
      // the same pixels as the rounded outline's straight part, without rasterizing a path.
      painter->fillRect(row, theme.scheme.surfaceContainerLow);
      painter->fillRect(QRect(row.left(), row.top(), 1, row.height()),
                        theme.scheme.outlineVariant);
      painter->fillRect(QRect(row.right(), row.top(), 1, row.height()),
                        theme.scheme.outlineVariant);
    } else {
      constexpr int kRadius = 12;
      const QRectF band =
          QRectF(row).adjusted(0.5, first ? 0.5 : -kRadius, -0.5, last ? -0.5 : kRadius);
      painter->setClipRect(row);
      painter->setPen(QPen(theme.scheme.outlineVariant, 1));
      painter->setBrush(theme.scheme.surfaceContainerLow);
      painter->drawRoundedRect(band, kRadius, kRadius);
      painter->setClipping(false);
    }
  }

  // Hover, selection and the keyboard's focus.
  QColor wash = theme.scheme.onSurface;
  if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
    wash.setAlphaF(option.state & QStyle::State_Selected ? 0.10 : 0.06);
    painter->setPen(Qt::NoPen);
    painter->setBrush(wash);
    painter->drawRoundedRect(QRectF(row), 12, 12);
  }
  if ((option.state & QStyle::State_HasFocus) &&
      (option.state & QStyle::State_KeyboardFocusChange)) {
    painter->setPen(QPen(theme.scheme.secondary, 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 12, 12);
  }

  const QVariant value = index.data(PagedListModel::PaintedRole);
  if (!value.isValid()) {
    // A row whose page is on its way: a quiet placeholder where its texts will be.
    QColor blank = theme.scheme.onSurface;
    blank.setAlphaF(0.06);
    painter->setPen(Qt::NoPen);
    painter->setBrush(blank);
    const int markX =
        rtl ? row.right() - look_.sidePadding - look_.mark + 1 : row.left() + look_.sidePadding;
    painter->drawEllipse(QRect(markX, row.center().y() - look_.mark / 2, look_.mark, look_.mark));
    const int barWidth = std::max(0, row.width() / 3);
    const int barX = rtl ? markX - kSpacing - barWidth : markX + look_.mark + kSpacing;
    painter->drawRoundedRect(QRect(barX, row.center().y() - 6, barWidth, 12), 6, 6);
    painter->restore();
    return;
  }
  const PaintedRow shown = value.value<PaintedRow>();
  const Shaped& laid = shaped(shown, option, option.rect.width());
  // A span measured from the row's reading start.
  const auto place = [&](int offset, int width) {
    return rtl ? row.right() + 1 - look_.sidePadding - offset - width
               : row.left() + look_.sidePadding + offset;
  };

  // The leading mark.
  const QRectF mark(place(0, look_.mark), row.center().y() - look_.mark / 2.0, look_.mark,
                    look_.mark);
  painter->setPen(Qt::NoPen);
  if (look_.mark <= 0) {
    // No mark: the texts start at the row's reading start.
  } else if (shown.glyph && shown.plainGlyph) {
    drawGlyph(*painter, *shown.glyph, shown.accent,
              mark.center() - QPointF(kPlainGlyph / 2.0, kPlainGlyph / 2.0), kPlainGlyph, rtl);
  } else if (shown.glyph) {
    QColor circle = shown.accent;
    circle.setAlphaF(0.12);
    painter->setBrush(circle);
    painter->drawEllipse(mark);
    drawGlyph(*painter, *shown.glyph, shown.accent,
              mark.center() - QPointF(kMarkGlyph / 2.0, kMarkGlyph / 2.0), kMarkGlyph, rtl);
  } else {
    painter->setBrush(shown.accent);
    painter->drawEllipse(mark);
    painter->setFont(letterFont(theme, look_.mark));
    painter->setPen(shown.letterColor.isValid() ? shown.letterColor : QColor(Qt::white));
    painter->drawText(mark, Qt::AlignCenter, shown.letter);
  }

  // The title (and its chip) over the subtitle.
  const int textStart = look_.mark > 0 ? look_.mark + kSpacing : 0;
  const double titleHeight = laid.title.layout.boundingRect().height();
  const double subtitleHeight =
      shown.subtitle.isEmpty() ? 0 : laid.subtitle.layout.boundingRect().height();
  const double texts = titleHeight + (subtitleHeight > 0 ? kLineGap + subtitleHeight : 0);
  const double top = row.center().y() - texts / 2.0;
  const int textX = place(textStart, laid.textWidth);
  painter->setPen(shown.titleColor.isValid() ? shown.titleColor : theme.scheme.onSurface);
  draw(painter, laid.title, textX, top);
  if (laid.chipWidth > 0) {
    painter->setPen(shown.chipColor.isValid() ? shown.chipColor : theme.scheme.error);
    const int chipX = place(textStart + laid.titleWidth + kChipSpacing, laid.chipWidth);
    const double chipTop = top + (titleHeight - laid.chip.layout.boundingRect().height()) / 2;
    draw(painter, laid.chip, chipX, chipTop);
  }
  if (subtitleHeight > 0) {
    painter->setPen(theme.scheme.onSurfaceVariant);
    draw(painter, laid.subtitle, textX, top + titleHeight + kLineGap);
  }

  // The figures at the reading end, before the menu.
  if (laid.figuresWidth > 0) {
    const int menu = shown.menu ? kMenu : 0;
    const int figuresX = rtl ? row.left() + look_.sidePadding + menu
                             : row.right() + 1 - look_.sidePadding - menu - laid.figuresWidth;
    const double amountHeight = laid.amount.layout.boundingRect().height();
    const double detailHeight =
        shown.detail.isEmpty() ? 0 : laid.detail.layout.boundingRect().height();
    const double figures = amountHeight + (detailHeight > 0 ? kLineGap + detailHeight : 0);
    const double figuresTop = row.center().y() - figures / 2.0;
    painter->setPen(shown.amountColor.isValid() ? shown.amountColor : theme.scheme.onSurface);
    draw(painter, laid.amount, figuresX, figuresTop);
    if (detailHeight > 0) {
      painter->setPen(shown.detailColor.isValid() ? shown.detailColor
                                                  : theme.scheme.onSurfaceVariant);
      draw(painter, laid.detail, figuresX, figuresTop + amountHeight + kLineGap);
    }
  }
  if (!shown.action.isEmpty()) {
    // A text button: its icon and word in its colour, as one block in its middle.
    const QRect button = actionRect(option.rect, option.direction, shown, option.widget);
    const QColor color = shown.actionColor.isValid() ? shown.actionColor : theme.scheme.primary;
    const QFont font = actionFont(theme);
    const int word = QFontMetrics(font).horizontalAdvance(shown.action);
    const int inner = button.x() + kActionPadding;
    int wordX = inner;
    if (shown.actionGlyph) {
      const int iconX = rtl ? inner + word + kActionGap : inner;
      if (!rtl) wordX = inner + kActionIcon + kActionGap;
      drawGlyph(*painter, *shown.actionGlyph, color,
                QPointF(iconX, button.center().y() - kActionIcon / 2.0 + 0.5), kActionIcon, rtl);
    }
    painter->setFont(font);
    painter->setPen(color);
    QTextOption text(Qt::AlignCenter);
    text.setTextDirection(option.direction);
    text.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(wordX, button.y(), word, button.height()), shown.action, text);
  }
  if (shown.boxWidth > 0) {
    // An input box: its outline (the error colour when wrong) and its text, left to right.
    const QRect box = boxRect(option.rect, option.direction, shown);
    painter->setPen(QPen(shown.boxError ? theme.scheme.error : theme.scheme.outline,
                         shown.boxError ? 2 : 1));
    painter->setBrush(theme.scheme.surface);
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QRect inner = box.adjusted(kBoxPadding, 0, -kBoxPadding, 0);
    painter->setFont(theme.font);
    painter->setPen(theme.scheme.onSurface);
    QTextOption text(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    text.setTextDirection(Qt::LeftToRight);
    text.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(inner),
                      elidedText(painter->fontMetrics(), shown.boxText, inner.width()),
                      text);
  }
  if (shown.menu) {
    const QRect menu = menuRect(option.rect, option.direction);
    const LineIconPicture dots = menuPicture(theme, option.direction);
    drawGlyph(*painter, dots.glyph, dots.color,
              QRectF(menu).center() - QPointF(dots.size / 2.0, dots.size / 2.0), dots.size,
              dots.rightToLeft);
  }
  painter->restore();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                            const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  const QVariant value = index.data(PagedListModel::PaintedRole);
  if (!value.isValid()) return false;
  const PaintedRow shown = value.value<PaintedRow>();
  // A row cut short shows its whole title and subtitle; one that fits has no tooltip.
  if (!shaped(shown, option, option.rect.width()).cut) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(event->globalPos(), shown.title + QLatin1Char('\n') + shown.subtitle, view,
                     option.rect);
  return true;
}

}  // namespace quenvar
