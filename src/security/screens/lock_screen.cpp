/*
 * Draws what stands between the user and a locked application: the PIN entry, the lock-out
 * countdown, the PIN dialog and the gate that lays a cover over the page. The gate picks its cover
 * from the controller's state and changes it on stateChanged; the lock screen never removes
 * itself. LockScreen gathers digits from pad and keyboard, hands them to confirmPin and, after a
 * refusal, asks the service for a running lock-out, which drives its two timers. Its coroutines
 * test their QPointer after a wait, because a right PIN can remove the screen meanwhile. PinDialog
 * shares dots, pad and keys but only collects a PIN; askPin's caller checks it.
 */
#include "security/screens/lock_screen.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "core/log_categories.h"
#include "localization/texts/security_texts.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "security/app_lock.h"
#include "security/screens/locked_windows.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/keyboard_focus.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_brand.h"
#include "ui/theme/quenvar_theme.h"

namespace quenvar {

namespace {

// The bounds of an entry: a ninth digit is ignored and fewer than four cannot be confirmed. They
// have to agree with AppLockService::isValidPin, or the pad would offer PINs the service refuses.
constexpr int kMaxDigits = 8;
constexpr int kMinDigits = 4;
constexpr int kKeySize = 64;
// Shared by the column's fixed width and the measuring of the message in reserveMessageRoom, so
// the two stay in step.
constexpr int kContentWidth = 340;

bool isLanguageEvent(const QEvent* event) {
  return event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
         event->type() == QEvent::LayoutDirectionChange;
}

// Makes a round key: the radius is half of the fixed size, 32 of 64 px. The minimum and maximum
// sizes in the style sheet repeat the fixed size so that a theme's own button sizes do not stretch
// it.
QPushButton* padKey(const QString& key, const char* variant, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(key);
  button->setFixedSize(kKeySize, kKeySize);
  button->setFocusPolicy(Qt::NoFocus);  // the screen takes the keyboard itself
  setStyleRole(button, "variant", QString::fromLatin1(variant));
  button->setStyleSheet(QStringLiteral("border-radius: %1px; padding: 0px; min-width: %2px; "
                                       "max-width: %2px; min-height: %2px; max-height: %2px;")
                            .arg(kKeySize / 2)
                            .arg(kKeySize));
  return button;
}

// The keyboard's digits, Backspace and Enter on a PIN entry; false for any other key.
bool handlePinKey(QKeyEvent* event, const std::function<void(char)>& onDigit,
                  const std::function<void()>& onBack, const std::function<void()>& onConfirm) {
  const int key = event->key();
  // Works on key codes and not on the event's text, so the result is an ASCII digit whatever
  // script the display uses: Key_7 gives '7'.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    onDigit(static_cast<char>('0' + (key - Qt::Key_0)));
  } else if (key == Qt::Key_Backspace) {
    onBack();
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    onConfirm();
  } else {
    // The event is left unaccepted, and the caller passes it to its base class; that is how Esc
    // still reaches QDialog.
    return false;
  }
  event->accept();
  return true;
}

}  // namespace

// ---- PinDots ---------------------------------------------------------------------------------

PinDots::PinDots(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pin.dots"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PinDots::setCount(int count) {
  // Skips the new layout and repaint when nothing changed, since refresh calls this for every kind
  // of change.
  if (count == count_) return;
  count_ = count;
  updateGeometry();
  update();
}

QSize PinDots::sizeHint() const {
  // At least four marks show, filled or not, and the row grows with a longer PIN: two digits give
  // 4 × 28 = 112 px, eight give 224 px. paintEvent uses the same count and step, and the two must
  // stay equal.
  const int marks = std::max(kMinDigits, count_);
  return {marks * 28, 24};
}

void PinDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor primary = themeOf(this).scheme.primary;
  const int marks = std::max(kMinDigits, count_);
  const int step = 28;
  const int diameter = 14;
  // Centres the row, then each mark in its step: at a width of 112 px with four marks this is 0 +
  // 7, so the circles start at 7, 35, 63 and 91.
  const int left = (width() - marks * step) / 2 + (step - diameter) / 2;
  const int top = (height() - diameter) / 2;
  for (int i = 0; i < marks; ++i) {
    // Dots fill from the left whatever the language, as the pad reads left to right.
    const QRectF mark(left + i * step, top, diameter, diameter);
    painter.setPen(QPen(primary, 2));
    painter.setBrush(i < count_ ? QBrush(primary) : Qt::NoBrush);
    // The 2 px pen is drawn half outside the ellipse, so the ellipse is drawn 1 px smaller on each
    // side and the outer edge stays within the 14 px mark.
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
  }
}

// ---- PinPad ----------------------------------------------------------------------------------

PinPad::PinPad(std::function<void(char)> onDigit, std::function<void()> onBack,
               std::function<void()> onConfirm, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pin.pad"));
  setLayoutDirection(Qt::LeftToRight);  // a pad reads the same in every language
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(14);
  for (int d = 0; d <= 9; ++d) {
    digits_[d] = padKey(QStringLiteral("pin.%1").arg(d), "outlined", this);
    const char ascii = static_cast<char>('0' + d);
    // The handler passes the fixed ASCII digit and never the button's label, which retranslate may
    // write in other digits.
    connect(digits_[d], &QPushButton::clicked, this, [onDigit, ascii] { onDigit(ascii); });
    if (d == 0) {
      // 0 sits in the fourth row between Backspace and OK. The others fill three rows of three: 5
      // goes to row 4 / 3 = 1, column 4 % 3 = 1.
      grid->addWidget(digits_[d], 3, 1, Qt::AlignCenter);
    } else {
      grid->addWidget(digits_[d], (d - 1) / 3, (d - 1) % 3, Qt::AlignCenter);
    }
  }
  back_ = padKey(QStringLiteral("pin.back"), "outlined", this);
  back_->setText(QStringLiteral("⌫"));
  connect(back_, &QPushButton::clicked, this, [onBack] { onBack(); });
  grid->addWidget(back_, 3, 0, Qt::AlignCenter);
  ok_ = padKey(QStringLiteral("pin.ok"), "filled", this);
  bindLineIcon(
      ok_, LineGlyph::check, [](const QuenvarTheme& theme) { return theme.scheme.onPrimary; }, 24);
  connect(ok_, &QPushButton::clicked, this, [onConfirm] { onConfirm(); });
  grid->addWidget(ok_, 3, 2, Qt::AlignCenter);
  // No digit is entered yet. The owner allows OK later from its own refresh.
  setConfirmAllowed(false);
  retranslate();
  DisplayPrefs::subscribe(this, [this] { retranslate(); });
}

void PinPad::setConfirmAllowed(bool allowed) { ok_->setEnabled(allowed); }

void PinPad::retranslate() {
  for (int d = 0; d <= 9; ++d) digits_[d]->setText(displayDigits(this, QString::number(d)));
  // The key shows only a symbol, and OK only an icon, so both need a spoken name; the tooltip
  // repeats it for the eye.
  back_->setAccessibleName(textFor(this, texts::security::backKey));
  back_->setToolTip(back_->accessibleName());
  ok_->setAccessibleName(textFor(this, texts::security::okKey));
  ok_->setToolTip(ok_->accessibleName());
}

void PinPad::changeEvent(QEvent* event) {
  if (isLanguageEvent(event) && event->type() != QEvent::LayoutDirectionChange) retranslate();
  // Setting the direction sends this same event again; the comparison with LeftToRight is what
  // ends the recursion.
  if (event->type() == QEvent::LayoutDirectionChange && layoutDirection() != Qt::LeftToRight) {
    setLayoutDirection(Qt::LeftToRight);
  }
  QWidget::changeEvent(event);
}

// ---- LockScreen ------------------------------------------------------------------------------

