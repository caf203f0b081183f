/*
 * Lays out and paints the pieces of the home page. The wrapping layout measures and places its
 * items with one shared pass, so the height it reports is the height it later fills. The card
 * helpers return frames that the caller fills and puts into a parent. The figure grid makes its
 * cards once from a static table; a new column count puts the same cards into a fresh grid layout
 * and works out their heights again. The chart fixes its scale when it is made and derives
 * columns, bars, labels and tooltips from the stored months whenever they are asked for.
 * Right-to-left order is applied at the moment of placing, while indexes keep the order of the
 * data.
 */
#include "dashboard/screens/dashboard_widgets.h"

#include "ledger/screens/ledger_widgets.h"
#include "localization/texts/dashboard_texts.h"
#include "ui/forms/text_binding.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/text/display_prefs.h"
#include "ui/text/money_text.h"
#include "ui/text/paragraph.h"
#include "ui/theme/quenvar_theme.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace quenvar {

namespace t = texts::dashboard;

// ---- FlowLayout --------------------------------------------------------------------------------

FlowLayout::FlowLayout(QWidget* parent, int gap, int columns)
    : QLayout(parent), gap_(gap), columns_(columns) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt(0) returns null once the list is empty, which ends the
// loop. Deleting the item of a widget leaves the widget itself to its parent.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setColumns(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  // The height for a given width depends on the column count, so whatever was measured before has
  // to be thrown away.
  invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// Qt walks a layout by raising the index until it gets null, so an index out of range must give
// null and not fail.
QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Runs the placing pass without touching the items. The rectangle's height of 0 does not matter,
// as the pass reads only the width and the origin.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  // Wide enough for the widest single item, since every item may stand on a line of its own. With
  // fixed columns the width is dropped to 0 below, because the cells shrink with the space given.
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  if (columns_ > 0) size.setWidth(0);
  return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Places the items line by line and returns the height used; with `apply` false it only measures.
// For a width of 300, a gap of 8 and 3 columns a cell is (300 − 16) ÷ 3 = 94, so items start at 0,
// 102 and 204, and the fourth, at 306, wraps.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const bool rtl = parentWidget() != nullptr && parentWidget()->isRightToLeft();
  const int width = rect.width();
  const int cell = columns_ > 0 ? std::max(0, (width - (columns_ - 1) * gap_) / columns_) : 0;
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    // A hidden widget's item counts as empty: it takes neither a cell nor a gap.
    if (item->isEmpty()) continue;
    // Without columns an item keeps its preferred width, cut to the line when it is wider than
    // that.
    const int w = columns_ > 0 ? cell : std::min(item->sizeHint().width(), width);
    const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
    // The test for x > 0 keeps the first item of a line from wrapping, which would leave an empty
    // line above it.
    if (x > 0 && x + w > width) {
      x = 0;
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    if (apply) {
      // Only the horizontal position is mirrored: in a width of 300 an item 94 wide at x = 0 lands
      // at 206 in a right-to-left widget.
      const int left = rtl ? rect.x() + width - x - w : rect.x() + x;
      item->setGeometry(QRect(left, rect.y() + y, w, h));
    }
    x += w + gap_;
    lineHeight = std::max(lineHeight, h);
  }
  // The last line adds its height but no gap after it; without visible items the result is 0.
  return y + lineHeight;
}

// ---- cards -------------------------------------------------------------------------------------

QVBoxLayout* scrollingColumn(QWidget* screen, int spacing) {
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  // Made inside the screen and the viewport: a widget put into another parent takes the style
  // again, its scroll bars measured anew by every rule of the style sheet.
  auto* scroll = new QScrollArea(screen);
  // The content follows the viewport's width, so wrapped labels and the flow layout get a real
  // width to compute their height from.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget(scroll->viewport());
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(spacing);
  // Handed over after its layout is set, as a scroll area expects; from here the scroll area owns
  // the content.
  scroll->setWidget(content);
  return column;
}

// The card has no parent yet: the caller must give it one or add it to a layout. The key becomes
// the object name by which it can be found and styled.
QFrame* homeCard(const QString& key) {
  auto* card = new QFrame;
  setStyleRole(card, "role", QStringLiteral("card"));
  card->setObjectName(key);
  return card;
}

// `rows` is written without a check and must not be null. It receives the same layout that holds
// the title, so rows appended to it follow below the heading.
QFrame* sectionCard(const Text& title, const QString& key, QVBoxLayout** rows) {
  QFrame* card = homeCard(key);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);
  QLabel* heading = styledLabel(QString(), "titleMedium", {}, QStringLiteral("600"));
  heading->setObjectName(key + QStringLiteral(".title"));
  heading->setWordWrap(true);
  bindText(heading, title);
  layout->addWidget(heading);
  *rows = layout;
  return card;
}

int kpiColumnsFor(int width) {
  if (width >= 1100) return 4;
  if (width >= 700) return 3;
  return 2;
}

// ---- KpiGrid -----------------------------------------------------------------------------------

