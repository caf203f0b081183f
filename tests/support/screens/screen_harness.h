// Test harness for screens: real widgets on the offscreen platform, driven like a user would.
//
// Finding widgets. Every input, chip and button carries its dotted key as its objectName.
//   find<QPushButton>("confirmAction.confirm")      exact key, anywhere (all top-level windows)
//   find<QLabel>("shamsiPicker.month", dialog)      exact key inside a scope (the scope included)
//   findAll<DayCell>("shamsiPicker.day.", dialog)   every widget whose key begins with a prefix
//   findAllOfType<QPushButton>(scope)               by type; findByText(text, scope) by its text
// A null scope searches every top-level widget (windows and dialogs) and finds only widgets that
// are shown; with a scope, widgets that would be shown with it. `find` fails the test
// (ADD_FAILURE) and gives null when none or more than one matches.
//
// Acting.
//   tap(widget) / tap("key", scope)        a left click in the widget's centre (ignored, like a
//                                          real click, when the widget is disabled)
//   typeText(widget, "text")               focuses and types, replacing what was there
//   pickInCombo(combo, "item text")        chooses the item with that text (or an index)
//   pressKey(widget, Qt::Key_Escape)
//   wheel(widget, -1)                      a turn of the mouse wheel by one notch towards the
//                                          user (scrolls down) over the widget's centre, as the
//                                          window system delivers it: when the widget ignores it,
//                                          it goes on to its parents
// Each action lets pending events run afterwards (pump).
//
// Reading. textOf(widget) gives what a widget shows (label, button, line edit, text edit, combo
// box, spin box); textsIn(scope) every text shown inside a scope, in widget order.
//
// Time. Nothing here sleeps.
//   pump()                          runs the posted and pending events, deferred deletions included
//   advanceTimers(4s, scope)        moves a virtual clock by 4 s for every active QTimer under
//                                   the scope (null: every window and the application object) and
//                                   fires, once, each one whose interval has passed on it; a timer
//                                   counts as started when first seen (or when it was restarted).
//                                   Single-shot timers stop as if they had fired. Timers started
//                                   with the static QTimer::singleShot are not seen: screens give
//                                   the timers that tests must advance a QTimer object.
//   waitUntil(condition, 10s)       pumps until the condition holds or a real deadline passes
//                                   (for work on other threads); false on the deadline. The
//                                   deadline is generous: a loaded machine under the sanitizers
//                                   is slow, and a condition that holds returns at once. A
//                                   failure the condition records (a widget not shown yet) counts
//                                   only on the last try.
//
// Pictures. renderToImage(widget) / savePng(widget, path) draw a widget (shown or not) as it is,
// or at a given size.
//
// Windows. ScreenWindow is a top-level test window with a language and display preferences of
// its own; it applies its theme to the application (the theme is application-wide) and puts the
// earlier one back when it goes. It is shown on construction and deletes what it holds.
#pragma once

#include "services/app_enums.h"
#include "ui/theme/quenvar_theme.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenvar::testing {

// ---- finding -----------------------------------------------------------------------------------

// Every findable widget inside `scope` (the scope included), or in every top-level widget.
QList<QWidget*> allWidgets(QObject* scope = nullptr);

QList<QWidget*> findAllByKey(const QString& key, QObject* scope = nullptr);
QList<QWidget*> findAllByKeyPrefix(const QString& prefix, QObject* scope = nullptr);
QWidget* findByKey(const QString& key, QObject* scope = nullptr);
// The one widget showing exactly `text` (labels, buttons); null and a failure otherwise.
QWidget* findByText(const QString& text, QObject* scope = nullptr);
// True when a findable widget has that key.
bool exists(const QString& key, QObject* scope = nullptr);

template <typename T = QWidget>
T* find(const QString& key, QObject* scope = nullptr) {
  return qobject_cast<T*>(findByKey(key, scope));
}

template <typename T>
QList<T*> findAll(const QString& keyPrefix, QObject* scope = nullptr) {
  QList<T*> out;
  for (QWidget* w : findAllByKeyPrefix(keyPrefix, scope)) {
    if (auto* typed = qobject_cast<T*>(w)) out.push_back(typed);
  }
  return out;
}

