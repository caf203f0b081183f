/*
 * Finds the preferences that apply to a widget and passes on their changes. The calendar and digit
 * readers go through of(), which walks up the parents and then falls back to `scoped`, the pointer
 * a living Scope sets. set() emits changed(), which runs the callbacks that subscribe() connected.
 */
#include "ui/text/display_prefs.h"

#include "ui/text/app_language.h"

#include <QWidget>

namespace quenvar {
namespace {

DisplayPrefs* prefsOn(const QWidget* widget) {
  // Direct children only: a recursive search would also return preferences installed on a widget
  // further down.
  return widget->findChild<DisplayPrefs*>(QString(), Qt::FindDirectChildrenOnly);
}

// The DisplayPrefs of the innermost Scope; the widgets live on the one GUI thread.
DisplayPrefs* scoped = nullptr;

}  // namespace

// The scope widget is the QObject parent, so it deletes the preferences with itself.
DisplayPrefs::DisplayPrefs(QWidget* scope) : QObject(scope) {
  setObjectName(QStringLiteral("quenvar.displayPrefs"));
}

DisplayPrefs* DisplayPrefs::install(QWidget* scope) {
  if (scope == nullptr) return nullptr;
  if (DisplayPrefs* existing = prefsOn(scope)) return existing;
  return new DisplayPrefs(scope);
}

DisplayPrefs* DisplayPrefs::of(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (DisplayPrefs* prefs = prefsOn(w)) return prefs;
  }
  return scoped;
}

DisplayPrefs::Scope::Scope(DisplayPrefs* prefs) : previous_(scoped) {
  if (prefs != nullptr) scoped = prefs;
}

// Restores what the constructor saved, so nested scopes must end in the reverse order of their
// creation.
DisplayPrefs::Scope::~Scope() { scoped = previous_; }

AppCalendar DisplayPrefs::calendarOf(const QWidget* widget) {
  const DisplayPrefs* prefs = of(widget);
  return prefs ? prefs->calendar() : AppCalendar::shamsi;
}

bool DisplayPrefs::latinDigitsOf(const QWidget* widget) {
  const DisplayPrefs* prefs = of(widget);
  return prefs ? prefs->latinDigits() : false;
}

DisplayOptions DisplayPrefs::optionsOf(const QWidget* widget) {
  return DisplayOptions{languageOf(widget), calendarOf(widget), latinDigitsOf(widget)};
}

void DisplayPrefs::subscribe(QWidget* dependant, std::function<void()> onChange) {
  if (dependant == nullptr || !onChange) return;
  if (DisplayPrefs* prefs = of(dependant)) {
    // With `dependant` as context the connection ends when that widget is destroyed. It stays with
    // the object found now, even if the widget later moves under another window.
    connect(prefs, &DisplayPrefs::changed, dependant, std::move(onChange));
  }
}

void DisplayPrefs::subscribeOnce(QWidget* dependant, bool& subscribed,
                                 std::function<void()> onChange) {
  // Finding nothing leaves `subscribed` false, so a later call tries again.
  if (subscribed || of(dependant) == nullptr) return;
  subscribed = true;
  // The widget may have been made before it had a window with preferences: show it under them.
  onChange();
  // Moved only after the call above, because a moved-from function may be empty.
  subscribe(dependant, std::move(onChange));
}

void DisplayPrefs::set(AppCalendar calendar, bool latinDigits) {
  if (calendar == calendar_ && latinDigits == latinDigits_) return;
  calendar_ = calendar;
  latinDigits_ = latinDigits;
  Q_EMIT changed();
}

QString displayDigits(const QWidget* context, const QString& text) {
  return QString::fromStdString(
      displayDigits(DisplayPrefs::optionsOf(context), text.toStdString()));
}

QString formatDate(const QWidget* context, std::chrono::year_month_day date) {
  return QString::fromStdString(formatDate(DisplayPrefs::optionsOf(context), date));
}

QString formatDateTime(const QWidget* context, std::chrono::system_clock::time_point time,
                       const Clock& clock) {
  return QString::fromStdString(formatDateTime(DisplayPrefs::optionsOf(context), time, clock));
}

}  // namespace quenvar
