/*
 * Every FormField constructor ends in build, which stacks the label and the input in one column
 * and lets a user's change to the input hide its error. The hint, the error line and the icon
 * actions come later, on first use, placed relative to that input. validate passes the stored
 * check's result to setError, which changes the error line and the input's mark together. In
 * BusyButton, setBusy starts and stops a timer that turns the ring, while sizeHint and paintEvent
 * follow the busy state. The free functions build error lines, cards and pages, styled mostly
 * through dynamic properties.
 */
#include "ui/forms/form_field.h"

#include "core/busy_action.h"
#include "core/describe_error.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/transparent_scroll_area.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/text/wrapped_label.h"
#include "ui/theme/quenvar_theme.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quenvar {

// Only the address of `label` is kept, here and in the other constructors, so the Text must
// outlive the field.
FormField::FormField(const QString& key, const Text& label, QWidget* parent)
    : QWidget(parent), labelText_(&label) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(key);
  input_ = edit_;
  build(Look::account);
}

FormField::FormField(QWidget* input, const Text& label, QWidget* parent)
    : FormField(input, label, Look::account, parent) {}

FormField::FormField(QWidget* input, const Text& label, Look look, QWidget* parent)
    : QWidget(parent), input_(input), labelText_(&label) {
  // The account look takes its input before making its label; the compact one after (the layout
  // adopts it), so the label is the field's first child there, as those forms are read.
  if (look == Look::account) input_->setParent(this);
  build(look);
}

FormField::FormField(const Text& label, const MakeInput& make, Look look, QWidget* parent)
    : QWidget(parent), labelText_(&label) {
  build(look, make);
}

// Runs once, from the constructor. Either input_ is already set or `make` returns it: the layout,
// the label's buddy and the focus proxy all need a widget.
void FormField::build(Look look, const MakeInput& make) {
  look_ = look;
  const bool account = look == Look::account;
  // The account look has its input before its label, the compact one after it (see above).
  if (make && account) input_ = make(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(account ? 6 : 4);
  // The field's texts wrap, and a form's layouts ask a wrapped label its height at a width many
  // times while they lay it out: each keeps its answers (WrappedLabel) instead of shaping its
  // text again for every question.
  label_ = new WrappedLabel(QString(), this);
  label_->setProperty("textStyle",
                      account ? QStringLiteral("labelLarge") : QStringLiteral("bodySmall"));
  if (account) label_->setProperty("tone", QStringLiteral("muted"));
  bindLabel();
  column->addWidget(label_);
  if (make && !account) input_ = make(this);
  // Null for any input that is not a line edit; the icon, secret and left-to-right methods then do
  // nothing.
  edit_ = qobject_cast<QLineEdit*>(input_);
  label_->setBuddy(input_);
  column->addWidget(input_);
  // The error line is made by the first check (errorLine): most fields are never checked while
  // their form is open, and a label made is styled and measured with its form though hidden.
  setFocusProxy(input_);
  // A change the user makes to the input answers its error: the line goes until the next check.
  const auto answered = [this] {
    // isHidden rather than isVisible: it stays false for a shown error line even while the page
    // around it is not on screen.
    if (error_ != nullptr && !error_->isHidden()) clearError();
  };
  // textEdited and activated come from the user alone, so filling a line edit or combo box from
  // code leaves its error up. QPlainTextEdit has no such signal: its textChanged also fires when
  // code sets the text, so set the text before the error there. Other inputs keep their error
  // until the next setError, validate or clearError.
  if (edit_ != nullptr) {
    connect(edit_, &QLineEdit::textEdited, this, answered);
  } else if (auto* combo = qobject_cast<QComboBox*>(input_)) {
    connect(combo, &QComboBox::activated, this, answered);
  } else if (auto* lines = qobject_cast<QPlainTextEdit*>(input_)) {
    connect(lines, &QPlainTextEdit::textChanged, this, answered);
  }
}

// The binding holds copies of the pointer and the suffix as they are now, so a later change to
// either member shows only after binding again, as setLabel and setLabelSuffix do. "Price" with
// the suffix " (AFN)" reads "Price (AFN)".
void FormField::bindLabel() {
  bindText(label_, [text = labelText_, suffix = labelSuffix_](AppLanguage language) {
    return textFor(language, *text) + suffix;
  });
}

void FormField::setLabel(const Text& label) {
  labelText_ = &label;
  bindLabel();
}

void FormField::setLabelSuffix(const QString& suffix) {
  labelSuffix_ = suffix;
  bindLabel();
}

// Empty for an input that is neither kind of text edit, such as a combo box; a check for one has
// to read the input itself, through setCheck.
QString FormField::text() const {
  if (edit_ != nullptr) return edit_->text();
  if (auto* lines = qobject_cast<QPlainTextEdit*>(input_)) return lines->toPlainText();
  return QString();
}

namespace {
// Focuses its field at the first show of what it watches (a screen, or the field itself), then
// goes.
class FirstShowFocus final : public QObject {
 public:
  // A child of the watched widget, so it goes with that widget if it is never shown. The QPointer
  // covers a field deleted before the first show.
  FirstShowFocus(QWidget* watched, QWidget* field) : QObject(watched), field_(field) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      if (field_) field_->setFocus();
      deleteLater();
    }
    // Never consumes the event: the watched widget still gets its own show event.
    return false;
  }

 private:
  QPointer<QWidget> field_;
};
}  // namespace

