/*
 * Finds, drives and reads real widgets for screen tests. Searches start at allWidgets, are
 * narrowed by key, prefix or text, and pass through single where exactly one match is required; a
 * miss is recorded as a test failure and gives null, and the test runs on. The actions send Qt
 * events or signals to the widget and then pump the event loop, so that a reading or a picture
 * taken next sees the result. Waiting is either virtual, kept as properties on the timers, or
 * real, with a deadline. ScreenWindow changes the application's theme while it lives, so windows
 * whose lives overlap must go in reverse order.
 */
#include "support/screens/screen_harness.h"

#include "support/test_paths.h"
#include "ui/text/app_language.h"
#include "ui/text/display_prefs.h"
#include "ui/theme/app_fonts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace quenvar::testing {
namespace {

// With a scope, visibility is measured only up to that scope, so the children of a dialog that has
// not been shown yet can still be found. Without one, the widget must really be visible, with its
// ancestors.
bool findable(QWidget* widget, QWidget* scope) {
  if (widget->isHidden()) return false;
  if (scope != nullptr) return widget == scope || widget->isVisibleTo(scope);
  return widget->isVisible();
}

QString describe(const QString& key, QObject* scope) {
  return QStringLiteral("\"") + key + QStringLiteral("\"") +
         (scope ? QStringLiteral(" in ") + scope->objectName() : QString());
}

// The failure is not fatal: the test goes on with null, so whoever uses the result must bear a
// null widget.
QWidget* single(const QList<QWidget*>& found, const QString& what) {
  if (found.size() == 1) return found.front();
  ADD_FAILURE() << (found.isEmpty() ? "no widget " : "more than one widget ") << what.toStdString()
                << " (" << found.size() << " found)";
  return nullptr;
}

}  // namespace

QList<QWidget*> allWidgets(QObject* scope) {
  QList<QWidget*> out;
  if (scope == nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!findable(top, nullptr)) continue;
      out.push_back(top);
      // findChildren also goes into dialogs whose parent is this window; they are in
      // topLevelWidgets too, and without the check below they would be listed twice and a search
      // for one match would fail.
      for (QWidget* child : top->findChildren<QWidget*>()) {
        // Child windows (dialogs) are top-level widgets of their own and are visited there.
        if (child->window() != top) continue;
        if (findable(child, nullptr)) out.push_back(child);
      }
    }
    return out;
  }
  auto* scopeWidget = qobject_cast<QWidget*>(scope);
  if (scopeWidget != nullptr && !scopeWidget->isHidden()) out.push_back(scopeWidget);
  for (QWidget* child : scope->findChildren<QWidget*>()) {
    // A scope that is no widget has no visibility to measure against, so there only the child's
    // own hidden flag counts.
    if (scopeWidget == nullptr ? !child->isHidden() : findable(child, scopeWidget)) {
      out.push_back(child);
    }
  }
  return out;
}

QList<QWidget*> findAllByKey(const QString& key, QObject* scope) {
  QList<QWidget*> out;
  for (QWidget* w : allWidgets(scope)) {
    if (w->objectName() == key) out.push_back(w);
  }
  return out;
}

QList<QWidget*> findAllByKeyPrefix(const QString& prefix, QObject* scope) {
  QList<QWidget*> out;
  for (QWidget* w : allWidgets(scope)) {
    // Unnamed widgets are left out first, because an empty prefix would otherwise match them.
    if (!w->objectName().isEmpty() && w->objectName().startsWith(prefix)) out.push_back(w);
  }
  return out;
}

QWidget* findByKey(const QString& key, QObject* scope) {
  return single(findAllByKey(key, scope), QStringLiteral("with key ") + describe(key, scope));
}

QWidget* findByText(const QString& text, QObject* scope) {
  QList<QWidget*> found;
  for (QWidget* w : allWidgets(scope)) {
    // Only labels and buttons are compared, so a field that happens to hold the same text does not
    // make the match ambiguous.
    if ((qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) && textOf(w) == text) {
      found.push_back(w);
    }
  }
  return single(found, QStringLiteral("showing ") + describe(text, scope));
}

