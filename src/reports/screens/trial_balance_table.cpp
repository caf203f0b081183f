/*
 * Paints a four-column debit and credit table as one widget from text layouts kept between paints,
 * and describes its cells to screen readers. remake turns the rows into cells and lays out again
 * those that differ; placement then derives column and line positions for a given width, and
 * paintEvent draws the kept layouts there. The measuring methods are const but fill caches: the
 * placement, the layouts and the wrapped heights. A cell must be laid out for its column's width,
 * by laidAt, before drawnBox or painting uses its measures. The accessible classes keep no text
 * and ask the table by line and column.
 */
#include "reports/screens/trial_balance_table.h"

#include "ledger/local/minor.h"
#include "localization/texts/accounting_texts.h"
#include "localization/texts/dashboard_texts.h"
#include "ui/lists/decimal_column.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/single_line.h"
#include "ui/theme/quenvar_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace quenvar {

namespace {

// A line of text that does not wrap is laid out this wide (as QPainter lays out such a text).
constexpr qreal kUnbounded = 0x01000000;

// Totals are summed on the scaled integers; an amount becomes a Decimal just for formatting.
Decimal fromMinor(std::int64_t minor) { return Decimal::fromScaled(minor, 4); }

}  // namespace

// One text of the table: its words, font and alignment (a label's, before mirroring), its shaping
// kept in `layout`, and what it measures.
struct TrialBalanceTable::Cell {
  QString text;
  QFont font;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  bool wrap = false;
  int rightMargin = 0;  // an amount's room after its text, so that the marks line up
  // Null until the first layOut; remake takes a null layout as a cell still to be made.
  std::unique_ptr<QTextLayout> layout;
  // The line width of the present layout, kUnbounded standing for one line. laidAt compares it
  // with the width it needs to decide whether to lay out again.
  qreal laidWidth = kUnbounded;
  qreal natural = 0;  // the widest line
  qreal height = 0;   // the lines' height as a painted text block has it
  QSize box;          // the text's box on one line, in whole pixels
  int least = 0;      // a wrapping text: its longest word
  int oneLine = 0;    // a wrapping text: the least width at which it surely stays on one line
  // Belongs to the present text and font: remake empties it when either changes, and nameHeight
  // keeps at most eight widths.
  std::map<int, int> heights;  // a wrapping text: its heights at the widths it wraps at
};