void focusWhenShown(QWidget* screen, QWidget* field) { new FirstShowFocus(screen, field); }

void focusWhenShown(QWidget* field) { new FirstShowFocus(field, field); }

QPlainTextEdit* twoLineEdit(const QString& key) {
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(key);
  edit->setTabChangesFocus(true);
  const int line = edit->fontMetrics().lineSpacing();
  // Taken from the font the edit has at this moment: a line spacing of 16 gives 2 * 16 + 26 = 58.
  edit->setFixedHeight(2 * line + 26);
  return edit;
}

void FormField::setCheck(Check check) { check_ = std::move(check); }

void FormField::checkWith(Rule rule) {
  // Reads the text when the check runs, not when it is set. `typed` is a named local because the
  // rule gets only a view of it, which must stay valid through the call.
  setCheck([this, rule](AppLanguage language) {
    const std::string typed = text().toStdString();
    return (Validators(language).*rule)(std::string_view(typed));
  });
}

void FormField::setHint(const Text& hint) {
  if (hint_ == nullptr) {
    hint_ = new WrappedLabel(QString(), this);
    hint_->setProperty("textStyle", QStringLiteral("bodySmall"));
    hint_->setProperty("tone", QStringLiteral("muted"));
    if (look_ == Look::account) hint_->setContentsMargins(12, 0, 12, 0);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // With the label at 0 and the input at 1, the hint goes in at 2 and pushes an error line made
    // earlier down to 3. A second setHint keeps this label and only binds the new text.
    column->insertWidget(column->indexOf(input_) + 1, hint_);
  }
  // A rule's numbers ("at least 10 characters") in the digits the user chose.
  const Text* text = &hint;
  bindText(hint_, [this, text](AppLanguage language) {
    return displayDigits(this, textFor(language, *text));
  });
}

void FormField::setLeadingIcon(LineGlyph glyph) {
  leadingGlyph_ = glyph;
  refreshIcons();
}

void FormField::setLeftToRight() {
  if (edit_ == nullptr) return;
  leftToRightText_ = true;
  edit_->setLayoutDirection(Qt::LeftToRight);
  placeIcons();
}

