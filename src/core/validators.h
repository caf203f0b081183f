// Validators: the text-field rules of every form (required fields, user names, new passwords,
// optional e-mail addresses, mobile numbers) and the normalisation of mobile numbers into the one
// stored form.
//
// A field validator takes the field's current text (absent when the field has none) and returns
// nothing when it is acceptable, or the message to show under the field in the Validators'
// language. Validators never throw and never change the text.
//
// The static operations need no language and also serve code that is not a form: the posting
// engine, party linking and the import normalise mobile numbers with normalizeMobile.
#pragma once

#include "localization/language.h"

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

class Validators {
 public:
  using Text = std::optional<std::string_view>;
  using Message = std::optional<std::string>;

  explicit Validators(AppLanguage language) : language_(language) {}

  // "This field is required" when the text is blank (absent or only white space).
  Message required(Text text) const;
  // Required, then 3 to 64 of A-Z a-z 0-9 . _ - once trimmed.
  Message userName(Text text) const;
  // Present and not empty (not trimmed), at least 10 UTF-16 code units, and at least one ASCII
  // upper-case letter, lower-case letter and digit.
  Message newPassword(Text text) const;
  // Nothing when blank; else the trimmed text must look like name@host.domain.
  Message optionalEmail(Text text) const;
  // Required, and normalizeMobile must accept it.
  Message mobile(Text text) const;

  // The normalised mobile number (an optional leading "+" and 7 to 15 ASCII digits in all), or
  // nothing when the text is not a mobile number. Persian and Arabic-Indic digits read as ASCII
  // digits; spaces, "(", ")", "-" and "." are skipped; a country code is put in front by
  // withCountryCode.
  static std::optional<std::string> normalizeMobile(std::string_view text);
  // "+966" before a number that begins with "5" and "+93" before one that begins with "7", after
  // dropping one leading "0" (but not "00"); any other text unchanged.
  static std::string withCountryCode(std::string_view text);
  // Nothing when blank; else the normalised mobile number, or the trimmed text when it is not one.
  static std::optional<std::string> normalizeOptionalPhone(Text text);

 private:
  AppLanguage language_;
};

}  // namespace quenvar