// Goes round findByKey on purpose: no match is a plain false here, with no failure recorded, and
// several matches are simply true.
bool exists(const QString& key, QObject* scope) { return !findAllByKey(key, scope).isEmpty(); }

void tap(QWidget* widget) {
  if (widget == nullptr) {
    ADD_FAILURE() << "tap on a missing widget";
    return;
  }
  if (!widget->isVisible()) {
    ADD_FAILURE() << "tap on a widget that is not shown: " << widget->objectName().toStdString();
    return;
  }
  // The click is sent straight to the widget, so the checks above are what keeps a test from
  // pressing something the user could not see.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  pump();
}

void tap(const QString& key, QObject* scope) { tap(findByKey(key, scope)); }

void tapTwice(const QString& key, QObject* scope) {
  QWidget* widget = findByKey(key, scope);
  if (widget == nullptr || !widget->isVisible()) {
    tap(widget);  // says why
    return;
  }
  // Two calls of tap would not do: it pumps after its click, and the first click's work could be
  // over before the second.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  pump();
}

// The old text is selected first, so the first character typed replaces it. An empty `text` sends
// no key at all and leaves the old text selected.
void typeText(QWidget* widget, const QString& text) {
  if (widget == nullptr) {
    ADD_FAILURE() << "typing into a missing widget";
    return;
  }
  QWidget* target = widget;
  // An editable combo box takes its text in an inner line edit, so the keys go there; one that is
  // not editable has no line edit and gets the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
    target = combo->lineEdit();
  }
  target->setFocus(Qt::OtherFocusReason);
  if (auto* line = qobject_cast<QLineEdit*>(target)) {
    line->selectAll();
  } else if (auto* edit = qobject_cast<QTextEdit*>(target)) {
    edit->selectAll();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
    plain->selectAll();
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(target)) {
    spin->selectAll();
  }
  // One key event per code point, with the character as the event's text: this types any
  // script, which QTest::keyClicks (Latin-1 only) does not.
  const QList<uint> codePoints = text.toUcs4();
  for (uint codePoint : codePoints) {
    const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
    int key = 0;
    if (codePoint < 128) {
      // Qt's key codes for ASCII letters are those of the capitals: "a" (97) is sent as key 65,
      // while the event's text stays "a". Other scripts go with key 0 and are carried by the text
      // alone.
      key = QChar(static_cast<char16_t>(codePoint)).toUpper().unicode();
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
  pump();
}

void typeText(const QString& key, const QString& text, QObject* scope) {
  typeText(findByKey(key, scope), text);
}

void pickInCombo(QComboBox* combo, int index) {
  if (combo == nullptr || index < 0 || index >= combo->count()) {
    ADD_FAILURE() << "no such item in the combo box";
    return;
  }
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit the signals that stand for a user's choice, so they are emitted
  // by hand. They come even when the index was already the current one, as when a user picks the
  // same item again.
  Q_EMIT combo->activated(index);
  Q_EMIT combo->textActivated(combo->itemText(index));
  pump();
}

void pickInCombo(QComboBox* combo, const QString& itemText) {
  if (combo == nullptr) {
    ADD_FAILURE() << "picking in a missing combo box";
    return;
  }
  // A list filled from an answer may still be on its way.
  const QPointer<QComboBox> shown(combo);
  // The wait pumps events, which may delete the combo box. The condition then holds at once, so
  // the wait ends early instead of running to its deadline, and the null check below reports it.
  waitUntil([&] { return shown.isNull() || shown->findText(itemText) >= 0; });
  if (shown.isNull()) {
    ADD_FAILURE() << "the combo box closed while its items were awaited";
    return;
  }
  const int index = combo->findText(itemText);
  if (index < 0) {
    ADD_FAILURE() << "the combo box " << combo->objectName().toStdString() << " has no item \""
                  << itemText.toStdString() << "\"";
    return;
  }
  pickInCombo(combo, index);
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (widget == nullptr) {
    ADD_FAILURE() << "key press on a missing widget";
    return;
  }
  QTest::keyClick(widget, key, modifiers);
  pump();
}

void wheel(QWidget* widget, int notches) {
  if (widget == nullptr) {
    ADD_FAILURE() << "wheel over a missing widget";
    return;
  }
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  // Qt counts 120 units of angle for one notch of a common wheel: -1 notch gives -120, which
  // scrolls down. The pixel delta is left empty.
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // As the window system delivers it: an ignored wheel goes on to the parents. Only a
  // spontaneous wheel does, and sendEvent would clear the mark: the application is notified
  // directly, as it is for the window system's events.
  QSpontaneKeyEvent::setSpontaneous(&event);
  QApplication::instance()->notify(widget, &event);
  pump();
}

// Gives the text as the widget stores it, so a label's markup is not stripped. An unlisted kind of
// widget gives an empty string, which textsIn leaves out.
QString textOf(const QWidget* widget) {
  if (widget == nullptr) return {};
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
  if (auto* edit = qobject_cast<const QTextEdit*>(widget)) return edit->toPlainText();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return spin->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return {};
}

QString textOf(const QString& key, QObject* scope) { return textOf(findByKey(key, scope)); }

qreal decimalMarkOffset(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                        qreal* width) {
  // The last point wins: "12.50" gives mark 2. Without a mark the loop below keeps the place after
  // the last digit: "1,234 AFN" gives 5, so whole amounts line up with the places before the point
  // in others.
  qsizetype mark = text.lastIndexOf(QLatin1Char('.'));
  if (mark < 0) mark = text.lastIndexOf(QChar(0x066B));
  if (mark < 0) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i].isDigit()) mark = i + 1;
    }
  }
  if (mark < 0) return -1;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // A width far beyond that of an amount keeps the text on a single line. A right-to-left text may
  // then stand at the far right of it, which is why positions are measured from `start` and not
  // from 0.
  line.setLineWidth(1 << 20);
  layout.endLayout();
  // Offsets from the line's visual left end, whatever the paragraph's direction.
  qreal start = 1 << 20;
  qreal end = 0;
  // In right-to-left or mixed text the first character need not be the leftmost, so every cursor
  // position is tried, the one after the last character included.
  for (int i = 0; i <= text.size(); ++i) {
    const qreal x = line.cursorToX(i);
    start = std::min(start, x);
    end = std::max(end, x);
  }
  if (width != nullptr) *width = end - start;
  return line.cursorToX(static_cast<int>(mark)) - start;
}

