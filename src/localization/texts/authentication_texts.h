// Texts of the sign-in, registration, password-change and account-deletion screens.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::auth {

// Sign-in
QUENVAR_TEXT(userName, "Username", "نام کاربری", "کارن نوم");
// Only the first argument is an identifier; the three strings after it are English, Persian and
// Pashto, in that order. Swapping two of them still compiles and shows up only on screen.
QUENVAR_TEXT(password, "Password", "رمز عبور", "پټنوم");
// One text covers both states of the switch, so it stays right whether the password is hidden or
// visible at that moment.
QUENVAR_TEXT(showPassword, "Show or hide the password", "نمایش یا پنهان کردن رمز عبور",
             "پټنوم ښکاره یا پټ کړئ");
QUENVAR_TEXT(signIn, "Sign in", "ورود", "ننوتل");
QUENVAR_TEXT(signingIn, "Signing in…", "در حال ورود…", "د ننوتلو په حال کې…");
// The Persian word for registering holds an invisible zero-width non-joiner between its two parts.
// An editor that strips such characters joins the letters wrongly.
QUENVAR_TEXT(toRegister, "No account yet? Register", "هنوز حساب ندارید؟ ثبت‌نام کنید",
             "تر اوسه حساب نه لرئ؟ نوم لیکنه وکړئ");
QUENVAR_TEXT(deviceMode, "Keep my books on this device, without an account",
             "دفاترم را بدون حساب در همین دستگاه نگه دار",
             "زما کتابونه پرته له حسابه په همدې وسیله کې وساته");
// Backs up the choice in deviceMode with its two conditions: no account or internet is needed, and
// the books stay local.
QUENVAR_TEXT(deviceNote, "No account or internet needed. Your books stay on this device.",
             "به حساب یا انترنت نیاز نیست. دفاتر شما در همین دستگاه می‌ماند.",
             "حساب یا انټرنېټ ته اړتیا نشته. ستاسو کتابونه په همدې وسیله کې پاتې کېږي.");
QUENVAR_TEXT(server, "Server", "سرور", "سرور");
QUENVAR_TEXT(offlineOnly, "Offline only (no server)", "فقط آفلاین (بدون سرور)",
             "یوازې آفلاین (پرته له سروره)");
QUENVAR_TEXT(changeServer, "Change", "تغییر", "بدلول");

// Registration
QUENVAR_TEXT(registerTitle, "Create a business owner account", "ساختن حساب مالک کسب‌وکار",
             "د سوداګرۍ د مالک حساب جوړول");
QUENVAR_TEXT(back, "Back", "بازگشت", "شاته");
QUENVAR_TEXT(fullName, "Full name", "نام کامل", "بشپړ نوم");
QUENVAR_TEXT(emailOptional, "Email (optional)", "ایمیل (اختیاری)", "برېښنالیک (اختیاري)");
// The rule is spelled out in words here, so a new minimum means editing "10" in the English string
// and "۱۰" in the other two. English letters are named because the Arabic script has no upper and
// lower case, so a password written in it alone could not meet the rule.
QUENVAR_TEXT(passwordHint,
             "At least 10 characters, including upper-case and lower-case English letters and a "
             "digit",
             "دست‌کم ۱۰ حرف، شامل حروف بزرگ و کوچک انگلیسی و یک عدد",
             "لږ تر لږه ۱۰ توري، په کې لوی او واړه انګلیسي توري او یو عدد");
QUENVAR_TEXT(confirmPassword, "Confirm password", "تکرار رمز عبور", "د پټنوم تکرار");
QUENVAR_TEXT(passwordsDiffer, "Passwords do not match", "رمزهای عبور یکسان نیستند",
             "پټنومونه سره سمون نه خوري");
QUENVAR_TEXT(createAccount, "Create account", "ساختن حساب", "حساب جوړول");
QUENVAR_TEXT(toSignIn, "Already have an account? Sign in", "حساب دارید؟ وارد شوید",
             "حساب لرئ؟ ننوځئ");

