// TrialBalanceTable: the device trial balance of the reports tab, one widget that lays out and
// paints its lines ("deviceReports.tbTable").
//
// Lines, top to bottom: the headings ("Debit", "Credit" over their amounts, label medium in 600),
// a divider, one line per account (its code, left to right in the reader's digits, in a column at
// least 56 wide; its name, body medium, wrapping; its debit and credit in the base currency, body
// large semi-bold), a divider and the total line ("Total" in 600 and the sums). It stands and reads
// as the grid of labels it replaces did: columns 8 apart, the name's column taking what is left,
// lines 4 apart and as tall as their tallest cell, each text vertically centred in its cell, the
// columns mirrored in right to left. The amounts of a column stand on their decimal marks
// (DecimalColumn's rule: each amount against the column's right edge, moved left by what the
// column's widest tail has beyond its own).
//
// Cost: every text is shaped once, when it is made (a change of language, digits, font or text
// scale makes the texts again), and painted from that shaping; a name is laid out again only for a
// width it wraps at. Nothing else is a widget: no style sheet polish, no layout of thirty items.
//
// Screen readers: a table (QAccessibleTableInterface) of the account lines and the total line, four
// columns, the headings as column headers; each cell speaks its text and tells its place. It takes
// no keyboard focus, as the labels did not.
#pragma once

#include "ledger/local/local_posting_engine.h"
#include "ui/app_export.h"

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAccessibleInterface;
class QTextLayout;

namespace quenvar {

class QUENVAR_APP_EXPORT TrialBalanceTable final : public QWidget {
  Q_OBJECT
 public:
  enum Column { codeColumn = 0, nameColumn, debitColumn, creditColumn };
  static constexpr int kColumns = 4;
  // The least width of the code column, and the gaps between columns and between lines.
  static constexpr int kCodeWidth = 56;
  static constexpr int kColumnGap = 8;
  static constexpr int kLineGap = 4;

  TrialBalanceTable(std::vector<TrialBalanceRow> rows, std::string currencyCode,
                    QWidget* parent = nullptr);
  ~TrialBalanceTable() override;

  // Lines of text: 0 the headings, 1..accounts() the accounts, accounts() + 1 the total.
  int lineCount() const { return static_cast<int>(cells_.size()); }
  int accounts() const { return lineCount() - 2; }
  QString text(int line, int column) const;
  QFont cellFont(int line, int column) const;
  // The cell's box and the box its text is drawn in (its lines' advance, its lines' height), in
  // this widget's coordinates at its present width.
  QRect cellRect(int line, int column) const;
  QRectF textRect(int line, int column) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // A screen reader's cell of (line, column); null outside the table. Kept while the table lives.
  QAccessibleInterface* accessibleCell(int line, int column) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Cell;
  struct Placement {
    int width = -1;
    int columnX[kColumns] = {};  // visual left edge of each column
    int columnWidth[kColumns] = {};
    std::vector<int> lineY;       // top of each text line
    std::vector<int> lineHeight;  // height of each text line
    int dividerY[2] = {};
    int height = 0;
  };

  // Makes every cell's text in the present language, digits and fonts; lays out what changed.
  void remake();
  void layOut(Cell& cell, qreal lineWidth) const;
  // A wrapping cell laid out for a cell `width` wide (one line when it surely fits).
  void laidAt(Cell& cell, int width) const;
  // The name cell laid out at `width` when it wraps there; its height at it.
  int nameHeight(const Cell& cell, int width) const;
  void columnHints(int hint[kColumns], int least[kColumns]) const;
  // The table's width with every column at its hint, or at its least.
  int tableWidth(bool least) const;
  const Placement& placement(int width) const;
  QRectF drawnBox(const Cell& cell, const QRect& box) const;

  std::vector<TrialBalanceRow> rows_;
  std::string currencyCode_;
  std::vector<std::vector<Cell>> cells_;
  mutable Placement placed_;
  mutable std::map<std::pair<int, int>, unsigned> accessibleCells_;
  bool subscribed_ = false;
  bool remaking_ = false;
};

// Teaches QAccessible the table interface of TrialBalanceTable (once; later calls do nothing).
QUENVAR_APP_EXPORT void installTrialBalanceAccessible();

}  // namespace quenvar