int decimalMarkX(const QLabel* label, const QWidget* in) {
  if (label == nullptr) {
    ADD_FAILURE() << "the decimal mark of a missing label";
    return -1;
  }
  qreal width = 0;
  const qreal at =
      decimalMarkOffset(label->text(), label->font(), label->layoutDirection(), &width);
  if (at < 0) return -1;
  const QRect box = label->contentsRect();
  // Turns the label's alignment into the side it is drawn on: a leading alignment becomes right in
  // a right-to-left label.
  const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
  qreal drawnLeft = box.left();
  // QRect::right() is the last column inside, hence the 1. In a box from 0 of width 100, a text 40
  // wide starts at 99 + 1 - 40 = 60; centred, it starts at 30.
  if (align & Qt::AlignRight) drawnLeft = box.right() + 1 - width;
  if (align & Qt::AlignHCenter) drawnLeft = box.left() + (box.width() - width) / 2;
  const int x = qRound(drawnLeft + at);
  return in == nullptr ? x : in->mapFromGlobal(label->mapToGlobal(QPoint(x, 0))).x();
}

QStringList textsIn(QObject* scope) {
  QStringList out;
  for (QWidget* w : allWidgets(scope)) {
    // The line edit inside a combo box or spin box is read through its owner.
    if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                        qobject_cast<QAbstractSpinBox*>(w->parentWidget()))) {
      continue;
    }
    const QString text = textOf(w);
    if (!text.isEmpty()) out.push_back(text);
  }
  return out;
}

bool showsText(const QString& text) { return textsIn(nullptr).contains(text); }

// Three rounds let an event posted by one round be handled in the next; a longer chain may still
// be waiting afterwards. A widget given to deleteLater is gone after this, so a plain pointer to
// it must not be used past a pump.
void pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents does not deliver deferred deletions by itself when no outer event loop is
    // running, so they are asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the last turn posted is delivered too: a text set by an answer that came in that turn
  // has its layout request still waiting, and a check of sizes made now would find the old size.
  QCoreApplication::sendPostedEvents();
}

