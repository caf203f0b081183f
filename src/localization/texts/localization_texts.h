// Texts shared by many screens: common buttons, permission codes and built-in roles of a
// business, the role summary, and the labels of the text-selection controls.
#pragma once

#include "localization/text.h"

// Buttons and words that many screens share.
namespace quenvar::texts::common {

QUENVAR_TEXT(cancel, "Cancel", "لغو", "لغوه کول");
// Joins the items of a list in a sentence.
QUENVAR_TEXT(listSeparator, ", ", "، ", "، ");

}  // namespace quenvar::texts::common

// The labels of the permission codes of a business.
namespace quenvar::texts::permissions {

QUENVAR_TEXT(businessRead, "View business profile", "مشاهده مشخصات کسب‌وکار",
             "د سوداګرۍ د مشخصاتو کتل");
QUENVAR_TEXT(businessManage, "Edit business settings",
             "ویرایش تنظیمات کسب‌وکار", "د سوداګرۍ د تنظیماتو سمول");
QUENVAR_TEXT(usersManage, "Manage users and roles", "مدیریت کاربران و نقش‌ها",
             "د کارنانو او رولونو مدیریت");
QUENVAR_TEXT(customersRead, "View customers", "مشاهده مشتریان", "د پېرودونکو کتل");
QUENVAR_TEXT(customersWrite, "Create and edit customers", "ایجاد و ویرایش مشتریان",
             "د پېرودونکو جوړول او سمول");
QUENVAR_TEXT(suppliersRead, "View suppliers", "مشاهده فروشندگان", "د پلورونکو کتل");
QUENVAR_TEXT(suppliersWrite, "Create and edit suppliers", "ایجاد و ویرایش فروشندگان",
             "د پلورونکو جوړول او سمول");
QUENVAR_TEXT(transactionsRead, "View transactions", "مشاهده معاملات", "د معاملو کتل");
QUENVAR_TEXT(transactionsWrite, "Create draft transactions",
             "ایجاد پیش‌نویس معاملات", "د معاملو د مسودو جوړول");
QUENVAR_TEXT(transactionsPost, "Post transactions", "ثبت نهایی معاملات", "د معاملو ثبتول");
QUENVAR_TEXT(transactionsReverse, "Reverse posted transactions",
             "برگشت معاملات ثبت‌شده", "د ثبت شویو معاملو بېرته ګرځول");
QUENVAR_TEXT(paymentsWrite, "Record payments", "ثبت پرداخت‌ها", "د تادیاتو ثبتول");
QUENVAR_TEXT(accountsManage, "Manage chart of accounts", "مدیریت جدول حساب‌ها",
             "د حسابونو د جدول مدیریت");
QUENVAR_TEXT(currenciesManage, "Manage currencies and exchange rates",
             "مدیریت اسعار و نرخ‌های تبادله",
             "د اسعارو او د تبادلې د نرخونو مدیریت");
QUENVAR_TEXT(reportsView, "View financial reports", "مشاهده گزارش‌های مالی",
             "د مالي راپورونو کتل");
QUENVAR_TEXT(auditView, "View activity history", "مشاهده تاریخچه فعالیت‌ها",
             "د فعالیتونو د تاریخچې کتل");
QUENVAR_TEXT(backupsManage, "Create and restore backups",
             "ایجاد و بازیابی نسخه‌های پشتیبان",
             "د بیک اپونو جوړول او بېرته راګرځول");

}  // namespace quenvar::texts::permissions

// The names of the built-in roles of a business.
namespace quenvar::texts::roles {

QUENVAR_TEXT(owner, "Owner", "مالک", "مالک");
QUENVAR_TEXT(admin, "Admin", "مدیر", "مدیر");
QUENVAR_TEXT(accountant, "Accountant", "محاسب", "محاسب");
QUENVAR_TEXT(cashier, "Cashier", "صندوق\u200cدار", "صندوقدار");
QUENVAR_TEXT(viewer, "Viewer", "بیننده", "کتونکی");

}  // namespace quenvar::texts::roles

// What a set of permission codes allows: "Can {list}. Cannot {list}."
namespace quenvar::texts::roleSummary {

QUENVAR_TEXT(can, "Can {list}.", "میتواند: {list}.", "کولای شي: {list}.");
QUENVAR_TEXT(cannot, "Cannot {list}.", "نمیتواند: {list}.", "نشي کولای: {list}.");
QUENVAR_TEXT(onlyLook, "Can only look.", "فقط میتواند ببیند.", "یوازې کتلای شي.");
QUENVAR_TEXT(recordSalesAndExpenses, "record sales and expenses", "ثبت فروش و مصارف",
             "د پلور او لګښتونو ثبتول");
QUENVAR_TEXT(takeAndMakePayments, "take and make payments", "دریافت و پرداخت پول",
             "د پیسو اخیستل او ورکول");
QUENVAR_TEXT(editParties, "add and edit customers and suppliers",
             "افزودن و ویرایش مشتریان و فروشندگان", "د پېرودونکو او پلورونکو زیاتول او سمول");
QUENVAR_TEXT(seeReports, "see reports and profit", "دیدن گزارش‌ها و مفاد",
             "د راپورونو او ګټې لیدل");
QUENVAR_TEXT(reverseEntries, "reverse entries", "برگشت ثبت‌ها", "د ثبتونو بېرته ګرځول");
QUENVAR_TEXT(manageUsers, "manage users", "مدیریت کاربران", "د کارنانو مدیریت");
QUENVAR_TEXT(changeSettings, "change business settings",
             "تغییر تنظیمات کسب‌وکار", "د سوداګرۍ د تنظیماتو بدلول");

}  // namespace quenvar::texts::roleSummary

// The labels of the text-selection controls (cut, copy, ...). The toolkit brings its own English
// and Dari labels; the Pashto ones come from here.
namespace quenvar::texts::controls {

QUENVAR_TEXT(cut, "Cut", "بریدن", "پرې کول");
QUENVAR_TEXT(copy, "Copy", "کاپی", "کاپي");
QUENVAR_TEXT(paste, "Paste", "چسباندن", "پېسټ");
QUENVAR_TEXT(selectAll, "Select all", "انتخاب همه", "ټول ټاکل");
QUENVAR_TEXT(lookUp, "Look up", "معنی‌یابی", "کتل");
QUENVAR_TEXT(searchWeb, "Search the web", "جستجو در وب", "په وېب کې لټون");
QUENVAR_TEXT(share, "Share", "اشتراک‌گذاری", "شریکول");

}  // namespace quenvar::texts::controls
