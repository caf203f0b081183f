/*
 * Supplies the parts settings pages are put together from: a row with icon, texts and trailing
 * widgets, a card that stacks rows under a heading, and a strip of buttons of which one is chosen.
 * A row does nothing on its own until it is given a switch or made clickable; its mouse handler
 * then clicks the switch or emits activated(). The strip keeps its choice in chosen_, and mark()
 * carries it over to the buttons. Row and strip both work out their left and right sides again
 * when the layout direction changes.
 */
#include "settings/screens/settings_rows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

namespace quenvar {

namespace {

// The theme the widget is moving to (a theme change animates), or its theme now.
QuenvarTheme currentTheme(const QWidget* widget) {
  if (auto target = targetTheme()) return *target;
  return themeOf(widget);
}

}  // namespace

// ---- SettingsRow ------------------------------------------------------------------------------

SettingsRow::SettingsRow(LineGlyph glyph, const QString& title, QWidget* parent)
    : QFrame(parent), glyph_(glyph) {
  // The fixed vertical policy keeps a row at its hinted height, so spare room on the page does not
  // stretch it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 8, 4, 8);
  row->setSpacing(16);
  icon_ = new QLabel(this);
  icon_->setFixedSize(24, 24);
  paintIcon(currentTheme(this).scheme.onSurfaceVariant);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  text_ = new QVBoxLayout;
  text_->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setStyleRole(title_, "textStyle", QStringLiteral("bodyLarge"));
  text_->addWidget(title_);
  row->addLayout(text_, 1);
  trailing_ = new QHBoxLayout;
  trailing_->setSpacing(8);
  row->addLayout(trailing_);
  alignTexts();
}

// The icon becomes a finished pixmap in one colour, so a different colour needs another call. The
// device pixel ratio keeps it sharp on scaled displays.
void SettingsRow::paintIcon(const QColor& color) {
  icon_->setPixmap(lineIcon(glyph_, color, 24, layoutDirection() == Qt::RightToLeft)
                       .pixmap(QSize(24, 24), devicePixelRatioF()));
}

// Qt swaps left and right by itself in a right-to-left layout. AlignAbsolute turns that off, so
// the side chosen here is final; without it, AlignRight would end up on the left there.
void SettingsRow::alignTexts() {
  const Qt::Alignment start =
      Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  for (QLabel* label : {title_, subtitle_}) {
    if (label) label->setAlignment(start | Qt::AlignVCenter);
  }
}

void SettingsRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) alignTexts();
  QFrame::changeEvent(event);
}

// The label is made on the first call and later calls only replace its text. It needs its own
// alignTexts(), because the constructor's call ran before it existed. The row owns the returned
// label.
QLabel* SettingsRow::setSubtitle(const QString& text) {
  if (!subtitle_) {
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    setStyleRole(subtitle_, "textStyle", QStringLiteral("bodyMedium"));
    setStyleRole(subtitle_, "tone", QStringLiteral("muted"));
    text_->addWidget(subtitle_);
    alignTexts();
  }
  subtitle_->setText(text);
  return subtitle_;
}

void SettingsRow::addTrailing(QWidget* widget) { trailing_->addWidget(widget, 0, Qt::AlignVCenter); }

// Strong focus lets the row be reached with Tab, without which keyPressEvent() would get no keys.
// The chevron goes behind the trailing widgets already present, so add those first.
void SettingsRow::setClickable(bool clickable, bool chevron) {
  clickable_ = clickable;
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (clickable && chevron) {
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("settings.chevron"));
    mark->setPixmap(lineIcon(LineGlyph::chevronForward, currentTheme(this).scheme.onSurfaceVariant,
                             20, layoutDirection() == Qt::RightToLeft)
                        .pixmap(20, 20));
    addTrailing(mark);
  }
}

// The title takes its colour from a style role, but the icon is a pixmap that styles cannot reach
// and is drawn again.
void SettingsRow::setDanger() {
  const QColor error = currentTheme(this).scheme.error;
  setStyleRole(title_, "tone", QStringLiteral("error"));
  paintIcon(error);
}

QCheckBox* SettingsRow::addSwitch(const QString& key, bool checked) {
  switch_ = new QCheckBox(this);
  switch_->setObjectName(key);
  // Set before the caller gets the pointer and can connect to it, so the starting state is not
  // reported as a change.
  switch_->setChecked(checked);
  // The box carries no text of its own, so a screen reader would otherwise have no name for it.
  switch_->setAccessibleName(title_->text());
  setStyleRole(switch_, "role", QStringLiteral("switch"));
  addTrailing(switch_);
  return switch_;
}

// U+2066 and U+2069 enclose the text in a left-to-right isolate, so an address keeps its order in
// a right-to-left interface. Only texts present now are wrapped, so call this after setSubtitle().
void SettingsRow::setTextLeftToRight() {
  for (QLabel* label : {title_, subtitle_}) {
    if (!label) continue;
    label->setText(QChar(0x2066) + label->text() + QChar(0x2069));
  }
}

