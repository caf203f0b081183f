/*
 * Names the rows and groups of the settings, from language, look and dates through the business
 * and its accounting to the user's account and the app itself. Entries run English, Dari, Pashto,
 * and only the version text takes a value. Several names, such as offlineOnly, connectServer and
 * trialBalance, also occur in other text headers. The namespaces keep them apart, so a change here
 * does not reach the entry of the same name elsewhere.
 */
#pragma once

#include "localization/text.h"

// The texts of the settings screen.
namespace quenvar::texts::settings {

QUENVAR_TEXT(title, "Settings", "تنظیمات", "تنظیمات");

// Separate from the report language: a shop can use the app in Pashto and hand out reports in
// English. The hint below ties the second choice to PDF and Excel reports.
QUENVAR_TEXT(appLanguage, "App language", "زبان برنامه", "د اپ ژبه");
QUENVAR_TEXT(reportLanguage, "Report language", "زبان گزارش‌ها", "د راپورونو ژبه");
QUENVAR_TEXT(reportLanguageHint, "PDF and Excel reports are generated in this language",
             "گزارش‌های PDF و Excel به این زبان ساخته می‌شوند",
             "د PDF او Excel راپورونه په دې ژبه جوړېږي");

QUENVAR_TEXT(theme, "Theme", "پوسته", "بڼه");
// Not a look of its own but the platform's choice: dark on a system set to dark, light on one set
// to light. The other two stay fixed whatever the system does.
QUENVAR_TEXT(themeSystem, "Follow system", "مطابق سیستم", "د سیستم سره سم");
QUENVAR_TEXT(themeLight, "Light", "روشن", "روښانه");
QUENVAR_TEXT(themeDark, "Dark", "تاریک", "تیاره");

QUENVAR_TEXT(datesAndNumbers, "Dates and numbers", "تاریخ و اعداد", "نېټې او شمېرې");
QUENVAR_TEXT(calendar, "Calendar", "تقویم", "جنتري");
// Both calendars name the same days but count years differently. Year 1403 of this one began in
// March 2024, so the year numbers lie 621 or 622 apart, depending on the part of the year.
QUENVAR_TEXT(shamsi, "Shamsi (solar Hijri)", "شمسی (هجری خورشیدی)", "لمریز (هجري شمسي)");
QUENVAR_TEXT(gregorian, "Gregorian", "میلادی", "میلادي");
// The range is a left-to-right run: bare, a right-to-left line would show it as "9-0".
QUENVAR_TEXT(latinDigits, "Use 0-9 digits", "استفاده از ارقام \u20660-9\u2069",
             "د \u20660-9\u2069 شمېرو کارول");
// The sample needs both sets of digits as they stand. Converting the digits of this text to the
// user's choice would make it say "123 instead of 123".
QUENVAR_TEXT(latinDigitsHint, "Show 123 instead of ۱۲۳", "نمایش 123 به جای ۱۲۳",
             "د ۱۲۳ پر ځای 123 ښودل");
QUENVAR_TEXT(textSize, "Text size", "اندازهٔ متن", "د متن اندازه");
QUENVAR_TEXT(sizeNormal, "Normal", "عادی", "عادي");
// The middle of three steps: Normal, Large, Larger. The names are relative, so a further step
// would need a name that fits this order.
QUENVAR_TEXT(sizeLarge, "Large", "بزرگ", "لوی");
QUENVAR_TEXT(sizeLarger, "Larger", "بزرگ‌تر", "لا لوی");

QUENVAR_TEXT(backup, "Backup", "پشتیبان", "بیک اپ");
QUENVAR_TEXT(backupRow, "Backup and restore", "پشتیبان‌گیری و بازیابی",
             "بیک اپ او بیا راګرځول");

QUENVAR_TEXT(administration, "Business administration", "مدیریت کسب‌وکار", "د سوداګرۍ اداره");
QUENVAR_TEXT(businessProfile, "Business profile", "مشخصات کسب‌وکار", "د سوداګرۍ پېژندنه");
QUENVAR_TEXT(members, "Members", "اعضا", "غړي");
QUENVAR_TEXT(roles, "Roles and permissions", "نقش‌ها و اجازه‌ها", "رولونه او اجازې");
QUENVAR_TEXT(currencies, "Currencies and exchange rates", "اسعار و نرخ تبادله",
             "اسعار او د تبادلې نرخونه");
QUENVAR_TEXT(cashAccounts, "Cash and bank accounts", "حساب‌های نقدی و بانکی",
             "نغدي او بانکي حسابونه");
QUENVAR_TEXT(categories, "Income and expense categories", "کتگوری‌های عاید و مصرف",
             "د عاید او لګښت کټګورۍ");
QUENVAR_TEXT(items, "Goods and services", "کالاها و خدمات", "توکي او خدمتونه");
QUENVAR_TEXT(invoices, "Invoices and printing", "فاکتورها و چاپ", "بلونه او چاپ");
QUENVAR_TEXT(activity, "Activity history", "تاریخچهٔ فعالیت‌ها", "د فعالیتونو تاریخچه");
// The steps of the move itself are worded among the sync texts, in their migration part.
QUENVAR_TEXT(migration, "Move this business to a server", "انتقال این کسب‌وکار به سرور",
             "دا سوداګري سرور ته لېږدول");

QUENVAR_TEXT(accounting, "Accounting", "حسابداری", "محاسبه");
QUENVAR_TEXT(chartOfAccounts, "Chart of accounts", "جدول حساب‌ها", "د حسابونو جدول");
// Has the same three wordings as the entry of this name in the report texts; changing only one
// would give the row and the report different titles.
QUENVAR_TEXT(trialBalance, "Trial balance", "بیلانس آزمایشی", "ازمایښتي بیلانس");
// Worded as starting a new voucher, not as opening those already made.
QUENVAR_TEXT(journal, "New journal voucher", "سند روزنامهٔ جدید", "نوی ورځنی سند");
QUENVAR_TEXT(fiscalYears, "Fiscal years", "سال‌های مالی", "مالي کلونه");

// The user's account for signing in, which Dari and Pashto say outright. In chartOfAccounts and
// cashAccounts the word means an account in the books, so the translations must not be merged.
QUENVAR_TEXT(account, "Account", "حساب کاربری", "کارن حساب");
QUENVAR_TEXT(hiddenBusinesses, "Hidden businesses", "کسب‌وکارهای پنهان", "پټې سوداګرۍ");
QUENVAR_TEXT(ownerSubtitle, "Owns device mode on this device",
             "مالک حالت دستگاه در این دستگاه", "په دې وسیله کې د وسیلې حالت خاوند");
QUENVAR_TEXT(connectServer, "Connect to a server", "وصل شدن به سرور", "سرور سره نښلول");
QUENVAR_TEXT(signInServer, "Sign in to the server", "ورود به سرور", "سرور ته ننوتل");
// The password of the user's account. The PIN of the app lock is a different secret, with its own
// changePin among the security texts.
QUENVAR_TEXT(changePassword, "Change password", "تغییر رمز عبور", "پټنوم بدلول");
QUENVAR_TEXT(devices, "My devices", "دستگاه‌های من", "زما وسیلې");
QUENVAR_TEXT(deleteAccount, "Delete my account", "حذف حساب من", "زما حساب ړنګول");
QUENVAR_TEXT(signOut, "Sign out", "خروج", "وتل");
QUENVAR_TEXT(signOutQuestion, "Do you want to sign out of your account?",
             "آیا می‌خواهید از حساب خود خارج شوید؟", "ایا غواړئ له خپل حساب نه ووځئ؟");

QUENVAR_TEXT(learning, "Learning", "آموزش", "زده کړه");

QUENVAR_TEXT(about, "About", "درباره", "په اړه");
// With 2.1 put in for {version} this reads "Version 2.1"; the word belongs to the text, so the
// value should be the bare number.
QUENVAR_TEXT(version, "Version {version}", "نسخه {version}", "نسخه {version}");
QUENVAR_TEXT(server, "Server", "سرور", "سرور");
QUENVAR_TEXT(offlineOnly, "Offline only (no server)", "فقط آفلاین (بدون سرور)",
             "یوازې افلاین (پرته له سرور)");

}  // namespace quenvar::texts::settings