TrialBalanceTable::TrialBalanceTable(std::vector<TrialBalanceRow> rows, std::string currencyCode,
                                     QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), currencyCode_(std::move(currencyCode)) {
  setObjectName(QStringLiteral("deviceReports.tbTable"));
  setFocusPolicy(Qt::NoFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Names wrap, so a narrower table is a taller one; the layout has to ask heightForWidth.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Comes before remake, which can raise an accessibility event: by then Qt must be able to make
  // the table interface for this widget.
  installTrialBalanceAccessible();
  remake();
}

TrialBalanceTable::~TrialBalanceTable() {
  // The cells' interfaces have no QObject behind them, so Qt does not drop them together with the
  // widget. They are deleted here by the ids they were registered under.
  for (const auto& [place, id] : accessibleCells_) QAccessible::deleteAccessibleInterface(id);
}

void TrialBalanceTable::layOut(Cell& cell, qreal lineWidth) const {
  // As QPainter::drawText lays a text out in a rectangle: left aligned lines (the alignment is
  // applied when drawn), each on a whole pixel below the previous one and its leading.
  cell.layout =
      std::make_unique<QTextLayout>(cell.text, cell.font, const_cast<TrialBalanceTable*>(this));
  QTextOption option;
  // The direction is stored in the layout, so a change of it calls for a new layout; remake
  // compares it for that reason.
  option.setTextDirection(layoutDirection());
  option.setAlignment(Qt::AlignLeft);
  option.setWrapMode(cell.wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
  cell.layout->setTextOption(option);
  // Keeps the shaped glyphs after endLayout, so that repeated painting does not shape the text
  // again.
  cell.layout->setCacheEnabled(true);
  const qreal leading = QFontMetricsF(cell.font).leading();
  qreal height = -leading;
  qreal natural = 0;
  cell.layout->beginLayout();
  for (QTextLine line = cell.layout->createLine(); line.isValid();
       line = cell.layout->createLine()) {
    line.setLineWidth(cell.wrap ? std::max<qreal>(0, lineWidth) : kUnbounded);
    height = std::ceil(height + leading);
    line.setPosition(QPointF(0, height));
    height += line.ascent() + line.descent();
    natural = std::max(natural, line.naturalTextWidth());
  }
  cell.layout->endLayout();
  // Keeps the width as it was asked for, not the clamped one, so that laidAt finds it equal when
  // asked for the same width again.
  cell.laidWidth = cell.wrap ? lineWidth : kUnbounded;
  cell.natural = natural;
  cell.height = height;
}

// Builds the wanted content of every cell first, then compares it with the cells kept from the
// last run and lays out just those that differ. The decimal margins come last, because they need
// the final texts of a whole column.
void TrialBalanceTable::remake() {
  // A call that arrives while the cells are being made is dropped, since it would resize and
  // rewrite them under the running loops.
  if (remaking_) return;
  remaking_ = true;
  const QuenvarTheme theme = themeOf(this);
  const QFont base = font();
  QFont name = base;
  name.setPixelSize(theme.pixelSize(TextRole::bodyMedium));
  QFont total = name;
  total.setWeight(QFont::DemiBold);
  QFont heading = base;
  heading.setPixelSize(theme.pixelSize(TextRole::labelMedium));
  heading.setWeight(QFont::DemiBold);
  QFont money = theme.textStyle(TextRole::bodyLarge);
  money.setWeight(QFont::DemiBold);
  // AlignAbsolute keeps the amounts and their headings at the right edge in right to left layouts
  // too, while `start` is mirrored there by visualAlignment.
  const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
  const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter;
  const auto amount = [&](std::int64_t minor) {
    return isolateLtr(formatMoney(this, fromMinor(minor), currencyCode_));
  };

  struct Wanted {
    QString text;
    QFont font;
    Qt::Alignment align;
    bool wrap;
  };
  std::vector<std::array<Wanted, kColumns>> wanted;
  wanted.push_back({Wanted{{}, base, start, false}, Wanted{{}, name, start, true},
                    Wanted{textFor(this, texts::accounting::debit), heading, right, false},
                    Wanted{textFor(this, texts::accounting::credit), heading, right, false}});
  std::int64_t debits = 0;
  std::int64_t credits = 0;
  for (const TrialBalanceRow& row : rows_) {
    debits = Minor::add(debits, row.debitMinor);
    credits = Minor::add(credits, row.creditMinor);
    // The chart's codes are the program's numbers, shown in the reader's digits.
    wanted.push_back({Wanted{isolateLtr(displayDigits(this, QString::fromStdString(row.code))),
                             base, start, false},
                      Wanted{QString::fromStdString(row.name), name, start, true},
                      Wanted{amount(row.debitMinor), money, right, false},
                      Wanted{amount(row.creditMinor), money, right, false}});
  }
  // The headings and this line are added whatever the rows, so there are at least two lines even
  // for an empty table, and cells_[0] exists.
  wanted.push_back({Wanted{{}, base, start, false},
                    Wanted{textFor(this, texts::dashboard::total), total, start, true},
                    Wanted{amount(debits), money, right, false},
                    Wanted{amount(credits), money, right, false}});

  // The rows are set at construction, so the sizes differ on the first run, when cells_ is still
  // empty.
  bool changed = cells_.size() != wanted.size();
  cells_.resize(wanted.size());
  for (std::size_t line = 0; line < wanted.size(); ++line) {
    cells_[line].resize(kColumns);
    for (int column = 0; column < kColumns; ++column) {
      Cell& cell = cells_[line][static_cast<std::size_t>(column)];
      Wanted& want = wanted[line][static_cast<std::size_t>(column)];
      // A cell that matches in all of these keeps its layout, its measures and its wrapped
      // heights. Colours are not compared because painting reads them afresh.
      if (cell.layout && cell.text == want.text && cell.font == want.font &&
          cell.align == want.align && cell.wrap == want.wrap &&
          cell.layout->textOption().textDirection() == layoutDirection()) {
        continue;
      }
      changed = true;
      cell.text = std::move(want.text);
      cell.font = want.font;
      cell.align = want.align;
      cell.wrap = want.wrap;
      cell.heights.clear();
      // Laid out on one line first, even when it wraps: the box, oneLine and the longest word are
      // all measured from this layout.
      layOut(cell, kUnbounded);
      cell.box = QSize(static_cast<int>(std::ceil(cell.natural)),
                       static_cast<int>(std::ceil(cell.height)));
      // Laying out an empty text still yields a line with a height. The invalid size, -1 by -1,
      // keeps it from raising any maximum in sizeHint.
      if (cell.text.isEmpty()) cell.box = QSize();
      if (cell.wrap) {
        // At this width and wider the text stands on one line whatever a glyph's overhang.
        cell.oneLine = cell.box.width() + QFontMetrics(cell.font).height();
        // Its longest word: where it can be broken, measured along its one line.
        QTextLine only = cell.layout->lineAt(0);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, cell.text);
        int from = 0;
        cell.least = 0;
        // The end of the text is a boundary too, so the last word is measured before -1 ends the
        // loop. "Cash at bank" gives 5, 8 and 12, that is the pieces "Cash ", "at " and "bank",
        // the spaces counted with the word before them.
        for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
          // In right to left text the cursor's x falls as the position grows, hence the absolute
          // value.
          const qreal width = std::abs(only.cursorToX(static_cast<int>(at)) - only.cursorToX(from));
          cell.least = std::max(cell.least, static_cast<int>(std::ceil(width)));
          from = static_cast<int>(at);
        }
      }
    }
  }
  // With no cell changed, the margins and the cached placement still hold, and no new layout pass
  // is asked of the parent.
  if (!changed) {
    remaking_ = false;
    return;
  }
  // The headings, measured as a label measures its text (their words are not amounts).
  for (int column : {int(debitColumn), int(creditColumn)}) {
    Cell& cell = cells_[0][static_cast<std::size_t>(column)];
    // Replaces just the box, which decides the column's width and the line's height; `natural` and
    // `height`, used for drawing, stay those of the layout.
    cell.box = QFontMetrics(cell.font)
                   .boundingRect(QRect(0, 0, 2000, 2000),
                                 labelTextFlags(layoutDirection(), cell.align), cell.text)
                   .size();
  }
  // The amounts stand on their decimal marks: each column's widest tail sets the others' margin.
  // A tail (what follows the last digit: the currency's code) is mostly the same text on every
  // line: each text is measured once in each font.
  QHash<QString, int> tailWidths;
  const auto tailWidth = [&tailWidths](const Cell& cell) {
    const int mark = DecimalColumn::markIndex(cell.text);
    // -1 tells an amount without a mark from one whose tail is 0 wide; the margin loop below gives
    // it no margin.
    if (mark < 0) return -1;
    // The null character separates the font's key from the tail, so that two different pairs
    // cannot run together into the same key.
    const QString key = cell.font.key() + QChar(0) + cell.text.mid(mark);
    const auto found = tailWidths.constFind(key);
    if (found != tailWidths.cend()) return *found;
    const int width = DecimalColumn::tailWidth(cell.text, cell.font);
    tailWidths.insert(key, width);
    return width;
  };
  for (int column : {int(debitColumn), int(creditColumn)}) {
    std::vector<int> tails;
    int widest = 0;
    for (std::size_t line = 1; line < cells_.size(); ++line) {
      const Cell& cell = cells_[line][static_cast<std::size_t>(column)];
      tails.push_back(tailWidth(cell));
      widest = std::max(widest, tails.back());
    }
    for (std::size_t line = 1; line < cells_.size(); ++line) {
      const int tail = tails[line - 1];
      // With tails of 30 and 24, the widest is 30 and the margins are 0 and 6: the shorter tail is
      // moved 6 left and both marks share one x.
      const int margin = tail < 0 ? 0 : widest - tail;
      cells_[line][static_cast<std::size_t>(column)].rightMargin = margin;
    }
  }
  remaking_ = false;
  // Positions computed from the old texts must not be reused; an empty lineY makes the next
  // placement call compute them again.
  placed_ = Placement();
  updateGeometry();
  update();
  if (QAccessible::isActive()) {
    // One event for the whole table is raised; the cell interfaces need no rebuilding, as they
    // read their text from the table when asked.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

// Brings a wrapping cell's layout to the width it will be drawn at. With oneLine at 137, widths of
// 200 and 300 both mean kUnbounded, so widening the table between them lays out nothing; a width
// of 90 does, unless the layout already has it.
void TrialBalanceTable::laidAt(Cell& cell, int width) const {
  if (!cell.wrap) return;
  const qreal wanted = width >= cell.oneLine ? kUnbounded : width;
  if (cell.laidWidth != wanted) layOut(cell, wanted);
}

// Measuring leaves the layout at the measured width, while an answer from `heights` leaves it as
// it was. The layout's state is therefore unknown afterwards, and whoever draws must call laidAt
// first.
int TrialBalanceTable::nameHeight(const Cell& cell, int width) const {
  if (cell.text.isEmpty()) return 0;
  if (width >= cell.oneLine) return cell.box.height();
  const auto found = cell.heights.find(width);
  if (found != cell.heights.end()) return found->second;
  auto& laid = const_cast<Cell&>(cell);
  layOut(laid, width);
  const int height = static_cast<int>(std::ceil(laid.height));
  // Dragging a window's edge asks for many widths in a row; emptying the map at eight keeps it
  // small.
  if (laid.heights.size() >= 8) laid.heights.clear();
  laid.heights.emplace(width, height);
  return height;
}

// Fills `hint` with the preferred widths and `least` with the smallest acceptable ones. They
// differ just for the name column, since the other texts cannot wrap.
void TrialBalanceTable::columnHints(int hint[kColumns], int least[kColumns]) const {
  for (int column = 0; column < kColumns; ++column) {
    hint[column] = column == codeColumn ? kCodeWidth : 0;
    least[column] = hint[column];
  }
  for (const std::vector<Cell>& line : cells_) {
    for (int column = 0; column < kColumns; ++column) {
      const Cell& cell = line[static_cast<std::size_t>(column)];
      if (cell.text.isEmpty()) continue;
      const int width = cell.box.width() + cell.rightMargin;
      if (column == nameColumn) {
        // A wrapping text's hint: on one line up to about forty average characters.
        const int cap = QFontMetrics(cell.font).averageCharWidth() * 40;
        // With a cap of 280, a name 120 wide hints 120 and one 350 wide hints 280. If the longest
        // word is 300 wide the hint is 300, so that it never falls below the least width.
        hint[column] = std::max(hint[column], std::min(width, std::max(cap, cell.least)));
        least[column] = std::max(least[column], cell.least);
      } else {
        hint[column] = std::max(hint[column], width);
        least[column] = std::max(least[column], width);
      }
    }
  }
}

// The result refers to the cached placement: a later call with another width overwrites it, so a
// caller must not hold it across one.
const TrialBalanceTable::Placement& TrialBalanceTable::placement(int width) const {
  // A reset placement has width -1, so the width alone would match a question for -1; the test of
  // lineY rules that out.
  if (placed_.width == width && !placed_.lineY.empty()) return placed_;
  Placement at;
  at.width = width;
  int hint[kColumns];
  int least[kColumns];
  columnHints(hint, least);
  int others = 0;
  for (int column = 0; column < kColumns; ++column) {
    if (column != nameColumn) others += hint[column];
    at.columnWidth[column] = hint[column];
  }
  // The name's column takes what the others leave.
  at.columnWidth[nameColumn] =
      std::max(least[nameColumn], width - others - (kColumns - 1) * kColumnGap);
  int x = 0;
  for (int column = 0; column < kColumns; ++column) {
    const int w = at.columnWidth[column];
    // `x` counts from the reading side. In right to left at a width of 400, the code column, 56
    // wide, starts at 400 - 0 - 56 = 344 and the next ones follow leftwards.
    at.columnX[column] = layoutDirection() == Qt::RightToLeft ? width - x - w : x;
    x += w + kColumnGap;
  }
  int y = 0;
  const int lines = lineCount();
  for (int line = 0; line < lines; ++line) {
    // A divider stands above the first line after the headings and above the last line. After
    // headings 16 high, y is 20: the divider is drawn at 20 and the text line starts at 25.
    if (line == 1 || line == lines - 1) {
      at.dividerY[line == 1 ? 0 : 1] = y;
      y += 1 + kLineGap;
    }
    int tallest = 0;
    for (int column = 0; column < kColumns; ++column) {
      const Cell& cell = cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
      if (cell.text.isEmpty()) continue;
      tallest = std::max(tallest,
                         cell.wrap ? nameHeight(cell, at.columnWidth[column]) : cell.box.height());
    }
    at.lineY.push_back(y);
    at.lineHeight.push_back(tallest);
    y += tallest + kLineGap;
  }
  // Takes off the gap added after the last line.
  at.height = y - kLineGap;
  placed_ = std::move(at);
  return placed_;
}

int TrialBalanceTable::tableWidth(bool least) const {
  int hint[kColumns];
  int fewest[kColumns];
  columnHints(hint, fewest);
  int width = (kColumns - 1) * kColumnGap;
  for (int column = 0; column < kColumns; ++column) width += least ? fewest[column] : hint[column];
  return width;
}

QSize TrialBalanceTable::sizeHint() const {
  // As tall as its lines stand when every name has its one line.
  int height = 2 * (1 + kLineGap) - kLineGap;
  for (const std::vector<Cell>& line : cells_) {
    int tallest = 0;
    for (const Cell& cell : line) tallest = std::max(tallest, cell.box.height());
    height += tallest + kLineGap;
  }
  return QSize(tableWidth(false), height);
}

QSize TrialBalanceTable::minimumSizeHint() const {
  // The height is still that of unwrapped names; what wrapping adds at a narrow width is told by
  // heightForWidth.
  return QSize(tableWidth(true), sizeHint().height());
}

int TrialBalanceTable::heightForWidth(int width) const {
  if (placed_.width == width && !placed_.lineY.empty()) return placed_.height;
  // Asked at other widths while laid out: answered without forgetting the present placement.
  const Placement kept = placed_;
  const int height = placement(width).height;
  // Before the first placement there is nothing to restore, and the one just computed stays as the
  // cache.
  if (kept.width >= 0) placed_ = kept;
  return height;
}

QString TrialBalanceTable::text(int line, int column) const {
  if (line < 0 || line >= lineCount() || column < 0 || column >= kColumns) return {};
  return cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)].text;
}

