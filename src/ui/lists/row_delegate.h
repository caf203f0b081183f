// The painted row of a long list: what a row shows (PaintedRow) and the delegate that paints it in
// the look of the list tiles, with no widget per row.
//
// A row, in the reading direction: a leading mark (the glyph of its kind on a round wash of its
// colour, or a letter on a filled circle), then the title (cut with an ellipsis, struck out when
// the entry is reversed) with an optional small chip after it ("Reversed"), the subtitle under it
// (muted, cut with an ellipsis), then at the reading end the amount and optionally a second figure
// under it (a running balance), and last an optional three-dot menu. Amounts and codes come in
// already isolated left to right and in the interface's digits (the screen formats them); the
// paragraph's direction is the view's, never the text's first letter.
//
// Rows may stand on one card (a statement): each paints its band of the card, the first and the
// last one its rounded ends.
//
// Text layouts are shaped once per row, width, fonts and presentation and kept in a bounded cache
// that every list shares (kLayoutsKept rows), so painting a row again (hover, scrolling back, the
// same page opened again) shapes nothing. A cut text
// shows whole in the row's tooltip. Hover, selection and keyboard focus are painted as a wash and
// an outline in the theme's colours; colours come from the theme at paint time (light and dark).
#pragma once

#include "ui/app_export.h"
#include "ui/theme/line_icons.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

class QTextLayout;
template <class Key, class T>
class QCache;

namespace quenvar {

struct QuenvarTheme;

struct QUENVAR_APP_EXPORT PaintedRow {
  QString key;                     // the row's key, as a tile's objectName ("trx.<id>")
  std::optional<LineGlyph> glyph;  // a glyph on a wash of `accent`; none: `letter`
  QString letter;                  // a letter on a filled circle of `accent`
  QColor accent;
  QString title;
  bool struckOut = false;
  QString chip;  // a small word after the title
  QColor chipColor;
  QString subtitle;
  QString amount;  // at the reading end; isolated left to right
  QColor amountColor;
  QString detail;  // under the amount
  QColor detailColor;
  bool menu = false;  // a three-dot menu at the end of the row
  QColor letterColor;       // the letter's colour on its circle; none: white
  QColor titleColor;        // none: the theme's text colour (an inactive item: the disabled one)
  bool plainGlyph = false;  // the glyph alone at 24, in `accent`, without its wash
  // A text button at the reading end in place of the figures ("Restore"): its word, an optional
  // icon before it, and its colour (none: the theme's primary). RowDelegate::actionRect places
  // it; PagedListView::actionRequested reports a click on it, and the row's menu is its keyboard
  // way.
  QString action;
  std::optional<LineGlyph> actionGlyph;
  QColor actionColor;
  // An input box at the reading end in place of the figures and the action (a row's amount that
  // the screen edits with one line editor over it): its width (0: none), its text (left to right)
  // and whether it is outlined as wrong. RowDelegate::boxRect places it.
  int boxWidth = 0;
  QString boxText;
  bool boxError = false;

  // What a screen reader says for the row: title, chip, subtitle, amount, detail and the action's
  // word (its keyboard way is the row's menu).
  QString spokenText() const;
  bool operator==(const PaintedRow&) const = default;
};

class QUENVAR_APP_EXPORT RowDelegate final : public QStyledItemDelegate {
  Q_OBJECT
 public:
  struct Look {
    int gap = 8;              // below each row, between rows
    int sidePadding = 12;     // inside the row, at both ends
    int mark = 40;            // the leading mark's diameter; 0: none
    bool largeTitle = false;  // body large (a statement line) instead of the body font
    bool card = false;        // the rows stand on one card (its colour, outline, round ends)
  };
  static constexpr int kLayoutsKept = 512;
  // The size of a glyph on its wash in a leading mark.
  static constexpr int kMarkGlyph = 20;

  explicit RowDelegate(Look look, QObject* parent = nullptr);
  ~RowDelegate() override;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The row's height with the gap, for the fonts of `widget`'s theme (kept until clearLayouts).
  int rowHeight(const QWidget* widget) const;
  // Where the three-dot menu of a row in `rowRect` is, in the view's direction.
  QRect menuRect(const QRect& rowRect, Qt::LayoutDirection direction) const;
  // Where the action button of `row` in `rowRect` is, in the view's direction, for the fonts of
  // `widget`'s theme; empty when the row has no action.
  QRect actionRect(const QRect& rowRect, Qt::LayoutDirection direction, const PaintedRow& row,
                   const QWidget* widget) const;
  // Where the input box of `row` in `rowRect` is, in the view's direction; empty when the row has
  // none.
  QRect boxRect(const QRect& rowRect, Qt::LayoutDirection direction, const PaintedRow& row) const;
  // Forgets the row height (fonts changed); shaped texts are looked up by their fonts and texts.
  void clearLayouts();
  // Shaped rows kept, by every list together.
  int layoutsKept() const;
  // Rows shaped so far in this process (a row taken from those kept is not counted).
  static long rowsShaped();
  // The fonts of `theme` that rows paint their texts in, in either look (for warming their glyphs
  // before a first list is painted; app_fonts.h).
  static QList<QFont> paintedFonts(const QuenvarTheme& theme);
  // The picture of a row's three-dot menu in `theme` and `direction`, as the rows paint it (for
  // drawing it ahead; line_icons.h).
  static LineIconPicture menuPicture(const QuenvarTheme& theme, Qt::LayoutDirection direction);

 private:
  struct Shaped;
  static QCache<QString, Shaped>& shapedRows();
  const Shaped& shaped(const PaintedRow& row, const QStyleOptionViewItem& option,
                       int textWidth) const;

  Look look_;
  mutable int rowHeight_ = 0;
};

}  // namespace quenvar

Q_DECLARE_METATYPE(quenvar::PaintedRow)