int advanceTimers(std::chrono::milliseconds by, QObject* scope) {
  QList<QTimer*> timers;
  if (scope == nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) timers += top->findChildren<QTimer*>();
    timers += qApp->findChildren<QTimer*>();
  } else {
    if (auto* self = qobject_cast<QTimer*>(scope)) timers.push_back(self);
    timers += scope->findChildren<QTimer*>();
  }
  // A dialog's timers are found under the dialog and again under its parent window. Without
  // dropping the repeats, one call would move such a timer's clock twice.
  std::sort(timers.begin(), timers.end());
  timers.erase(std::unique(timers.begin(), timers.end()), timers.end());

  // Time here is virtual: a timer counts as started when it is first seen, and each call moves
  // its clock by `by`. A timer restarted since the last call (its real remaining time grew)
  // starts over.
  constexpr const char* kElapsed = "quenvar.test.virtualElapsed";
  constexpr const char* kLastRemaining = "quenvar.test.lastRemaining";
  QList<QPointer<QTimer>> due;
  for (QTimer* timer : timers) {
    if (!timer->isActive()) continue;
    // The real remaining time only serves to notice a restart. If 4800 ms were left at the last
    // call, 4790 now means the same run goes on, and 4999 means it was started again, so its
    // virtual time begins at 0.
    const int remaining = timer->remainingTime();
    long long elapsed = 0;
    const QVariant last = timer->property(kLastRemaining);
    if (last.isValid() && remaining <= last.toInt())
      elapsed = timer->property(kElapsed).toLongLong();
    // With an interval of 3000 ms and steps of 1000, the first two calls store 1000 and 2000, and
    // the third finds 3000 - 2000 <= 1000 and fires. A longer step still fires once, and the
    // excess is not carried over.
    if (timer->interval() - elapsed <= by.count()) {
      due.push_back(timer);
      timer->setProperty(kElapsed, QVariant());
      timer->setProperty(kLastRemaining, QVariant());
    } else {
      timer->setProperty(kElapsed, elapsed + by.count());
      timer->setProperty(kLastRemaining, remaining);
    }
  }
  int fired = 0;
  // Firing waits until every clock has moved, so a timer started by a handler does not get this
  // step too. A handler may also delete or stop a timer later in the list, hence the guarded
  // pointers and the second look at isActive.
  for (const QPointer<QTimer>& timer : due) {
    if (!timer || !timer->isActive()) continue;
    // Stopped before its signal, not after, so that a handler which starts the timer again leaves
    // it running.
    if (timer->isSingleShot()) timer->stop();
    QMetaObject::invokeMethod(timer.data(), "timeout", Qt::DirectConnection);
    ++fired;
  }
  pump();
  return fired;
}

// The condition is tried at least once, even with a deadline of zero, and always after a pump. It
// may run many times, so it should only look and not act.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  QDeadlineTimer timer(deadline);
  // Between two looks the test sleeps until an event comes (a worker's answer is one), woken at
  // least this often: a wait that spun would take the cores the workers it waits for need.
  QTimer wake;
  wake.start(10);
  while (true) {
    pump();
    // A condition that reads a widget not shown yet records a failure ("no widget with key");
    // while waiting that only means "not yet", so only the last try's failures are reported.
    ::testing::TestPartResultArray failures;
    bool holds = false;
    {
      // The inner block matters: the reporter must be gone before the kept failures are raised
      // again below, or they would be caught a second time and not reach the test. Failures raised
      // on other threads are not held back.
      const ::testing::ScopedFakeTestPartResultReporter intercept(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      holds = condition();
    }
    const bool last = holds || timer.hasExpired();
    if (last) {
      for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& failure = failures.GetTestPartResult(i);
        ADD_FAILURE_AT(failure.file_name() ? failure.file_name() : "unknown file",
                       failure.line_number())
            << failure.message();
      }
      return holds;
    }
    // Sleeps until some event arrives; `wake` makes sure that one does, so the deadline is looked
    // at even when nothing else happens.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// Columns are given in the picture's coordinates, not the area's. Without ink both ends stay -1.
Ink inkOf(const QImage& image, QRect area, std::optional<QPoint> backgroundAt) {
  if (area.isNull()) area = image.rect();
  const QColor background = image.pixelColor(backgroundAt.value_or(area.topLeft()));
  Ink ink;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // The differences of the three channels are added and must exceed 90: 30 in each is still
      // background, 31 in each (93) is ink. Faint edges of smoothed text are passed over this way.
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          90) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        // One such pixel settles the column. `left` is set once, while `right` moves on to the
        // last column with ink.
        break;
      }
    }
  }
  return ink;
}