QFont TrialBalanceTable::cellFont(int line, int column) const {
  // Outside the table the answer is the widget's own font rather than an invalid one.
  if (line < 0 || line >= lineCount() || column < 0 || column >= kColumns) return font();
  return cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)].font;
}

QRect TrialBalanceTable::cellRect(int line, int column) const {
  if (line < 0 || line >= lineCount() || column < 0 || column >= kColumns) return {};
  const Placement& at = placement(width());
  return QRect(at.columnX[column], at.lineY[static_cast<std::size_t>(line)], at.columnWidth[column],
               at.lineHeight[static_cast<std::size_t>(line)]);
}

// Expects the cell to be laid out for this box already, as `natural` and `height` come from its
// present layout. For a right aligned amount 60 wide in a box at 300, 90 wide with a margin of 6,
// the inner width is 84 and x is 300 + 84 - 60 = 324.
QRectF TrialBalanceTable::drawnBox(const Cell& cell, const QRect& box) const {
  QRect inner = box.adjusted(0, 0, -cell.rightMargin, 0);
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), cell.align);
  const qreal y = inner.y() + (inner.height() - cell.height) / 2;
  const qreal x = (align & Qt::AlignRight) ? inner.x() + inner.width() - cell.natural : inner.x();
  return QRectF(x, y, cell.natural, cell.height);
}