template <typename T>
QList<T*> findAllOfType(QObject* scope = nullptr) {
  QList<T*> out;
  for (QWidget* w : allWidgets(scope)) {
    if (auto* typed = qobject_cast<T*>(w)) out.push_back(typed);
  }
  return out;
}

template <typename T>
T* findOfType(QObject* scope = nullptr) {
  const QList<T*> all = findAllOfType<T>(scope);
  return all.isEmpty() ? nullptr : all.front();
}

// ---- acting ------------------------------------------------------------------------------------

void tap(QWidget* widget);
void tap(const QString& key, QObject* scope = nullptr);
// Two presses with no turn of the event loop between them: the second comes while whatever the
// first started is still on its way, however fast the build.
void tapTwice(const QString& key, QObject* scope = nullptr);
void typeText(QWidget* widget, const QString& text);
void typeText(const QString& key, const QString& text, QObject* scope = nullptr);
void pickInCombo(QComboBox* combo, const QString& itemText);
void pickInCombo(QComboBox* combo, int index);
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void wheel(QWidget* widget, int notches);

// ---- reading -----------------------------------------------------------------------------------

QString textOf(const QWidget* widget);
// Where a label draws the decimal mark of the amount it shows ("." or U+066B; without one, the
// place after its last digit), as an x in the coordinates of `in` (the label's own when null);
// -1 when its text has no digit. Laid out as the label lays it out (its font, contents rectangle
// and alignment as the label's direction makes it), for tests of columns of amounts.
int decimalMarkX(const QLabel* label, const QWidget* in = nullptr);
// How far right of its visual start `text`, on one line in `font` and `direction`, has its
// decimal mark (or the end of its last digit); -1 without a digit. `width`: the line's width.
qreal decimalMarkOffset(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                        qreal* width = nullptr);
QString textOf(const QString& key, QObject* scope = nullptr);
QStringList textsIn(QObject* scope);
// Whether any widget of the application shows exactly `text`.
bool showsText(const QString& text);

// ---- time --------------------------------------------------------------------------------------

void pump();
// Gives the number of timers fired.
int advanceTimers(std::chrono::milliseconds by, QObject* scope = nullptr);
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(60000));

// ---- pictures ----------------------------------------------------------------------------------

QImage renderToImage(QWidget* widget, QSize size = {});
// The first and last columns of `area` (the whole picture when empty) holding a pixel unlike its
// background, the pixel at `backgroundAt` (the area's top left corner when not given).
struct Ink {
  int left = -1;
  int right = -1;
  bool any() const { return left >= 0; }
};
Ink inkOf(const QImage& image, QRect area = {}, std::optional<QPoint> backgroundAt = {});
// Pixels that differ between two pictures (every pixel and one more when their sizes differ).
int pixelsDiffering(const QImage& a, const QImage& b);
// What `window` shows where `widget` is (the page around a widget's round corners included).
QImage shownAt(QWidget* window, QWidget* widget);
bool savePng(QWidget* widget, const QString& path, QSize size = {});

// ---- windows -----------------------------------------------------------------------------------

class ScreenWindow {
 public:
  explicit ScreenWindow(AppLanguage language = AppLanguage::english,
                        Brightness brightness = Brightness::light, QSize size = {800, 600});
  ~ScreenWindow();
  ScreenWindow(const ScreenWindow&) = delete;
  ScreenWindow& operator=(const ScreenWindow&) = delete;

  QWidget* window() const { return window_.get(); }
  // Puts `content` into the window, filling it; the window owns it.
  template <typename T>
  T* setContent(T* content) {
    placeContent(content);
    return content;
  }
  void setLanguage(AppLanguage language);
  void setTheme(Brightness brightness, double textScale = 1.0);
  void setDisplay(AppCalendar calendar, bool latinDigits);

 private:
  void placeContent(QWidget* content);

  AppLanguage language_;
  Brightness brightness_;
  double textScale_ = 1.0;
  std::optional<QuenvarTheme> themeBefore_;
  std::unique_ptr<QWidget> window_;
};

}  // namespace quenvar::testing