int pixelsDiffering(const QImage& a, const QImage& b) {
  // One more than the first picture's pixels is a count that pictures of equal size cannot reach:
  // 2 by 2 against 3 by 2 gives 5.
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  // Both are brought to one format, so the same colour stored in two ways does not count as a
  // difference.
  const QImage left = a.convertToFormat(QImage::Format_ARGB32);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32);
  int count = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) count += left.pixel(x, y) != right.pixel(x, y);
  }
  return count;
}

// Draws the whole window and cuts the widget's place out of it, so whatever lies behind or over
// the widget is in the picture. `window` must be an ancestor of `widget`, as mapTo requires.
QImage shownAt(QWidget* window, QWidget* widget) {
  return renderToImage(window).copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

QImage renderToImage(QWidget* widget, QSize size) {
  if (widget == nullptr) return {};
  // The default QSize is invalid and keeps the present size. A given size stays on the widget
  // after the picture is taken.
  if (size.isValid()) widget->resize(size);
  const bool wasHidden = widget->isHidden();
  if (wasHidden) {
    // Showing gets the widget polished and laid out before it is drawn; the attribute keeps it off
    // the screen meanwhile.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
  }
  pump();
  QImage image = widget->grab().toImage();
  if (wasHidden) widget->hide();
  return image;
}

bool savePng(QWidget* widget, const QString& path, QSize size) {
  const QImage image = renderToImage(widget, size);
  return !image.isNull() && image.save(path, "PNG");
}

ScreenWindow::ScreenWindow(AppLanguage language, Brightness brightness, QSize size)
    : language_(language),
      brightness_(brightness),
      themeBefore_(appliedTheme()),
      window_(std::make_unique<QWidget>()) {
  loadBundledFonts(sourceDir() + QStringLiteral("/assets"));
  window_->setObjectName(QStringLiteral("test.window"));
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  setLanguage(language);
  DisplayPrefs::install(window_.get());
  window_->resize(size);
  window_->show();
  pump();
}

ScreenWindow::~ScreenWindow() {
  // The window goes first, so its content is not styled once more with the earlier theme just
  // before it is deleted.
  window_.reset();
  if (themeBefore_) applyTheme(*themeBefore_);
  pump();
}

void ScreenWindow::setLanguage(AppLanguage language) {
  language_ = language;
  setWidgetLanguage(window_.get(), language);
  // The theme depends on the language as well, so it is built anew, with the brightness and text
  // scale kept from the last setTheme.
  applyTheme(buildTheme(language, brightness_, textScale_));
  pump();
}

void ScreenWindow::setTheme(Brightness brightness, double textScale) {
  // Both values are remembered, or the next setLanguage would bring back the old ones.
  brightness_ = brightness;
  textScale_ = textScale;
  applyTheme(buildTheme(language_, brightness, textScale));
  pump();
}

void ScreenWindow::setDisplay(AppCalendar calendar, bool latinDigits) {
  DisplayPrefs::install(window_.get())->set(calendar, latinDigits);
  pump();
}

// Replaces what the window held: earlier content is deleted at once, so pointers to it are dead
// afterwards, and `content` must not be the widget already placed here.
void ScreenWindow::placeContent(QWidget* content) {
  QLayout* layout = window_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted.
    delete item->widget();
    delete item;
  }
  content->setParent(window_.get());
  layout->addWidget(content);
  // A child added to a window that is already visible stays hidden until it is shown itself.
  content->show();
  pump();
}

}  // namespace quenvar::testing