namespace {

// One table row describes one card. The pointer to member picks the figure out of whichever
// DashboardData the grid is built from.
struct KpiRow {
  const Text* label;
  Decimal DashboardData::*value;
  const char* icon;
  const char* key;
};

// The order here is the order on the page. The key also chooses the colour in kpiColor, so a
// renamed key must be changed there too or the card falls back to the primary colour.
const KpiRow kKpiRows[] = {
    {&t::kpiIncome, &DashboardData::totalIncome, "\u2199", "kpi.income"},
    {&t::kpiExpenses, &DashboardData::totalExpenses, "\u2197", "kpi.expenses"},
    {&t::kpiNet, &DashboardData::netProfit, "\u2934", "kpi.net"},
    {&t::kpiCash, &DashboardData::cashBalance, "\u25A4", "kpi.cash"},
    {&t::kpiBank, &DashboardData::bankBalance, "\u2302", "kpi.bank"},
    {&t::kpiReceivables, &DashboardData::receivables, "\u21E5", "kpi.receivables"},
    {&t::kpiPayables, &DashboardData::payables, "\u21E4", "kpi.payables"},
};

// The key is copied into a string because comparing two char pointers would compare addresses. A
// net of exactly zero is not negative and takes the income tone; cash and bank match no case and
// end at the primary colour.
QColor kpiColor(const QWidget* context, const char* key, const Decimal& value) {
  const std::string k = key;
  if (k == "kpi.income") return moneyColor(context, MoneyTone::income);
  if (k == "kpi.expenses") return moneyColor(context, MoneyTone::expense);
  if (k == "kpi.net") {
    return moneyColor(context, value.isNegative() ? MoneyTone::expense : MoneyTone::income);
  }
  if (k == "kpi.receivables" || k == "kpi.payables") {
    return moneyColor(context, MoneyTone::warning);
  }
  return themeOf(context).scheme.primary;
}

}  // namespace

// The figures are read here and nowhere else, so new data needs a new grid.
KpiGrid::KpiGrid(const DashboardData& data, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dashboard.kpis"));
  for (const KpiRow& row : kKpiRows) {
    const Decimal& value = data.*row.value;
    QFrame* card = homeCard(QString::fromLatin1(row.key));
    // The cards belong to the grid widget and not to its layout, which is why place() can delete
    // the layout and keep them.
    card->setParent(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    const QColor color = kpiColor(this, row.key, value);
    auto* icon = new QLabel(QString::fromUtf8(row.icon));
    QFont iconFont = icon->font();
    iconFont.setPixelSize(18);
    icon->setFont(iconFont);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    top->addWidget(icon);
    QLabel* label = styledLabel(QString(), "labelLarge", QStringLiteral("muted"));
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(0);
    // With the width hint ignored and a minimum of 0, a long label or amount cannot widen its
    // card, and the columns stay equal.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bindText(label, *row.label);
    top->addWidget(label, 1);
    layout->addLayout(top);
    MoneyStyle style;
    style.color = color;
    style.role = TextRole::titleMedium;
    style.isSigned = true;
    auto* amount = new MoneyText(value, data.currencyCode, style);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setMinimumWidth(0);
    amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(amount);
    // Takes up the spare height, so that label and amount stay at the top of a card higher than
    // its contents.
    layout->addStretch(1);
    cards_.append(card);
  }
  place();
}

void KpiGrid::setColumns(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  place();
}

void KpiGrid::place() {
  // A widget holds one layout at a time, so the old one must go before the new one is made. A
  // fresh grid also forgets the stretch of columns no longer used: going from 4 to 2 would
  // otherwise still reserve room for the other two.
  delete layout();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  // Fills row by row: with 3 columns the seventh card, index 6, goes to row 2, column 0.
  for (int i = 0; i < cards_.size(); ++i) grid->addWidget(cards_[i], i / columns_, i % columns_);
  for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
  // A new column count changes the card width without changing the grid's own size, so Qt sends no
  // resize event; the heights are brought up to date by hand.
  QResizeEvent event(size(), size());
  resizeEvent(&event);
}

void KpiGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The 12 is the horizontal spacing set in place() and must change with it. At a width of 1000
  // with 3 columns a card is (1000 − 24) ÷ 3 = 325 wide and wants a height of 325 ÷ 2.2, cut to
  // 147.
  const int cardWidth = std::max(0, (width() - (columns_ - 1) * 12) / columns_);
  for (QWidget* card : cards_) {
    const int wanted = static_cast<int>(cardWidth / 2.2);
    card->setFixedHeight(std::max(wanted, card->layout()->minimumSize().height()));
  }
}

// ---- MonthlyChart ------------------------------------------------------------------------------

namespace {

// Precise enough for pixels; the amounts shown as text are formatted from the Decimal itself.
double asDouble(const Decimal& value) { return std::stod(value.toString()); }

constexpr int kLabelHeight = 22;
constexpr double kBarWidth = 9;
constexpr double kBarGap = 2;

}  // namespace

