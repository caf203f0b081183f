/*
 * Builds scrolling columns of cards and the parts that go in them. A ListTile sets a column of
 * texts between its leading and trailing widgets, and turns a click or key into its activated
 * signal while clickable. Its title draws itself, cutting the text to the width and keeping the
 * tooltip in step. A CardList ends its column with a stretch, and cards are inserted before it. A
 * tile or list takes ownership of the widgets handed to it.
 */
#include "ui/lists/card_list.h"

#include "ui/text/elided_text.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/quenvar_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

// The pixmap has twice the pixels in each direction and a ratio of 2, so painting uses logical
// units: a diameter of 40 gives 80 by 80 pixels and a font size of 40 * 2 / 5 = 16.
QLabel* letterAvatar(const QString& letter, const QColor& background, int diameter,
                     QWidget* parent) {
  QPixmap pixmap(QSize(diameter, diameter) * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  {
    // The painter must end before the pixmap is handed on, hence the block.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    QFont font = painter.font();
    font.setPixelSize(diameter * 2 / 5);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, letter);
  }
  auto* label = new QLabel(parent);
  label->setPixmap(pixmap);
  label->setFixedSize(diameter, diameter);
  label->setAccessibleName(letter);
  return label;
}

// "a/b" becomes "a%2Fb"; the encoded form is pure ASCII, so Latin-1 reads it without loss.
QString routeSegment(const std::string& id) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id)));
}

QString transactionRoute(const std::string& id) {
  return QStringLiteral("/transactions/") + routeSegment(id);
}

// ---- ElidedLabel -------------------------------------------------------------------------------

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Marks a label that may be drawn cut with an ellipsis, its whole text in the tooltip.
  setProperty("elides", true);
}

bool ElidedLabel::event(QEvent* event) {
  // The tooltip follows a text set since the label was last drawn or resized.
  if (event->type() == QEvent::ToolTip) {
    refreshTip(elidedText(fontMetrics(), text(), contentsRect().width()));
  }
  return QLabel::event(event);
}

// Lets a layout squeeze the label down to one wide letter and the ellipsis, but asks for no more
// than a short text needs.
QSize ElidedLabel::minimumSizeHint() const {
  const QSize hint = QLabel::minimumSizeHint();
  return {std::min(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("M…")) + 4),
          hint.height()};
}