QRectF TrialBalanceTable::textRect(int line, int column) const {
  const QRect box = cellRect(line, column);
  if (box.isNull()) return {};
  const Cell& cell = cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
  // The layout may still be that of another width, from a heightForWidth question for instance.
  laidAt(const_cast<Cell&>(cell), box.width());
  return drawnBox(cell, box);
}

void TrialBalanceTable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The reference stays good through the loops because cellRect asks for the same width and so
  // gets the cached placement.
  const Placement& at = placement(width());
  const QuenvarTheme theme = themeOf(this);
  for (const int y : at.dividerY)
    painter.fillRect(QRect(0, y, width(), 1), theme.scheme.outlineVariant);
  painter.setPen(QPen(palette().brush(QPalette::WindowText), painter.pen().widthF()));
  for (int line = 0; line < lineCount(); ++line) {
    for (int column = 0; column < kColumns; ++column) {
      Cell& cell = cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
      if (cell.text.isEmpty()) continue;
      const QRect box = cellRect(line, column);
      laidAt(cell, box.width());
      // Each line placed as QPainter::drawText places it in the cell (what a label does).
      const QRect inner = box.adjusted(0, 0, -cell.rightMargin, 0);
      const QRectF drawn = drawnBox(cell, box);
      const bool right =
          (QStyle::visualAlignment(layoutDirection(), cell.align) & Qt::AlignRight) != 0;
      // Nothing of a cell's ink leaves it (a glyph's overhang, as a label's own bounds cut it),
      // nor its text box when the text is larger than the box.
      painter.setClipRect(QRectF(inner).contains(drawn) ? box : inner);
      for (int i = 0; i < cell.layout->lineCount(); ++i) {
        const QTextLine text = cell.layout->lineAt(i);
        // Each line is aligned by its own advance, so the lines of a wrapped name in right to left
        // all end at the right edge.
        const qreal x = right ? inner.width() - text.horizontalAdvance() : 0;
        // The line carries its own y from layOut, so every line of the cell is drawn from the same
        // origin.
        text.draw(&painter, QPointF(inner.x() + x, drawn.y()));
      }
    }
  }
}