void FormField::placeIcons() {
  if (edit_ == nullptr) return;
  // A left-to-right edit in a right-to-left form puts its leading icon at its trailing side.
  const bool swapped = leftToRightText_ && layoutDirection() == Qt::RightToLeft;
  // Takes the action off first so that it does not stay at its former side, and skips one that has
  // not been made yet.
  const auto put = [this](QAction* action, QLineEdit::ActionPosition position) {
    if (action == nullptr) return;
    edit_->removeAction(action);
    edit_->addAction(action, position);
  };
  put(leading_, swapped ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
  put(toggle_, swapped ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
}

void FormField::setSecret(bool withToggle) {
  if (edit_ == nullptr) return;
  edit_->setEchoMode(QLineEdit::Password);
  // The toggle is made once. Calling again without withToggle hides the text but leaves an
  // existing toggle in place.
  if (withToggle && toggle_ == nullptr) {
    toggle_ = edit_->addAction(QIcon(), QLineEdit::TrailingPosition);
    toggle_->setObjectName(edit_->objectName() + QStringLiteral(".toggle"));
    placeIcons();
    connect(toggle_, &QAction::triggered, this, [this] { setTextHidden(!textHidden()); });
  }
  refreshIcons();
}

// The echo mode is the only record of whether the text is hidden, so the toggle, its icon and this
// answer cannot disagree.
bool FormField::textHidden() const {
  return edit_ != nullptr && edit_->echoMode() == QLineEdit::Password;
}

void FormField::setTextHidden(bool hidden) {
  if (edit_ == nullptr) return;
  edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  refreshIcons();
}

// Icons are drawn in a colour of the current theme, so they are made again after a restyle as well
// as after a change of glyph or echo mode.
void FormField::refreshIcons() {
  const QColor color = themeOf(this).scheme.onSurfaceVariant;
  if (leadingGlyph_ && edit_ != nullptr) {
    if (leading_ == nullptr) {
      leading_ = edit_->addAction(QIcon(), QLineEdit::LeadingPosition);
      leading_->setObjectName(edit_->objectName() + QStringLiteral(".icon"));
      // The new action was added at the leading side; this moves it when a left-to-right edit sits
      // in a right-to-left form.
      placeIcons();
    }
    leading_->setIcon(lineIcon(*leadingGlyph_, color));
  }
  if (toggle_ != nullptr) {
    // An open eye while the text is hidden (showing it is what the button does).
    toggle_->setIcon(lineIcon(textHidden() ? LineGlyph::eye : LineGlyph::eyeOff, color));
  }
}

// Without a check there is no message, so the field counts as valid and an error shown earlier by
// setError is hidden.
bool FormField::validate() {
  const std::optional<std::string> message =
      check_ ? check_(languageOf(this)) : std::optional<std::string>();
  return !setError(message);
}

QLabel& FormField::errorLine() {
  if (error_ == nullptr) {
    error_ = new WrappedLabel(QString(), this);
    if (!input_->objectName().isEmpty()) {
      error_->setObjectName(input_->objectName() + QStringLiteral(".error"));
    }
    error_->setProperty("textStyle", QStringLiteral("bodySmall"));
    error_->setProperty("tone", QStringLiteral("error"));
    if (look_ == Look::account) error_->setContentsMargins(12, 0, 12, 0);
    error_->hide();
    // Under the input and its hint, above what was added to the field after it was built.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->indexOf(hint_ != nullptr ? hint_ : input_) + 1, error_);
  }
  return *error_;
}

// The presence of a message decides, not its length: an empty string still shows the line, marks
// the input and returns true. Clearing also goes through here, so the mark never outlasts the
// line.
bool FormField::setError(const std::optional<std::string>& message) {
  QLabel& error = errorLine();
  error.setText(message ? QString::fromStdString(*message) : QString());
  error.setVisible(message.has_value());
  setFieldError(input_, message.has_value());
  return message.has_value();
}

void FormField::clearError() { setError(std::nullopt); }

QString FormField::errorText() const {
  return error_ == nullptr || error_->isHidden() ? QString() : error_->text();
}

void FormField::changeEvent(QEvent* event) {
  redrawAfterRestyle(this, event, iconsPending_, [this] { refreshIcons(); });
  // A field with no error showing is not checked here, so a change of language does not put errors
  // on a form the user has yet to submit.
  retranslateOrRelayout(
      event,
      [this] {
        // A message given with setError stays as it was given.
        if (error_ != nullptr && !error_->isHidden() && check_) validate();
      },
      [this] { placeIcons(); });
  QWidget::changeEvent(event);
}

// ---- BusyButton --------------------------------------------------------------------------------

namespace {
// The side of the ring's square and the space before the text. sizeHint and paintEvent must use
// the same values, or the busy text would not fit the width asked for.
constexpr int kRing = 18;
constexpr int kRingGap = 8;
}  // namespace

BusyButton::BusyButton(const QString& key, QWidget* parent)
    : QPushButton(parent), timer_(new QTimer(this)) {
  setObjectName(key);
  // In a dialog a push button is auto-default unless told otherwise, and Enter could then press
  // it.
  setAutoDefault(false);
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, [this] {
    // 18 degrees every 40 ms: 20 ticks, or about 0.8 seconds, for a full turn.
    angle_ = (angle_ + 18) % 360;
    update();
  });
}

void BusyButton::setBusyText(const Text& text) { busyText_ = &text; }

QString BusyButton::busyText() const {
  return busyText_ != nullptr ? textFor(this, *busyText_) : QString();
}

void BusyButton::setBusy(bool busy) {
  // Needed for more than speed: a second setBusy(true) would save the disabled state as
  // enabledBefore_, and the button would stay disabled afterwards. A setEnabled made while busy is
  // overwritten when the saved state returns.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    enabledBefore_ = isEnabled();
    setEnabled(false);
    timer_->start();
  } else {
    timer_->stop();
    setEnabled(enabledBefore_);
  }
  // sizeHint depends on busy_, so the layout has to ask for it again.
  updateGeometry();
  update();
}