void ElidedLabel::refreshTip(const QString& shown) {
  // A cut text shows whole in the tooltip; one that fits has none of its own.
  const QString tip = shown == text() ? QString() : text();
  // Painting comes through here too, so the tooltip is set only when it differs; each set would
  // send the widget a change event.
  if (toolTip() != tip) setToolTip(tip);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  refreshTip(elidedText(fontMetrics(), text(), contentsRect().width()));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = elidedText(fontMetrics(), text(), area.width());
  refreshTip(shown);
  painter.setPen(palette().color(foregroundRole()));
  // The paragraph reads in the label's direction, whatever the text's first letter.
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  // AlignAbsolute stops Qt from swapping left and right again in a right-to-left layout, since the
  // side is already chosen here.
  const int flags =
      int((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter) |
      Qt::TextSingleLine | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
  painter.drawText(area, flags, shown);
}

// ---- ListTile ----------------------------------------------------------------------------------

ListTile::ListTile(QWidget* parent) : QFrame(parent) {
  setProperty("role", QStringLiteral("card"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(16, 10, 12, 10);
  row_->setSpacing(16);
  text_ = new QVBoxLayout();
  text_->setSpacing(2);
  titleRow_ = new QHBoxLayout();
  titleRow_->setSpacing(8);
  title_ = new ElidedLabel(QString(), this);
  title_->setProperty("textStyle", QStringLiteral("titleMedium"));
  titleRow_->addWidget(title_, 0);
  // The stretch takes the spare width, so chips stand right after the title rather than at the far
  // edge.
  titleRow_->addStretch(1);
  text_->addLayout(titleRow_);
  row_->addLayout(text_, 1);
  trailing_ = new QHBoxLayout();
  trailing_->setSpacing(4);
  row_->addLayout(trailing_);
}

// An earlier leading widget is deleted at once, which also takes it out of the row.
void ListTile::setLeading(QWidget* leading) {
  if (leading_ != nullptr) delete leading_;
  leading_ = leading;
  leading->setParent(this);
  row_->insertWidget(0, leading, 0, Qt::AlignVCenter);
}

void ListTile::addTitleChip(QWidget* chip) {
  chip->setParent(this);
  titleRow_->insertWidget(titleRow_->count() - 1, chip, 0, Qt::AlignVCenter);
}

QLabel* ListTile::setSubtitle(const QString& text, int maxLines) {
  if (subtitle_ == nullptr) {
    subtitle_ = new WrappedLabel(QString(), this);
    subtitle_->setProperty("textStyle", QStringLiteral("bodyMedium"));
    subtitle_->setProperty("tone", QStringLiteral("muted"));
    // Index 1 is right under the title row, above widgets that addBelow may already have put
    // there.
    text_->insertWidget(1, subtitle_);
  }
  subtitle_->setWordWrap(maxLines > 1);
  // Kept without the mark, so that changeEvent can add or drop it when the direction turns.
  subtitleText_ = text;
  // A right-to-left mark keeps a line that begins with Latin text at the reading start.
  subtitle_->setText(isRightToLeft() ? QChar(0x200F) + text : text);
  if (maxLines > 1) {
    // With a line spacing of 20, two lines give a limit of 42, which the label can't grow past.
    subtitle_->setMaximumHeight(subtitle_->fontMetrics().lineSpacing() * maxLines + 2);
  }
  return subtitle_;
}

void ListTile::addTrailing(QWidget* widget) {
  widget->setParent(this);
  trailing_->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListTile::addBelow(QWidget* widget) {
  widget->setParent(this);
  text_->addWidget(widget);
}

void ListTile::setClickable(bool clickable) {
  clickable_ = clickable;
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ListTile::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange && subtitle_ != nullptr) {
    subtitle_->setText(isRightToLeft() ? QChar(0x200F) + subtitleText_ : subtitleText_);
  }
}

// A press dragged off the tile and released outside activates nothing. An event that doesn't
// activate goes on to the base class.
void ListTile::mouseReleaseEvent(QMouseEvent* event) {
  if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
    Q_EMIT activated();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void ListTile::keyPressEvent(QKeyEvent* event) {
  if (clickable_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                     event->key() == Qt::Key_Space)) {
    Q_EMIT activated();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- CardList ----------------------------------------------------------------------------------

CardList::CardList(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(16, 16, 16, 96);
  column_->setSpacing(8);
  column_->addStretch(1);
  setWidget(content_);
}

// The loop stops when just the closing stretch is left. takeAt hands over the layout item but not
// the widget, so both are disposed of. The widget is hidden now and deleted later, so a card whose
// signal led here still exists when control returns to it.
void CardList::clear() {
  while (column_->count() > 1) {
    QLayoutItem* item = column_->takeAt(0);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

namespace {

// A widget given to a shown parent is only shown by a queued event; show it now so the list is
// whole as soon as the call returns, unless the caller hid it on purpose.
void showNow(QWidget* card) {
  if (!card->testAttribute(Qt::WA_WState_ExplicitShowHide)) card->show();
}

}  // namespace

void CardList::add(QWidget* card) {
  card->setParent(content_);
  column_->insertWidget(column_->count() - 1, card);
  showNow(card);
}

void CardList::insert(int index, QWidget* card) {
  card->setParent(content_);
  // With three cards, index 9 becomes 3, the place just before the stretch, and -1 becomes 0.
  column_->insertWidget(std::clamp(index, 0, count()), card);
  showNow(card);
}

// The column holds the box around the widget, so count includes it as one card and clear removes
// it with the others.
void CardList::addCentred(QWidget* widget, int padding) {
  auto* box = new QWidget(content_);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, padding, 0, padding);
  layout->addStretch(1);
  layout->addWidget(widget);
  layout->addStretch(1);
  column_->insertWidget(column_->count() - 1, box);
  showNow(box);
}

int CardList::count() const { return column_->count() - 1; }

}  // namespace quenvar
