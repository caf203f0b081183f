/*
 * Derives new settings values from old ones: a changing method copies the whole value, alters the
 * copy and returns it, so whoever holds the old value sees no difference. copyWith can change
 * several fields in one step, while the with... methods change one each. The hidden ids are a
 * vector used as a set, so the methods that fill it drop repeats or test for membership first.
 */
#include "services/app_settings.h"

#include <algorithm>
#include <utility>

namespace quenvar {

namespace {

std::vector<std::string> withoutRepeats(std::vector<std::string> ids) {
  std::vector<std::string> result;
  result.reserve(ids.size());
  for (auto& id : ids) {
    // The search covers only the ids already kept, so "b", "a", "b" becomes "b", "a". A sorted set
    // would be quicker on long lists but would lose the order.
    if (std::find(result.begin(), result.end(), id) == result.end())
      result.push_back(std::move(id));
  }
  return result;
}

}  // namespace

// Ids are compared exactly, so "B-1" does not match "b-1".
bool AppSettings::isHidden(std::string_view businessId) const {
  return std::find(hiddenBusinessIds_.begin(), hiddenBusinessIds_.end(), businessId) !=
         hiddenBusinessIds_.end();
}

AppSettings AppSettings::copyWith(const Change& change) const {
  AppSettings next = *this;
  if (change.language) next.language_ = *change.language;
  if (change.reportLanguage) next.reportLanguage_ = *change.reportLanguage;
  if (change.themeMode) next.themeMode_ = *change.themeMode;
  // The test asks whether a function was given, not what it returns. The function is called before
  // copyWith returns, so it may refer to the caller's local variables.
  if (change.selectedBusinessId) next.selectedBusinessId_ = change.selectedBusinessId();
  if (change.deviceOwnerName) next.deviceOwnerName_ = change.deviceOwnerName();
  if (change.serverUrl) next.serverUrl_ = change.serverUrl();
  if (change.calendar) next.calendar_ = *change.calendar;
  if (change.latinDigits) next.latinDigits_ = *change.latinDigits;
  if (change.textSize) next.textSize_ = *change.textSize;
  // An empty list counts as a change and clears the set.
  if (change.hiddenBusinessIds) next.hiddenBusinessIds_ = withoutRepeats(*change.hiddenBusinessIds);
  return next;
}

AppSettings AppSettings::withLanguage(AppLanguage value) const {
  AppSettings next = *this;
  next.language_ = value;
  return next;
}

AppSettings AppSettings::withReportLanguage(AppLanguage value) const {
  AppSettings next = *this;
  next.reportLanguage_ = value;
  return next;
}

AppSettings AppSettings::withThemeMode(ThemeMode value) const {
  AppSettings next = *this;
  next.themeMode_ = value;
  return next;
}

AppSettings AppSettings::withSelectedBusinessId(NullableText value) const {
  AppSettings next = *this;
  next.selectedBusinessId_ = std::move(value);
  return next;
}

AppSettings AppSettings::withDeviceOwnerName(NullableText value) const {
  AppSettings next = *this;
  next.deviceOwnerName_ = std::move(value);
  return next;
}

AppSettings AppSettings::withServerUrl(NullableText value) const {
  AppSettings next = *this;
  next.serverUrl_ = std::move(value);
  return next;
}

AppSettings AppSettings::withCalendar(AppCalendar value) const {
  AppSettings next = *this;
  next.calendar_ = value;
  return next;
}

AppSettings AppSettings::withLatinDigits(bool value) const {
  AppSettings next = *this;
  next.latinDigits_ = value;
  return next;
}

AppSettings AppSettings::withTextSize(TextSize value) const {
  AppSettings next = *this;
  next.textSize_ = value;
  return next;
}

AppSettings AppSettings::withHiddenBusinessIds(std::vector<std::string> ids) const {
  AppSettings next = *this;
  next.hiddenBusinessIds_ = withoutRepeats(std::move(ids));
  return next;
}

AppSettings AppSettings::withBusinessHidden(std::string businessId) const {
  // Without this test, hiding an id twice would store it twice, and the result would no longer
  // compare equal to a value that holds it once.
  if (isHidden(businessId)) return *this;
  AppSettings next = *this;
  next.hiddenBusinessIds_.push_back(std::move(businessId));
  return next;
}

AppSettings AppSettings::withBusinessShown(std::string_view businessId) const {
  AppSettings next = *this;
  // An id that is not in the set is no error: the result then equals the old value.
  std::erase(next.hiddenBusinessIds_, businessId);
  return next;
}

}  // namespace quenvar