QSize BusyButton::sizeHint() const {
  QSize size = QPushButton::sizeHint();
  if (busy_) {
    const int busyWidth =
        kRing + (busyText().isEmpty() ? 0 : kRingGap + fontMetrics().horizontalAdvance(busyText()));
    // Busy never asks for less than the ordinary width. A busy text 100 wide needs 18 + 8 + 100 =
    // 126, plus 48 for the sides: 174.
    size.setWidth(std::max(size.width(), busyWidth + 48));
  }
  return size;
}

void BusyButton::setDanger() {
  danger_ = true;
  restyle();
}

void BusyButton::restyle() {
  if (!danger_) return;
  const QuenvarTheme theme = themeOf(this);
  QColor faint = theme.scheme.onSurface;
  faint.setAlphaF(0.12);
  const QString sheet = QStringLiteral(
                            "QPushButton { background-color: %1; color: %2; } "
                            "QPushButton:disabled { background-color: %3; color: %4; }")
                            .arg(cssColor(theme.scheme.error), cssColor(theme.scheme.onError),
                                 cssColor(faint), cssColor(theme.disabledText));
  // Setting a style sheet sends a style change back to changeEvent; the comparison ends that round
  // once the sheet is current.
  if (styleSheet() != sheet) setStyleSheet(sheet);
}

void BusyButton::changeEvent(QEvent* event) {
  if (danger_) redrawAfterRestyle(this, event, restylePending_, [this] { restyle(); });
  QPushButton::changeEvent(event);
}

void BusyButton::paintEvent(QPaintEvent* event) {
  if (!busy_) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  drawButtonFrame(painter, option);
  const QString label = busyText();
  const int textWidth = label.isEmpty() ? 0 : kRingGap + fontMetrics().horizontalAdvance(label);
  const int total = kRing + textWidth;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Ring and text are centred as one block. In a button 200 wide with a text of 74 the block is 18
  // + 8 + 74 = 100 and starts at 50: the ring at 50 and the text at 76, or right to left the text
  // at 50 and the ring at 132.
  const int left = (width() - total) / 2;
  const int ringX = rtl ? left + total - kRing : left;
  // The disabled colour, because setBusy has disabled the button.
  const QColor color = palette().color(QPalette::Disabled, QPalette::ButtonText);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns the ring
  // clockwise; 270 degrees leave a quarter open. The inset of 1 keeps the pen, 2 wide, inside the
  // square.
  painter.drawArc(QRectF(ringX + 1, (height() - kRing) / 2.0 + 1, kRing - 2, kRing - 2),
                  -angle_ * 16, 270 * 16);
  if (!label.isEmpty()) {
    const QRect textRect(rtl ? left : left + kRing + kRingGap, 0, textWidth - kRingGap, height());
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, label);
  }
}

// ---- lines and pages ---------------------------------------------------------------------------

QString failureText(const QWidget* widget, const std::exception_ptr& error) {
  if (BusyAction::isProgrammingError(error)) std::rethrow_exception(error);
  return QString::fromStdString(describeError(l10nOf(widget), error));
}

QLabel* errorLine(const QString& key, QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setObjectName(key);
  line->setProperty("tone", QStringLiteral("error"));
  // Markup characters in a message show as they are instead of being read as rich text.
  line->setTextFormat(Qt::PlainText);
  line->setWordWrap(true);
  line->hide();
  return line;
}

void setErrorLine(QLabel* line, const QString& text) {
  line->setText(text);
  line->setVisible(!text.isEmpty());
}

QFrame* formCard(const QString& key, int maxWidth) {
  auto* card = new QFrame;
  card->setObjectName(key);
  card->setProperty("role", QStringLiteral("card"));
  card->setMaximumWidth(maxWidth);
  // Keeps the minimum from exceeding the maximum: 480 gives a minimum of 300, 240 gives 240.
  card->setMinimumWidth(std::min(maxWidth, 300));
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  return card;
}

QScrollArea* centredCardPage(QWidget* card, QWidget* parent) {
  QScrollArea* scroll = transparentScrollArea(parent);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // At 100 against 1 and 1 the card takes nearly all the width until it reaches its maximum; the
  // two stretches then share the rest equally, which centres it.
  row->addWidget(card, 100);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  // The scroll area takes ownership of the body, and of the card with it.
  scroll->setWidget(body);
  return scroll;
}

}  // namespace quenvar