QCoro::Task<void> confirmPin(QPointer<LockScreen> screen, std::string pin) {
  // Taken before the wait: the screen may be gone afterwards, and the guard is tested before any
  // other use of it.
  AppLockController* controller = screen->controller_;
  bool accepted = false;
  try {
    accepted = co_await controller->unlockWithPin(std::move(pin));
  } catch (const std::exception&) {
    accepted = false;  // an unreadable record or storage failure keeps the lock on
  }
  if (!screen) co_return;  // unlocked: the gate removed the screen
  screen->busy_ = false;
  // The digits are dropped after every attempt, right or wrong, so the next one starts from an
  // empty entry.
  screen->pin_.clear();
  if (!accepted) screen->setMessage(textFor(screen.data(), texts::security::wrongPin), false);
  screen->refresh();
  // The wrong PIN just entered may have started a lock-out. It is asked for after the "wrong PIN"
  // text is set, so the waiting sentence replaces that text only when there is a lock-out.
  if (!accepted) screen->checkLockout();
}

QCoro::Task<void> runLockoutCheck(QPointer<LockScreen> screen) {
  AppLockService& service = screen->controller_->service();
  std::optional<std::chrono::system_clock::time_point> until;
  try {
    until = co_await service.lockedUntil();
  } catch (const std::exception&) {
    // A lock-out that cannot be read is shown as none. This affects the display only: whether a
    // PIN is accepted is decided in the service.
    until.reset();
  }
  if (!screen) co_return;
  // Both timers may still run for an earlier answer; they stop first, so that an ended lock-out
  // leaves no tick behind and a new one starts afresh.
  screen->waitTimer_->stop();
  screen->countdown_->stop();
  screen->lockedUntil_ = until;
  if (!until) {
    // Clears only the waiting sentence. A "wrong PIN" message has waiting_ false and stays in view
    // when there is no lock-out.
    if (screen->waiting_) screen->setMessage(QString(), false);
    co_return;
  }
  // Must be set before showWait, which returns at once while waiting_ is false.
  screen->waiting_ = true;
  screen->showWait();
  screen->countdown_->start();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      *until - screen->controller_->clock().now());
  // The timer decides only when to ask again, not that the lock-out is over. The 200 ms margin
  // puts the question after the end: 30,000 ms left gives 30,200, and an end already past gives
  // 200 rather than a negative interval.
  screen->waitTimer_->start(static_cast<int>(std::max<std::int64_t>(left.count(), 0) + 200));
}

namespace {
// Drops the result: an unlock shows itself through the controller's stateChanged, which the gate
// follows. The reason is taken by value because the coroutine outlives the call that made it.
QCoro::Task<void> runBiometric(QPointer<LockScreen> screen, AppLockController* controller,
                               std::string reason) {
  try {
    co_await controller->unlockWithBiometric(std::move(reason));
  } catch (const std::exception&) {
    // A failed check only means the lock stays.
  }
  (void)screen;
}
}  // namespace

