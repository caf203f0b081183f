// The pieces the administration screens build their lists from: a card list that scrolls, a
// card holding one list tile, a letter avatar, a label that cuts its one line with an ellipsis
// (the whole text in its tooltip),
// and the route form of an id (the icons of the tiles are ui/theme/line_icons.h).
//
// CardList   a scrolling column of cards, 16 from the sides and the top and 96 from the bottom
//            (so a floating button never covers the last card), 8 between cards.
// ListTile   a card: a leading icon or avatar, a title line (text cut with an ellipsis, then
//            chips), an optional subtitle, and trailing controls. A clickable tile takes the
//            keyboard focus and is activated by a click, Enter or Space; a tile that is not
//            clickable ignores both.
// routeSegment an id or code as one percent-encoded segment of a route ("/settings/roles/<id>"),
//            so that an id holding "/", "?" or "#" stays one path parameter.
//
// Every text these pieces show is plain text: nothing from the server is read as rich text.
#pragma once

#include "ui/app_export.h"
#include "ui/theme/line_icons.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QString>

#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace quenvar {

// A circle of `diameter` filled with `background`, holding `letter` in white.
QUENVAR_APP_EXPORT QLabel* letterAvatar(const QString& letter, const QColor& background,
                                        int diameter = 40, QWidget* parent = nullptr);

QUENVAR_APP_EXPORT QString routeSegment(const std::string& id);

// The route of one transaction's detail page: "/transactions/<id as one segment>".
QUENVAR_APP_EXPORT QString transactionRoute(const std::string& id);

// A plain-text label of one line that ends in an ellipsis when it is too narrow, with the whole
// text in its tooltip then.
class QUENVAR_APP_EXPORT ElidedLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshTip(const QString& shown);
};

class QUENVAR_APP_EXPORT ListTile final : public QFrame {
  Q_OBJECT
 public:
  explicit ListTile(QWidget* parent = nullptr);

  void setLeading(QWidget* leading);
  ElidedLabel* title() const { return title_; }
  void addTitleChip(QWidget* chip);
  // Shows the subtitle (plain text, word-wrapped, up to `maxLines` lines).
  QLabel* setSubtitle(const QString& text, int maxLines = 1);
  QLabel* subtitle() const { return subtitle_; }
  void addTrailing(QWidget* widget);
  // Adds a widget under the title and subtitle (an expanded tile's content).
  void addBelow(QWidget* widget);
  void setClickable(bool clickable);
  bool clickable() const { return clickable_; }

 Q_SIGNALS:
  void activated();

 protected:
  void changeEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QHBoxLayout* row_;
  QVBoxLayout* text_;
  QHBoxLayout* titleRow_;
  QHBoxLayout* trailing_;
  QWidget* leading_ = nullptr;
  ElidedLabel* title_;
  QLabel* subtitle_ = nullptr;
  QString subtitleText_;
  bool clickable_ = false;
};

class QUENVAR_APP_EXPORT CardList final : public QScrollArea {
  Q_OBJECT
 public:
  explicit CardList(QWidget* parent = nullptr);

  // Removes and deletes every card.
  void clear();
  void add(QWidget* card);
  // Puts a card at `index` among the cards (0: first).
  void insert(int index, QWidget* card);
  // A widget centred across the list (an empty-list text, a progress indicator, a button).
  void addCentred(QWidget* widget, int padding = 0);
  int count() const;

 private:
  QWidget* content_;
  QVBoxLayout* column_;
};

}  // namespace quenvar
