// DisplayPrefs: how the display calendar and the choice of Latin digits reach widgets.
//
// The application installs one DisplayPrefs on its window (`DisplayPrefs::install`) and sets it
// from the settings. A widget finds the nearest one up its parent chain (`DisplayPrefs::of`),
// else the one of the innermost DisplayPrefs::Scope (the router makes pages inside one); without
// either, the calendar is solar Hijri and digits follow the language. Widgets that show
// dates or digits subscribe (`DisplayPrefs::subscribe`) and are told when the calendar or the
// digit choice changes; setting the same values again tells nobody.
//
// The free functions below are the widget forms of the display functions of core/date_display.h:
// they take the language from the widget (app_language.h) and the preferences from DisplayPrefs.
#pragma once

#include "core/date_display.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

namespace quenvar {

class Clock;

class QUENVAR_APP_EXPORT DisplayPrefs final : public QObject {
  Q_OBJECT
 public:
  // The DisplayPrefs of `scope` (a window), made when it has none.
  static DisplayPrefs* install(QWidget* scope);
  // The nearest DisplayPrefs on `widget` or its ancestors; null when there is none.
  static DisplayPrefs* of(const QWidget* widget);

  static AppCalendar calendarOf(const QWidget* widget);  // shamsi without DisplayPrefs
  static bool latinDigitsOf(const QWidget* widget);      // false without DisplayPrefs
  // The language of the widget with the nearest preferences.
  static DisplayOptions optionsOf(const QWidget* widget);

  // Calls `onChange` (in the context of `dependant`) whenever the nearest DisplayPrefs of
  // `dependant` changes; no call when there is none.
  static void subscribe(QWidget* dependant, std::function<void()> onChange);
  // subscribe, once `dependant` has a window that holds preferences (a widget calls it when shown);
  // `subscribed` remembers that it did.
  static void subscribeOnce(QWidget* dependant, bool& subscribed, std::function<void()> onChange);

  // While a Scope lives, a widget with no DisplayPrefs on itself or its ancestors (a page being
  // made before the router puts it into the window) reads `prefs`. Scopes nest; a null `prefs`
  // adds nothing. The widget subscribes to the DisplayPrefs it finds, so it follows later changes.
  class QUENVAR_APP_EXPORT Scope {
   public:
    explicit Scope(DisplayPrefs* prefs);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DisplayPrefs* previous_;
  };

  AppCalendar calendar() const { return calendar_; }
  bool latinDigits() const { return latinDigits_; }
  // Emits changed() only when a value differs.
  void set(AppCalendar calendar, bool latinDigits);

 Q_SIGNALS:
  void changed();

 private:
  explicit DisplayPrefs(QWidget* scope);

  AppCalendar calendar_ = AppCalendar::shamsi;
  bool latinDigits_ = false;
};

QUENVAR_APP_EXPORT QString displayDigits(const QWidget* context, const QString& text);
QUENVAR_APP_EXPORT QString formatDate(const QWidget* context, std::chrono::year_month_day date);
QUENVAR_APP_EXPORT QString formatDateTime(const QWidget* context,
                                          std::chrono::system_clock::time_point time,
                                          const Clock& clock);

}  // namespace quenvar