void TrialBalanceTable::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      remake();
      break;
    // Colours are read while painting, so the layouts stay as they are.
    case QEvent::PaletteChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void TrialBalanceTable::showEvent(QShowEvent* event) {
  // Display preferences reach the table through this callback, not through changeEvent. A notice
  // that alters no text or font costs just the comparison in remake.
  DisplayPrefs::subscribeOnce(this, subscribed_, [this] { remake(); });
  QWidget::showEvent(event);
}

void TrialBalanceTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The placement needs no reset here: placement sees that the width differs and computes it
  // again.
  update();
}

// ---- accessibility -----------------------------------------------------------------------------

namespace {

class TrialBalanceAccessible;

// A cell: line 0 holds the column headers, the others the table's rows (row = line - 1).
class TrialBalanceCellAccessible final : public QAccessibleInterface,
                                         public QAccessibleTableCellInterface {
 public:
  TrialBalanceCellAccessible(TrialBalanceTable* table, int line, int column)
      : table_(table), line_(line), column_(column) {}

  bool isValid() const override {
    // A screen reader may hold a cell longer than the table lives; table_ is then null, and the
    // methods that need the table check it before use.
    return table_ && line_ < table_->lineCount() && column_ < TrialBalanceTable::kColumns;
  }
  // There is no object for a single cell. indexOfChild of the table uses this null to tell cells
  // from interfaces of real objects.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return table_ ? table_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return table_ ? QAccessible::queryAccessibleInterface(table_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid() || t != QAccessible::Name) return {};
    return table_->text(line_, column_);
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect box = table_->cellRect(line_, column_);
    // Moves just the corner to the screen, the size being the same in both systems.
    return QRect(table_->mapToGlobal(box.topLeft()), box.size());
  }
  QAccessible::Role role() const override {
    return line_ == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.readOnly = true;
    state.invisible = !table_->isVisible();
    // Scrolled out of view or covered: none of the cell's rectangle is in the region the widget
    // shows.
    state.offscreen =
        table_->visibleRegion().intersected(table_->cellRect(line_, column_)).isEmpty();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters, as the result is a void pointer: the table cell base lies at another
    // address in the object than the first base.
    if (type == QAccessible::TableCellInterface)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    if (!isValid() || line_ == 0) return {};
    return {table_->accessibleCell(0, column_)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return line_ - 1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  int line() const { return line_; }
  int column() const { return column_; }
  const TrialBalanceTable* owner() const { return table_; }

 private:
  QPointer<TrialBalanceTable> table_;
  int line_;
  int column_;
};

class TrialBalanceAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TrialBalanceAccessible(TrialBalanceTable* table)
      : QAccessibleWidget(table, QAccessible::Table), table_(table) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  // The header cells first, then the rows' cells line by line.
  int childCount() const override { return table_->lineCount() * TrialBalanceTable::kColumns; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return table_->accessibleCell(index / TrialBalanceTable::kColumns,
                                  index % TrialBalanceTable::kColumns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // These tests come before the cast below, which does no check of its own; the owner test after
    // it turns away the cells of another table.
    if (child == nullptr || child->object() != nullptr) return -1;
    if (child->role() != QAccessible::Cell && child->role() != QAccessible::ColumnHeader) return -1;
    const auto* cell = static_cast<const TrialBalanceCellAccessible*>(child);
    if (cell->owner() != table_) return -1;
    return cell->line() * TrialBalanceTable::kColumns + cell->column();
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The point comes in screen coordinates. One that falls in a gap between columns or lines
    // belongs to no cell and gives null.
    const QPoint at = table_->mapFromGlobal(QPoint(x, y));
    for (int line = 0; line < table_->lineCount(); ++line) {
      for (int column = 0; column < TrialBalanceTable::kColumns; ++column) {
        if (table_->cellRect(line, column).contains(at))
          return table_->accessibleCell(line, column);
      }
    }
    return nullptr;
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= rowCount()) return nullptr;
    return table_->accessibleCell(row + 1, column);
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int column) const override { return table_->text(0, column); }
  int columnCount() const override { return TrialBalanceTable::kColumns; }
  QString rowDescription(int) const override { return {}; }
  int rowCount() const override { return table_->lineCount() - 1; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  TrialBalanceTable* table_;
};

QAccessibleInterface* trialBalanceFactory(const QString& className, QObject* object) {
  // Qt offers a factory the names of an object's classes; null for any other name leaves the
  // object to the other factories.
  if (className == QLatin1String(TrialBalanceTable::staticMetaObject.className())) {
    if (auto* table = qobject_cast<TrialBalanceTable*>(object))
      return new TrialBalanceAccessible(table);
  }
  return nullptr;
}

}  // namespace

// Gives the same interface for a place as long as Qt keeps it, so that a screen reader sees a
// stable cell instead of a new one at each question.
QAccessibleInterface* TrialBalanceTable::accessibleCell(int line, int column) const {
  if (line < 0 || line >= lineCount() || column < 0 || column >= kColumns) return nullptr;
  const auto found = accessibleCells_.find({line, column});
  if (found != accessibleCells_.end()) {
    // Qt may have dropped the interface since; its stale id is then forgotten and a new cell is
    // registered.
    if (QAccessibleInterface* kept = QAccessible::accessibleInterface(found->second)) return kept;
    accessibleCells_.erase(found);
  }
  auto* cell = new TrialBalanceCellAccessible(const_cast<TrialBalanceTable*>(this), line, column);
  // Registering hands the cell to Qt's cache. The table keeps the id, not the pointer, and its
  // destructor deletes the cell through it.
  accessibleCells_[{line, column}] = QAccessible::registerAccessibleInterface(cell);
  return cell;
}

void installTrialBalanceAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(trialBalanceFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace quenvar
