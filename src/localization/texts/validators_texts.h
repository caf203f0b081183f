/*
 * Words the refusals of the form checks, one message for each rule, in English, Dari and Pashto.
 * The limits are typed into the texts, so a changed rule has to be changed in all three languages.
 */
#pragma once

#include "localization/text.h"

// The messages of the form validators.
namespace quenvar::texts::validators {

QUENVAR_TEXT(required, "This field is required", "این بخش الزامی است", "دا برخه اړینه ده");
QUENVAR_TEXT(userNameChars, "Username may contain only English letters, digits and . _ -",
             "نام کاربری فقط می‌تواند حروف انگلیسی، اعداد و . _ - داشته "
             "باشد",
             "کارن نوم یوازې انګلیسي توري، عددونه او . _ - لرلی شي");
QUENVAR_TEXT(passwordLength, "Password must be at least 10 characters",
             "رمز عبور باید حداقل ۱۰ حرف باشد", "پټنوم باید لږ تر لږه ۱۰ توري ولري");
// Separate from the length rule: "abcdefghij" has ten characters but fails here, while
// "Abcdefghi1" meets both.
QUENVAR_TEXT(passwordComposition,
             "Password must contain upper-case and lower-case letters and a digit",
             "رمز عبور باید حروف بزرگ و کوچک انگلیسی و یک عدد داشته باشد",
             "پټنوم باید لوی او واړه انګلیسي توري او یو عدد ولري");
QUENVAR_TEXT(email, "Enter a valid email address", "یک آدرس ایمیل معتبر وارد کنید",
             "یوه سمه بریښنالیک پته ولیکئ");
QUENVAR_TEXT(mobileRequired, "A mobile number is required", "شمارهٔ موبایل الزامی است",
             "ګرځنده شمېره اړینه ده");
// For a number that was typed but does not fit; an empty field has mobileRequired. Both ends
// count: 7 and 15 digits fit, 6 or 16 do not.
QUENVAR_TEXT(mobileInvalid, "Enter a valid mobile number (7–15 digits)",
             "یک شمارهٔ موبایل معتبر وارد کنید (۷ تا ۱۵ رقم)",
             "سمه ګرځنده شمېره ولیکئ (۷ تر ۱۵ عددونه)");

}  // namespace quenvar::texts::validators