// Password change
QUENVAR_TEXT(changePasswordTitle, "Change password", "تغییر رمز عبور", "د پټنوم بدلول");
QUENVAR_TEXT(signOut, "Sign out", "خروج", "وتل");
// Kept apart from currentPassword because the password being replaced may be the one the account
// was created with, as errors::passwordChangeRequired tells the user.
QUENVAR_TEXT(temporaryPassword, "Temporary password", "رمز عبور موقت", "لنډمهاله پټنوم");
QUENVAR_TEXT(currentPassword, "Current password", "رمز عبور فعلی", "اوسنی پټنوم");
QUENVAR_TEXT(newPassword, "New password", "رمز عبور جدید", "نوی پټنوم");
// Speaks of the other devices only, so it fits a change that ends the other sessions and leaves
// this one open.
QUENVAR_TEXT(passwordChanged, "Password changed. Your other devices have been signed out.",
             "رمز عبور تغییر کرد. دستگاه‌های دیگر شما از حساب خارج شدند.",
             "پټنوم بدل شو. ستاسو نورې وسیلې له حسابه ووتلې.");

// Account deletion
QUENVAR_TEXT(deleteTitle, "Delete my account", "حذف حساب من", "زما د حساب ړنګول");
QUENVAR_TEXT(cannotBeUndone, "This cannot be undone", "این کار برگشت‌پذیر نیست",
             "دا کار بېرته نه ګرځي");
// Separates two cases of ownership. A business that only this user owns goes with its records,
// while one where other people work needs another owner first. The pieces of each string are
// joined without a separator, so the space at the end of a piece is part of the sentence.
QUENVAR_TEXT(deleteWarning,
             "Your name, mobile, email and password are removed from the server and you are "
             "signed out on every device. Businesses that only you own are deleted with all their "
             "records. If other people work in a business you own, make one of them an owner "
             "first.",
             "نام، موبایل، ایمیل و رمز عبور شما از سرور حذف می‌شود و در همه دستگاه‌ها از حساب "
             "خارج می‌شوید. کسب‌وکارهایی که تنها شما مالک آن‌ها هستید با همه اسنادشان حذف "
             "می‌شوند. اگر دیگران در کسب‌وکاری از شما کار می‌کنند، نخست یکی از آنان را مالک "
             "بسازید.",
             "ستاسو نوم، ګرځنده شمېره، برېښنالیک او پټنوم له سرور څخه ړنګېږي او په ټولو "
             "وسیلو کې له حسابه وځئ. هغه سوداګرۍ چې یوازې تاسو یې مالک یاست له ټولو "
             "ریکارډونو سره ړنګېږي. که نور کسان ستاسو په یوه سوداګرۍ کې کار کوي، لومړی یو "
             "له هغوی څخه مالک کړئ.");
// Completes deleteWarning, which speaks of the server: books held only on the device outlive the
// account and go when the application is removed.
QUENVAR_TEXT(deviceBooksNote,
             "Books of businesses kept only on this device are not affected. Back them up, or "
             "remove the application to delete them.",
             "دفاتر کسب‌وکارهایی که فقط در همین دستگاه نگه‌داری می‌شوند دست نمی‌خورند. از آن‌ها "
             "نسخه پشتیبان بگیرید، یا برای حذفشان برنامه را از این دستگاه حذف کنید.",
             "د هغو سوداګریو کتابونه چې یوازې په همدې وسیله کې ساتل کېږي، نه بدلېږي. له هغوی "
             "څخه بیک اپ واخلئ، یا د ړنګولو لپاره یې اپلیکېشن له دې وسیلې ړنګ کړئ.");
// Limits the extra deletion to businesses without a second owner; a business with two owners is
// outside this choice.
QUENVAR_TEXT(deleteOwned, "Also delete the businesses that only I own",
             "کسب‌وکارهایی را که فقط من مالک آن‌ها هستم نیز حذف کن",
             "هغه سوداګرۍ هم ړنګې کړه چې یوازې زه یې مالک یم");
QUENVAR_TEXT(understood, "I understand that my account cannot be recovered",
             "می‌دانم که حساب من قابل بازیابی نیست",
             "پوهېږم چې زما حساب بېرته نشي راتلای");
QUENVAR_TEXT(privacyPolicy, "Privacy policy", "سیاست حریم خصوصی", "د محرمیت تګلاره");
QUENVAR_TEXT(accountDeleted, "Your account has been deleted.", "حساب شما حذف شد.",
             "ستاسو حساب ړنګ شو.");
// Has no placeholder and ends in a colon and a space in each language, so what was deleted can be
// joined straight to its end.
QUENVAR_TEXT(deletedWithIt, "Deleted with it: ", "همراه آن حذف شد: ", "ورسره ړنګ شول: ");
// Blames the password alone, unlike errors::invalidCredentials, which leaves open whether the
// username or the password was wrong.
QUENVAR_TEXT(passwordWrong, "The password is wrong.", "رمز عبور نادرست است.", "پټنوم ناسم دی.");

}  // namespace quenvar::texts::auth