void SettingsRow::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the row before the release does nothing, as with an ordinary
  // button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    // An enabled switch comes before activated(), so one click never does both. click() toggles it
    // and sends its signals as if the box itself had been hit.
    if (switch_ && switch_->isEnabled()) {
      switch_->click();
      event->accept();
      return;
    }
    if (clickable_) {
      Q_EMIT activated();
      event->accept();
      return;
    }
  }
  QFrame::mouseReleaseEvent(event);
}

void SettingsRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (clickable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    Q_EMIT activated();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- SettingsCard -----------------------------------------------------------------------------

SettingsCard::SettingsCard(const QString& title, QWidget* parent) : QFrame(parent) {
  setStyleRole(this, "role", QStringLiteral("card"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 8);
  layout->setSpacing(4);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  setStyleRole(title_, "textStyle", QStringLiteral("titleMedium"));
  setStyleRole(title_, "weight", QStringLiteral("600"));
  layout->addWidget(title_);
  // Rows have a layout of their own so that they touch each other while the heading keeps its
  // distance.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  layout->addLayout(rows_);
}

// With no alignment given, the row fills the width of the card; a side such as AlignLeft keeps it
// at its own size.
void SettingsCard::add(QWidget* row, Qt::Alignment alignment) {
  rows_->addWidget(row, 0, alignment);
}

// ---- SegmentedButtons -------------------------------------------------------------------------

SegmentedButtons::SegmentedButtons(const QString& key, const QStringList& names,
                                   const QStringList& labels, int chosen, QWidget* parent)
    : QWidget(parent), chosen_(chosen) {
  setObjectName(key);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The names decide how many buttons there are; value(i) gives an empty label where the labels
  // run out.
  for (int i = 0; i < names.size(); ++i) {
    auto* button = new QPushButton(labels.value(i), this);
    button->setObjectName(key + QLatin1Char('.') + names[i]);
    button->setCheckable(true);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, i] {
      // Compared before mark(), which overwrites chosen_. mark() also runs for the button already
      // chosen, because the click has just unchecked it and it must be checked again; no signal is
      // sent then.
      const bool changed = i != chosen_;
      mark(i);
      if (changed) Q_EMIT chosenChanged(i);
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch();
  mark(chosen);
  shape();
}

// Rounds only the outer ends, so the buttons look like one strip. With three buttons, left to
// right, button 0 gets 20 px on the left and button 2 on the right; right to left they trade
// sides. A single button is round at both ends.
void SegmentedButtons::shape() {
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  // An empty list is handled apart, since size() - 1 would wrap round to a huge unsigned number.
  const std::size_t last = buttons_.empty() ? 0 : buttons_.size() - 1;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const bool atLeft = rightToLeft ? i == last : i == 0;
    const bool atRight = rightToLeft ? i == 0 : i == last;
    const int left = atLeft ? 20 : 0;
    const int right = atRight ? 20 : 0;
    buttons_[i]->setStyleSheet(
        QStringLiteral("QPushButton { min-height: 38px; padding: 0px 16px; "
                       "border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                       "border-top-right-radius: %2px; border-bottom-right-radius: %2px; }")
            .arg(left)
            .arg(right));
  }
}

void SegmentedButtons::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) shape();
  QWidget::changeEvent(event);
}

// Changes the choice without emitting chosenChanged, which only a click does. An index outside the
// list leaves every button unchecked.
void SegmentedButtons::mark(int index) {
  chosen_ = index;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    buttons_[i]->setChecked(on);
    setStyleRole(buttons_[i], "variant", on ? QStringLiteral("tonal") : QStringLiteral("outlined"));
  }
  // Comes after the loop because the glyph colours depend on which button is checked.
  paintGlyphs();
}

void SegmentedButtons::setGlyphs(std::vector<LineGlyph> glyphs, int size) {
  glyphs_ = std::move(glyphs);
  glyphSize_ = size;
  paintGlyphs();
}

void SegmentedButtons::paintGlyphs() {
  // Stops at the shorter list, so it does nothing until setGlyphs() has been called, as during the
  // constructor's mark().
  for (size_t i = 0; i < buttons_.size() && i < glyphs_.size(); ++i) {
    QPushButton* button = buttons_[i];
    // Bound to the theme: a change of theme while the page is shown paints them again.
    bindLineIcon(
        button, glyphs_[i],
        [button](const QuenvarTheme& theme) {
          // Reads the checked state when the colour is asked for, so a theme change also colours
          // the present choice correctly.
          return button->isChecked() ? theme.scheme.onSecondaryContainer
                                     : theme.scheme.onSurfaceVariant;
        },
        glyphSize_);
  }
}

}  // namespace quenvar