MonthlyChart::MonthlyChart(DashboardData data, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
  setObjectName(QStringLiteral("dashboard.chart"));
  for (const MonthPoint& month : data_.monthly) {
    // Income and expense share one scale, so their bars can be compared. It starts at 1, which
    // keeps barHeights from dividing by zero when all months are zero.
    scale_ = std::max({scale_, asDouble(month.income), asDouble(month.expense)});
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kChartHeight + kLabelHeight);
  setMouseTracking(true);
}

QSize MonthlyChart::sizeHint() const { return {400, kChartHeight + kLabelHeight}; }
QSize MonthlyChart::minimumSizeHint() const { return {0, kChartHeight + kLabelHeight}; }

std::pair<double, double> MonthlyChart::barHeights(int index, double available) const {
  const MonthPoint& month = data_.monthly.at(static_cast<std::size_t>(index));
  auto height = [&](const Decimal& value) {
    // With a scale of 2000, an amount of 500 gives 0.25 and a bar of 45 out of 180. An amount of 5
    // would give 0.45 and is raised to 2 so that it can be seen, while zero or less gives no bar.
    const double fraction = std::clamp(asDouble(value) / scale_, 0.0, 1.0);
    if (fraction <= 0) return 0.0;
    return std::min(available, std::max(2.0, available * fraction));
  };
  return {height(month.income), height(month.expense)};
}

QRectF MonthlyChart::columnRect(int index) const {
  const int n = columnCount();
  const double w = n > 0 ? static_cast<double>(width()) / n : 0;
  // Mirrors the slot and not the data: with 12 months in a width of 600, index 0 starts at 550 in
  // a right-to-left widget.
  const int slot = isRightToLeft() ? n - 1 - index : index;
  return QRectF(slot * w, 0, w, height());
}

int MonthlyChart::columnAt(int x) const {
  for (int i = 0; i < columnCount(); ++i) {
    // The y of 1 lies inside any column, so only x decides. On a shared edge the lower index wins,
    // as it is tested first.
    if (columnRect(i).contains(x, 1)) return i;
  }
  return -1;
}

QString MonthlyChart::columnLabel(int index) const {
  const MonthPoint& month = data_.monthly.at(static_cast<std::size_t>(index));
  const QLocale locale = localeOf(languageOf(this));
  return locale.toString(QDate(month.year, static_cast<int>(month.month), 1), QStringLiteral("MMM"));
}

QString MonthlyChart::columnToolTip(int index) const {
  const MonthPoint& month = data_.monthly.at(static_cast<std::size_t>(index));
  const QLocale locale = localeOf(languageOf(this));
  const QString title = displayDigits(
      this, locale.toString(QDate(month.year, static_cast<int>(month.month), 1),
                            QStringLiteral("MMM yyyy")));
  return title + QLatin1Char('\n') + textFor(this, t::chartIncome) + QStringLiteral(": ") +
         isolateLtr(formatMoney(this, month.income, data_.currencyCode)) + QLatin1Char('\n') +
         textFor(this, t::chartExpense) + QStringLiteral(": ") +
         isolateLtr(formatMoney(this, month.expense, data_.currencyCode));
}

bool MonthlyChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = columnAt(help->pos().x());
    if (index >= 0) {
      QToolTip::showText(help->globalPos(), columnToolTip(index), this);
    } else {
      QToolTip::hideText();
    }
    // Reported as handled, so the base class does not go on to show a tooltip of its own.
    return true;
  }
  return QWidget::event(event);
}

void MonthlyChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor income = moneyColor(this, MoneyTone::income);
  const QColor expense = moneyColor(this, MoneyTone::expense);
  const QuenvarTheme theme = themeOf(this);
  QFont font = theme.textStyle(TextRole::labelSmall);
  painter.setFont(font);
  for (int i = 0; i < columnCount(); ++i) {
    const QRectF column = columnRect(i);
    const auto [incomeHeight, expenseHeight] = barHeights(i);
    // The pair is 20 wide and centred: in a column from 0 to 50 it starts at 15, with bars at 15
    // to 24 and 26 to 35.
    const double pair = 2 * kBarWidth + kBarGap;
    const double left = column.center().x() - pair / 2;
    const bool rtl = isRightToLeft();
    // Income first in reading order.
    const double incomeX = rtl ? left + kBarWidth + kBarGap : left;
    const double expenseX = rtl ? left : left + kBarWidth + kBarGap;
    auto bar = [&](double x, double h, const QColor& color) {
      if (h <= 0) return;
      QPainterPath path;
      // y grows downwards, so a bar starts at the area's height minus its own and all bars stand
      // on the same base line.
      path.addRoundedRect(QRectF(x, kChartHeight - h, kBarWidth, h), 3, 3);
      painter.fillPath(path, color);
    };
    bar(incomeX, incomeHeight, income);
    bar(expenseX, expenseHeight, expense);
    painter.setPen(theme.scheme.onSurfaceVariant);
    painter.drawText(QRectF(column.x(), kChartHeight + 2, column.width(), kLabelHeight - 2),
                     Qt::AlignHCenter | Qt::AlignTop, columnLabel(i));
  }
}

}  // namespace quenvar
