// AppSettings: the device's preferences as one immutable value.
//
// Every change makes a new value; nothing changes a value in place:
//
//   AppSettings next = settings.copyWith({.themeMode = ThemeMode::dark});
//   AppSettings cleared = settings.copyWith({.serverUrl = [] { return NullableText(); }});
//   AppSettings english = settings.withLanguage(AppLanguage::english);
//
// In copyWith an absent entry keeps the old value. The three fields that can be none
// (selectedBusinessId, deviceOwnerName, serverUrl) take a function that gives the new value: an
// absent function keeps the old value, a function that gives none clears the field.
//
// serverUrl: none means the product's built-in server, the empty text means that this device has
// no server, any other text is the address as the user gave it (serverUrlProvider checks it).
// hiddenBusinessIds is a set kept in the order the ids were added.
#pragma once

#include "services/app_enums.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

using NullableText = std::optional<std::string>;

class AppSettings {
 public:
  struct Change {
    std::optional<AppLanguage> language{};
    std::optional<AppLanguage> reportLanguage{};
    std::optional<ThemeMode> themeMode{};
    std::function<NullableText()> selectedBusinessId{};
    std::function<NullableText()> deviceOwnerName{};
    std::function<NullableText()> serverUrl{};
    std::optional<AppCalendar> calendar{};
    std::optional<bool> latinDigits{};
    std::optional<TextSize> textSize{};
    std::optional<std::vector<std::string>> hiddenBusinessIds{};
  };

  // The defaults: dari, dari, light, no selection, no owner name, no server address (the built-in
  // server), shamsi, Persian digits, normal text size, nothing hidden.
  AppSettings() = default;

  AppLanguage language() const { return language_; }
  AppLanguage reportLanguage() const { return reportLanguage_; }
  ThemeMode themeMode() const { return themeMode_; }
  const NullableText& selectedBusinessId() const { return selectedBusinessId_; }
  const NullableText& deviceOwnerName() const { return deviceOwnerName_; }
  const NullableText& serverUrl() const { return serverUrl_; }
  AppCalendar calendar() const { return calendar_; }
  bool latinDigits() const { return latinDigits_; }
  TextSize textSize() const { return textSize_; }
  const std::vector<std::string>& hiddenBusinessIds() const { return hiddenBusinessIds_; }
  bool isHidden(std::string_view businessId) const;

  AppSettings copyWith(const Change& change) const;

  AppSettings withLanguage(AppLanguage value) const;
  AppSettings withReportLanguage(AppLanguage value) const;
  AppSettings withThemeMode(ThemeMode value) const;
  AppSettings withSelectedBusinessId(NullableText value) const;
  AppSettings withDeviceOwnerName(NullableText value) const;
  AppSettings withServerUrl(NullableText value) const;
  AppSettings withCalendar(AppCalendar value) const;
  AppSettings withLatinDigits(bool value) const;
  AppSettings withTextSize(TextSize value) const;
  // A repeated id is kept once, at its first place.
  AppSettings withHiddenBusinessIds(std::vector<std::string> ids) const;
  // The id added at the end of the hidden set (unchanged when it is there already).
  AppSettings withBusinessHidden(std::string businessId) const;
  // The id taken out of the hidden set.
  AppSettings withBusinessShown(std::string_view businessId) const;

  bool operator==(const AppSettings& other) const = default;

 private:
  AppLanguage language_ = AppLanguage::dari;
  AppLanguage reportLanguage_ = AppLanguage::dari;
  ThemeMode themeMode_ = ThemeMode::light;
  NullableText selectedBusinessId_;
  NullableText deviceOwnerName_;
  NullableText serverUrl_;
  AppCalendar calendar_ = AppCalendar::shamsi;
  bool latinDigits_ = false;
  TextSize textSize_ = TextSize::normal;
  std::vector<std::string> hiddenBusinessIds_;
};

}  // namespace quenvar
