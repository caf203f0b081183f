// The small widgets of the home page: a wrapping layout, cards and titled sections, the grid of
// the seven server figures and the monthly bar chart.
//
// FlowLayout     items left to right (right to left in a right-to-left widget), wrapping onto the
//                next line, with one gap both ways; with `columns` set every item gets
//                (width − (columns − 1) × gap) ÷ columns.
// homeCard       a QFrame in the theme's card look with the given key.
// sectionCard    a card with a title (title medium, weight 600) over the rows the caller adds to
//                the returned layout.
// KpiGrid        seven figure cards ("kpi.income" ... "kpi.payables", the key on the card; the
//                amount is its MoneyText child "amount"), 4, 3 or 2 columns, gaps of 12, each
//                card 2.2 times as wide as high (never lower than its contents).
// MonthlyChart   "Income and expenses — last 12 months": two bars per month received (income,
//                then expense, 9 wide, 2 apart, corners of 3), scaled to the largest value (at
//                least 1), in an area 180 high, with the month's short name under them and a
//                three-line tooltip per column. Drawn with QPainter; the columns run right to left
//                in a right-to-left widget.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/text.h"
#include "reports/reports_repository.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace quenvar {

class QUENVAR_APP_EXPORT FlowLayout final : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int gap = 8, int columns = 0);
  ~FlowLayout() override;

  void setColumns(int columns);
  int columns() const { return columns_; }

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int gap_;
  int columns_;
};

// Fills `screen` with a frameless vertical scroll area and gives the column layout of its content
// (margins of 16, spacing `spacing`).
QUENVAR_APP_EXPORT QVBoxLayout* scrollingColumn(QWidget* screen, int spacing = 8);

QUENVAR_APP_EXPORT QFrame* homeCard(const QString& key);
// The card and the layout to add its rows to (below the title).
QUENVAR_APP_EXPORT QFrame* sectionCard(const Text& title, const QString& key,
                                       QVBoxLayout** rows);

// The figure columns for the width of the page: 4 from 1100, 3 from 700, else 2.
QUENVAR_APP_EXPORT int kpiColumnsFor(int width);

class QUENVAR_APP_EXPORT KpiGrid final : public QWidget {
  Q_OBJECT
 public:
  explicit KpiGrid(const DashboardData& data, QWidget* parent = nullptr);
  void setColumns(int columns);
  int columns() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QList<QWidget*> cards_;
  int columns_ = 4;
};

class QUENVAR_APP_EXPORT MonthlyChart final : public QWidget {
  Q_OBJECT
 public:
  explicit MonthlyChart(DashboardData data, QWidget* parent = nullptr);

  static constexpr int kChartHeight = 180;
  int columnCount() const { return static_cast<int>(data_.monthly.size()); }
  // The three tooltip lines of column `index` in the widget's language.
  QString columnToolTip(int index) const;
  // The short month name under column `index`.
  QString columnLabel(int index) const;
  // The bar heights of column `index` (income, expense) for the chart height given.
  std::pair<double, double> barHeights(int index, double available = kChartHeight) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int columnAt(int x) const;
  QRectF columnRect(int index) const;
  double scale_ = 1.0;
  DashboardData data_;
};

}  // namespace quenvar