LockScreen::LockScreen(AppLockController& controller, QWidget* parent)
    : QWidget(parent), controller_(&controller) {
  setObjectName(QStringLiteral("lock.screen"));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Neither the scroll area nor the pad's keys take the focus, so digits typed on the keyboard
  // keep arriving in the screen's keyPressEvent.
  scroll->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  scroll->setWidget(page);
  auto* centring = new QHBoxLayout(page);
  auto* column = new QWidget(page);
  // A fixed width: a sentence that wraps never pushes the pad sideways.
  column->setFixedWidth(kContentWidth);
  centring->addStretch();
  centring->addWidget(column, 1);
  centring->addStretch();
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(10);
  layout->addStretch();

  layout->addWidget(new QuenvarBrand(std::nullopt, column), 0, Qt::AlignHCenter);
  title_ = new QLabel(column);
  title_->setAlignment(Qt::AlignCenter);
  setStyleRole(title_, "textStyle", QStringLiteral("titleLarge"));
  layout->addWidget(title_);
  dots_ = new PinDots(column);
  layout->addWidget(dots_);
  message_ = new QLabel(column);
  message_->setObjectName(QStringLiteral("lock.error"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  setStyleRole(message_, "tone", QStringLiteral("error"));
  layout->addWidget(message_);
  pad_ = new PinPad([this](char d) { addDigit(d); }, [this] { removeDigit(); },
                    [this] { confirm(); }, column);
  layout->addWidget(pad_, 0, Qt::AlignHCenter);
  biometric_ = new QPushButton(column);
  biometric_->setObjectName(QStringLiteral("lock.biometric"));
  setStyleRole(biometric_, "variant", QStringLiteral("text"));
  connect(biometric_, &QPushButton::clicked, this, [this] { startBiometric(); });
  layout->addWidget(biometric_, 0, Qt::AlignHCenter);
  note_ = new QLabel(column);
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  setStyleRole(note_, "textStyle", QStringLiteral("bodySmall"));
  setStyleRole(note_, "tone", QStringLiteral("muted"));
  layout->addWidget(note_);
  layout->addStretch();

  waitTimer_ = new QTimer(this);
  waitTimer_->setObjectName(QStringLiteral("lock.waitTimer"));
  waitTimer_->setSingleShot(true);
  // At the supposed end of the lock-out the service is asked again, and its answer either clears
  // the sentence or starts another wait.
  connect(waitTimer_, &QTimer::timeout, this, [this] { checkLockout(); });
  countdown_ = new QTimer(this);
  countdown_->setObjectName(QStringLiteral("lock.countdown"));
  countdown_->setInterval(1000);
  connect(countdown_, &QTimer::timeout, this, [this] { showWait(); });
  connect(&controller, &AppLockController::stateChanged, this, [this] { refresh(); });

  // Comes last because it and refresh touch the labels, the pad and the biometric button, which
  // must all exist by then.
  retranslate();
  refresh();
}

void LockScreen::addDigit(char digit) {
  // During a check new digits are refused: confirmPin empties the entry when it ends, and they
  // would vanish with it.
  if (busy_ || pin_.size() >= kMaxDigits) return;
  pin_.append(QLatin1Char(digit));
  // Typing clears the message of the last attempt, and also the waiting sentence. With waiting_
  // false the countdown's next tick does not write that sentence back.
  setMessage(QString(), false);
  refresh();
}

void LockScreen::removeDigit() {
  if (pin_.isEmpty()) return;
  pin_.chop(1);
  refresh();
}

void LockScreen::confirm() {
  // Enter arrives here without passing the OK button, so the conditions that disable the button
  // are tested again.
  if (busy_ || pin_.size() < kMinDigits) return;
  // Set before the task starts, because the task runs at once and may even finish inside the call;
  // set afterwards, the flag would then stay true and block the entry.
  busy_ = true;
  refresh();
  startDetached(securityLog(), "confirmPin in lock screen",
                confirmPin(QPointer<LockScreen>(this), pin_.toStdString()));
}

void LockScreen::checkLockout() {
  startDetached(securityLog(), "runLockoutCheck in lock screen",
                runLockoutCheck(QPointer<LockScreen>(this)));
}

void LockScreen::startBiometric() {
  const auto& state = controller_->state();
  // Called from the button and once on first showing, so it tests for itself that the state is
  // known and the biometric check is allowed.
  if (!state || !state->biometric) return;
  startDetached(securityLog(), "runBiometric in lock screen",
                runBiometric(QPointer<LockScreen>(this), controller_,
                             textFor(this, texts::security::unlockReason).toStdString()));
}

// Text and flag change together: waiting_ says whether the text on show is the lock-out's, which
// showWait may overwrite and runLockoutCheck may clear.
void LockScreen::setMessage(const QString& message, bool waiting) {
  message_->setText(message);
  waiting_ = waiting;
}

void LockScreen::showWait() {
  if (!waiting_ || !lockedUntil_) return;
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(*lockedUntil_ - controller_->clock().now());
  // Rounded up, so that the time never reads 0:00 while part of a second is left: 29,001 ms gives
  // 30 and shows "0:30", 61,000 ms gives 61 and shows "1:01". An end already past gives 0.
  const long long seconds = std::max<long long>(0, (left.count() + 999) / 1000);
  const QString time =
      QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  // Writes the label directly and leaves waiting_ true, so the next tick may replace the text
  // again.
  message_->setText(textFor(this, texts::security::waitLockout,
                            {{"time", displayDigits(this, time).toStdString()}}));
}

void LockScreen::refresh() {
  dots_->setCount(static_cast<int>(pin_.size()));
  // The same conditions as in confirm. This runs after each change of busy_ or pin_, or the OK key
  // would show an old answer.
  pad_->setConfirmAllowed(!busy_ && pin_.size() >= kMinDigits);
  const auto& state = controller_->state();
  biometric_->setVisible(state && state->biometric);
}

void LockScreen::retranslate() {
  title_->setText(textFor(this, texts::security::enterPin));
  biometric_->setText(textFor(this, texts::security::useBiometric));
  note_->setText(textFor(this, texts::security::forgotNote));
  reserveMessageRoom();
  // A running countdown is rewritten in the new language at once instead of at its next tick; with
  // no lock-out on show this does nothing.
  showWait();
}

void LockScreen::reserveMessageRoom() {
  // Room for the lock-out's sentence as it wraps, kept whether a sentence shows or not: the pad
  // under it stays where it is.
  message_->ensurePolished();
  const QString longest = textFor(this, texts::security::waitLockout, {{"time", "00:00"}});
  const QFontMetrics metrics = message_->fontMetrics();
  // Measured 8 px narrower than the column, so that the estimate errs towards one more line and
  // not towards a clipped one. An empty or very short translation still gets the height of one
  // line.
  const int wrapped =
      metrics.boundingRect(QRect(0, 0, kContentWidth - 8, 1000), Qt::TextWordWrap, longest)
          .height();
  message_->setFixedHeight(std::max(wrapped, metrics.lineSpacing()) + 4);
}

void LockScreen::keyPressEvent(QKeyEvent* event) {
  if (!handlePinKey(
          event, [this](char d) { addDigit(d); }, [this] { removeDigit(); },
          [this] { confirm(); })) {
    QWidget::keyPressEvent(event);
  }
}

void LockScreen::changeEvent(QEvent* event) {
  if (isLanguageEvent(event)) retranslate();
  QWidget::changeEvent(event);
}

void LockScreen::showEvent(QShowEvent* event) {
  reserveMessageRoom();
  QWidget::showEvent(event);
  setFocus();
  // Only the first showing asks for the biometric check; hiding and showing the same screen again
  // does not prompt the user a second time.
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame: offer the biometric check, and look for a running lock-out.
  QTimer::singleShot(0, this, [this] {
    startBiometric();
    checkLockout();
  });
}

// ---- PinDialog ------------------------------------------------------------------------------

PinDialog::PinDialog(QString title, bool confirm, QWidget* parent)
    : QDialog(parent), title_(std::move(title)), confirm_(confirm) {
  setObjectName(QStringLiteral("pinDialog"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(14);
  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(QStringLiteral("pinDialog.title"));
  titleLabel_->setAlignment(Qt::AlignCenter);
  setStyleRole(titleLabel_, "textStyle", QStringLiteral("titleMedium"));
  layout->addWidget(titleLabel_);
  dots_ = new PinDots(this);
  layout->addWidget(dots_);
  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("pinDialog.message"));
  line_->setAlignment(Qt::AlignCenter);
  layout->addWidget(line_);
  pad_ = new PinPad([this](char d) { addDigit(d); }, [this] { removeDigit(); },
                    [this] { submit(); }, this);
  layout->addWidget(pad_, 0, Qt::AlignHCenter);
  auto* cancel = new QPushButton(textFor(this, texts::security::cancel), this);
  cancel->setObjectName(QStringLiteral("pinDialog.cancel"));
  setStyleRole(cancel, "variant", QStringLiteral("text"));
  // Enter confirms the PIN, as on the lock screen: it never presses "Cancel", and the dialog
  // itself takes the keyboard rather than the button.
  cancel->setAutoDefault(false);
  cancel->setFocusPolicy(Qt::TabFocus);
  setFocusPolicy(Qt::StrongFocus);
  // Marks the dialog itself as the taker of Enter; keyPressEvent then turns the key into submit.
  setProperty(kTakesEnterProperty, true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  refresh();
}

void PinDialog::addDigit(char digit) {
  if (pin_.size() >= kMaxDigits) return;
  pin_.append(QLatin1Char(digit));
  refresh();
}

void PinDialog::removeDigit() {
  if (pin_.isEmpty()) return;
  pin_.chop(1);
  refresh();
}

// Handles one press of OK or Enter. Without confirm_ a valid PIN ends the dialog. With it the
// first valid entry is kept in first_ and the dialog asks again; only an equal second entry
// accepts.
void PinDialog::submit() {
  if (pin_.size() < kMinDigits) return;
  if (!AppLockService::isValidPin(pin_.toStdString())) {
    message_ = displayDigits(this, textFor(this, texts::security::pinHint));
  } else if (!confirm_) {
    accept();
    return;
  } else if (!first_) {
    first_ = pin_;
    pin_.clear();
    message_.clear();
  } else if (*first_ == pin_) {
    accept();
    return;
  } else {
    // Both entries are dropped, since either may hold the slip: after 1234 and 1235 the user
    // chooses from the start, under the first title again.
    first_.reset();
    pin_.clear();
    message_ = textFor(this, texts::security::entriesDiffer);
  }
  refresh();
}

void PinDialog::refresh() {
  // first_ alone tells which step the dialog is in, so the title follows from it and no separate
  // step needs keeping.
  titleLabel_->setText(first_ ? textFor(this, texts::security::enterAgain) : title_);
  dots_->setCount(static_cast<int>(pin_.size()));
  // An empty message_ means nothing went wrong, and the hint stands in its place in the muted
  // tone. A message stays while digits are typed, until a later submit replaces or clears it.
  line_->setText(message_.isEmpty() ? displayDigits(this, textFor(this, texts::security::pinHint))
                                    : message_);
  setStyleRole(line_, "tone",
               message_.isEmpty() ? QStringLiteral("muted") : QStringLiteral("error"));
  pad_->setConfirmAllowed(pin_.size() >= kMinDigits);
}

void PinDialog::keyPressEvent(QKeyEvent* event) {
  if (!handlePinKey(
          event, [this](char d) { addDigit(d); }, [this] { removeDigit(); },
          [this] { submit(); })) {
    QDialog::keyPressEvent(event);  // Esc cancels
  }
}

// Gives the PIN, or none when the dialog was cancelled or destroyed. The PIN has the right form
// but is not compared with the stored one; that is left to the caller.
QCoro::Task<std::optional<QString>> askPin(QWidget* parent, QString title, bool confirm) {
  QPointer<PinDialog> dialog = new PinDialog(std::move(title), confirm, parent);
  // Opens without blocking, so the event loop goes on and the parent may be destroyed during the
  // wait. The dialog goes with its parent, which the guard below notices.
  dialog->open();
  const std::optional<int> result = co_await dialogResult(dialog.data());
  if (!dialog) co_return std::nullopt;
  std::optional<QString> pin;
  if (result && *result == QDialog::Accepted) pin = dialog->pin();
  // Deleted later because the coroutine may resume inside a signal of the dialog itself; the PIN
  // has been copied out before.
  dialog->deleteLater();
  co_return pin;
}

// ---- AppLockGate -----------------------------------------------------------------------------

namespace {

// The gate as accessibility services see it: while it covers, its children are the cover alone.
// The page under the cover stays a child widget (shown, with its state), but the accessible tree
// no longer leads to it, so a screen reader neither lists nor reads it, and the gate answers no
// focus, point or index inside it.
class GateAccessible final : public QAccessibleWidget {
 public:
  explicit GateAccessible(AppLockGate* gate) : QAccessibleWidget(gate, QAccessible::Grouping) {}

  // childCount, child and indexOfChild all read the same filtered list, so their numbers agree:
  // with the page hidden, index 0 is the first child that remains and not the page.
  int childCount() const override { return static_cast<int>(shownChildren().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> children = shownChildren();
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(shownChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
  }

  QAccessibleInterface* focusChild() const override {
    QAccessibleInterface* focused = QAccessibleWidget::focusChild();
    // The focus can still lie inside the page when the gate covers it; answering none keeps a
    // screen reader from being led there.
    return focused != nullptr && hidden(focused->object()) ? nullptr : focused;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    // Searches the filtered list itself, because the page lies under the cover at the same point
    // and the base class knows nothing of the filter.
    for (QAccessibleInterface* child : shownChildren()) {
      if (child->rect().contains(x, y)) return child;
    }
    return nullptr;
  }

 private:
  AppLockGate* gate() const { return static_cast<AppLockGate*>(object()); }

  // Whether `object` is the covered page or lies inside it.
  bool hidden(const QObject* object) const {
    // Nothing is hidden while the gate does not cover. Otherwise the parents are followed upwards:
    // meeting the page means hidden, while reaching the gate first means the object belongs to the
    // cover.
    const QWidget* page = gate()->page();
    if (!gate()->covered() || page == nullptr) return false;
    for (const QObject* at = object; at != nullptr; at = at->parent()) {
      if (at == page) return true;
      if (at == gate()) return false;
    }
    return false;
  }

  QList<QAccessibleInterface*> shownChildren() const {
    QList<QAccessibleInterface*> children;
    // The base class is named outright here and below. A plain childCount() or child(i) would call
    // the overrides above, which call this method, without end. The list is made anew on each
    // call, so it follows the cover without being told.
    const int count = QAccessibleWidget::childCount();
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      if (child != nullptr && !hidden(child->object())) children.append(child);
    }
    return children;
  }
};

QAccessibleInterface* gateAccessible(const QString& className, QObject* object) {
  // Qt offers the factory the names of an object's base classes too. Only the gate's own name is
  // answered; null lets Qt go on to the next factory or class.
  if (className != QLatin1String(AppLockGate::staticMetaObject.className())) return nullptr;
  auto* gate = qobject_cast<AppLockGate*>(object);
  return gate != nullptr ? new GateAccessible(gate) : nullptr;
}

// Tells accessibility services that the page left the tree (covered) or came back.
void announcePage(QWidget* page, bool covered) {
  if (page == nullptr) return;
  // The event may live on the stack, as updateAccessibility does not take ownership of it.
  QAccessibleEvent event(page, covered ? QAccessible::ObjectHide : QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

AppLockGate::AppLockGate(QWidget* child, AppLockController& controller, QWidget* parent)
    : QWidget(parent),
      child_(child),
      controller_(&controller),
      windows_(new LockedWindows(this, this)) {
  setObjectName(QStringLiteral("lock.gate"));
  // The factory belongs to the whole program, so the static initialiser installs it once however
  // many gates are made.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(&gateAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  child_->setParent(this);
  layout->addWidget(child_);
  connect(&controller, &AppLockController::stateChanged, this, [this] { refreshCover(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            applicationState_ = state;
            refreshAway();
          });
  // The cover is there before the gate is first shown: a controller still without a state counts
  // as covering.
  refreshCover();
}

// Tells a finished read from one still running: it ended with a state or with an error text, and
// while both are missing the gate shows the plain loading cover.
bool AppLockGate::settled() const {
  return controller_->state().has_value() || !controller_->loadError().empty();
}

bool AppLockGate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ &&
      (event->type() == QEvent::Hide || event->type() == QEvent::Show ||
       event->type() == QEvent::WindowStateChange)) {
    refreshAway();
  }
  // Only watches: the event goes on to the window as if the filter were not there.
  return QWidget::eventFilter(watched, event);
}

void AppLockGate::refreshAway() {
  // Away: the application hidden or suspended, or its window minimised or hidden. Only inactive
  // (another program has the focus) is not: the window is still in sight.
  const bool hiddenApplication =
      applicationState_ == Qt::ApplicationHidden || applicationState_ == Qt::ApplicationSuspended;
  const bool hiddenWindow =
      watchedWindow_ != nullptr && (!watchedWindow_->isVisible() || watchedWindow_->isMinimized());
  const bool away = hiddenApplication || hiddenWindow;
  // Several sources can report the same absence. A window minimised and then an application hidden
  // give one onBackground, and onForeground follows only when neither holds any more, so the time
  // away is not started anew halfway.
  if (away == away_) return;
  away_ = away;
  if (away) {
    controller_->onBackground();
  } else {
    controller_->onForeground();
  }
}

namespace {

// The cover while the lock's state cannot be read (a keyring that exists but does not answer):
// the sentence and "Retry" ("lock.retry"), which reads the state again.
QWidget* unreadableCover(AppLockController& controller, QWidget* parent) {
  auto* cover = new QWidget(parent);
  cover->setObjectName(QStringLiteral("lock.cover"));
  cover->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(cover);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(16);
  column->addStretch(1);
  auto* sentence = new QLabel(textFor(cover, texts::security::lockUnreadable), cover);
  sentence->setObjectName(QStringLiteral("lock.unreadable"));
  sentence->setAlignment(Qt::AlignCenter);
  sentence->setWordWrap(true);
  sentence->setMaximumWidth(kContentWidth + 160);
  column->addWidget(sentence, 0, Qt::AlignHCenter);
  auto* retry = new QPushButton(textFor(cover, texts::security::retry), cover);
  retry->setObjectName(QStringLiteral("lock.retry"));
  retry->setDefault(true);
  setStyleRole(retry, "variant", QStringLiteral("filled"));
  QPointer<AppLockController> alive(&controller);
  // The button is the context object, so the connection ends with the cover; the guard covers the
  // other case, a controller that ended before the cover did.
  QObject::connect(retry, &QPushButton::clicked, retry, [alive, retry] {
    if (!alive) return;
    retry->setEnabled(false);  // a cover that stays (the state still cannot be read) is new
    startDetached(securityLog(), "build in lock screen", alive->build());
  });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // The gate gives the focus to the cover itself; the proxy hands it on to the button, so Enter or
  // Space retries at once.
  cover->setFocusProxy(retry);
  return cover;
}

}  // namespace

// Brings cover, page and other windows in line with the controller's state. It may run any number
// of times: a cover that still fits is kept, so a state change while locked does not lose digits
// already typed.
void AppLockGate::refreshCover() {
  const bool covers = controller_->coversApplication();
  Cover want = Cover::none;
  if (covers) {
    if (controller_->state()) {
      want = Cover::lockScreen;
    } else {
      // No state and no error means the read has not ended; an error text means that it failed,
      // which calls for the cover with "Retry".
      want = controller_->loadError().empty() ? Cover::loading : Cover::unreadable;
    }
  }
  // An unreadable cover is replaced even by its own kind, because its "Retry" was disabled by the
  // click; the new cover brings a button that works again.
  if (cover_ && (want != coverKind_ || want == Cover::unreadable)) {
    // Later: the cover may be the sender of what brought us here.
    cover_->hide();
    cover_->deleteLater();
    cover_ = nullptr;
  }
  coverKind_ = want;
  // The other windows go first, while the page still has the focus that comes back to it.
  if (covers && isVisible()) windows_->cover();
  // Signals only the change from uncovered to covered, not each refresh while the cover stays.
  if (covers != coverCame_) {
    coverCame_ = covers;
    if (covers) Q_EMIT coverCame();
  }
  // The page stays visible under the cover, so it is disabled too; otherwise it could still take
  // keys and shortcuts.
  child_->setEnabled(!covers);
  if (covers != pageHidden_) {
    pageHidden_ = covers;
    announcePage(child_, covers);
  }
  if (!covers) {
    windows_->uncover();
    return;
  }
  // Reached with a cover only when its kind is still the wanted one, since the others were dropped
  // above.
  if (cover_) return;
  if (want == Cover::lockScreen) {
    cover_ = new LockScreen(*controller_, this);
  } else if (want == Cover::unreadable) {
    cover_ = unreadableCover(*controller_, this);
  } else {
    // Still loading: a plain surface.
    auto* plain = new QLabel(this);
    plain->setObjectName(QStringLiteral("lock.cover"));
    plain->setAutoFillBackground(true);
    cover_ = plain;
  }
  // The cover is not in the layout, which holds only the page, so its size is set by hand here and
  // again in resizeEvent.
  cover_->setGeometry(rect());
  cover_->show();
  cover_->raise();
  cover_->setFocus();
}

void AppLockGate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window the gate is shown in is the one whose hiding or minimising counts as away.
  if (QWidget* top = window(); top != watchedWindow_) {
    // The gate may be shown in another top-level window than before; the old one must not go on
    // deciding whether the user is away.
    if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    top->installEventFilter(this);
  }
  // Made covered before it was shown (the window it lives in was not known then).
  if (controller_->coversApplication()) windows_->cover();
}

void AppLockGate::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (cover_) cover_->setGeometry(rect());
}

}  // namespace quenvar
