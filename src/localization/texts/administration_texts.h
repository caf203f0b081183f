// The texts of the administration screens: members, roles, devices, activity, currencies and
// exchange rates, with their dialogs.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::administration {

// ---- shared ----
QUENVAR_TEXT(changesSaved, "Changes saved", "تغییرات ذخیره شد", "بدلونونه خوندي شول");
QUENVAR_TEXT(save, "Save", "ذخیره", "خوندي کول");
// Not named `delete`, which is a reserved word in C++.
QUENVAR_TEXT(deleteAction, "Delete", "حذف", "ړنګول");
QUENVAR_TEXT(inactive, "Inactive", "غیرفعال", "غیرفعال");
// The Dari and Pashto forms say "active", the direct opposite of the word used for `inactive`
// above, so the two states read as a pair.
QUENVAR_TEXT(currencyInUse, "In use", "فعال", "فعال");

// ---- members ----
QUENVAR_TEXT(membersTitle, "Members", "اعضا", "غړي");
QUENVAR_TEXT(addMember, "Add member", "افزودن عضو", "غړی زیاتول");
QUENVAR_TEXT(editMember, "Edit member", "ویرایش عضو", "د غړي سمول");
QUENVAR_TEXT(you, "You", "شما", "تاسې");
// This and `newUser` name the two alternatives for adding a member, so their wording should stay
// parallel.
QUENVAR_TEXT(existingUser, "Existing user", "کاربر موجود", "شته کارن");
QUENVAR_TEXT(newUser, "New user", "کاربر جدید", "نوی کارن");
QUENVAR_TEXT(userName, "Username", "نام کاربری", "کارن نوم");
QUENVAR_TEXT(fullName, "Full name", "نام کامل", "بشپړ نوم");
QUENVAR_TEXT(emailOptional, "Email (optional)", "ایمیل (اختیاری)", "برېښنالیک (اختیاري)");
QUENVAR_TEXT(temporaryPassword, "Temporary password", "رمز عبور موقت", "لنډمهاله پټنوم");
// Explains the temporary password above; the text only informs, and forcing the change is left to
// other code.
QUENVAR_TEXT(temporaryPasswordNote, "The user must change it at first sign-in",
             "کاربر باید آن را در اولین ورود تغییر دهد", "کارن باید دا په لومړي ننوتلو کې بدل کړي");
QUENVAR_TEXT(role, "Role", "نقش", "رول");
// The split Dari sentence depends on the space that ends its second piece; without it the last two
// words would run together.
QUENVAR_TEXT(rolesUnavailable, "The roles could not be loaded. Close the dialog and try again.",
             "نقش‌ها بارگذاری نشد. پنجره را ببندید و دوباره تلاش "
             "کنید.",
             "رولونه پورته نشول. کړکۍ وتړئ او بیا هڅه وکړئ.");
QUENVAR_TEXT(canAccessBusiness, "Can access this business",
             "به این کسب‌وکار دسترسی دارد", "دې سوداګرۍ ته لاسرسی لري");
QUENVAR_TEXT(onlyOwner, "Only an owner can do this", "فقط مالک میتواند این کار را انجام دهد",
             "یوازې مالک دا کار کولای شي");

// ---- roles ----
QUENVAR_TEXT(rolesTitle, "Roles and permissions", "نقش‌ها و اجازه‌ها",
             "رولونه او اجازې");
QUENVAR_TEXT(newRole, "New role", "نقش جدید", "نوی رول");
QUENVAR_TEXT(editRole, "Edit role", "ویرایش نقش", "د رول سمول");
// Zero, one and several members have separate texts, and the caller chooses by the number: 0 takes
// this one, 1 takes `oneMember`, and 5 takes `manyMembers` with "5" as its count.
QUENVAR_TEXT(noMembers, "No members", "بدون عضو", "هېڅ غړی نشته");
// Has no placeholder: the digit is part of each form, written as "۱" in Dari and Pashto.
QUENVAR_TEXT(oneMember, "1 member", "۱ عضو", "۱ غړی");
// The count is inserted unchanged, so for Dari and Pashto the caller must already have written it
// in the digits it wants shown.
QUENVAR_TEXT(manyMembers, "{count} members", "{count} عضو", "{count} غړي");
QUENVAR_TEXT(roleName, "Role name", "نام نقش", "د رول نوم");
QUENVAR_TEXT(description, "Description", "توضیحات", "تشریح");
QUENVAR_TEXT(builtInRole, "Built-in role (read-only)", "نقش داخلی (فقط خواندنی)",
             "جوړ شوی رول (یوازې د لوستلو)");
QUENVAR_TEXT(permissionsHeading, "Permissions", "اجازه‌ها", "اجازې");
// States a minimum of one permission; if the rule enforced for roles changes, all three forms must
// change with it.
QUENVAR_TEXT(selectPermission, "Select at least one permission", "حداقل یک اجازه را انتخاب کنید",
             "لږ تر لږه یوه اجازه وټاکئ");
QUENVAR_TEXT(deleteRoleQuestion, "Delete this role?", "این نقش حذف شود؟", "دا رول ړنګ شي؟");

// ---- devices ----
QUENVAR_TEXT(devicesTitle, "My devices", "دستگاه‌های من", "زما وسایل");
QUENVAR_TEXT(thisDevice, "This device", "این دستگاه", "دا وسیله");
QUENVAR_TEXT(revoked, "Revoked", "لغو شده", "لغوه شوی");
// The caller passes the time as finished text, since substitution does no date, calendar or digit
// formatting.
QUENVAR_TEXT(lastActive, "Last active: {time}", "آخرین فعالیت: {time}", "وروستی فعالیت: {time}");
QUENVAR_TEXT(revokeAccess, "Revoke access", "لغو دسترسی", "لاسرسی لغوه کول");
// Names the consequence before asking, so the wording has to stay true to what revoking does to
// the device.
QUENVAR_TEXT(revokeQuestion,
             "This device will be signed out and will not be able to sign in again. Continue?",
             "این دستگاه از حساب خارج میشود و دیگر نمیتواند وارد شود. ادامه میدهید؟",
             "دا وسیله به له حساب څخه ووځي او بیا به ننوتلای نشي. دوام ورکوئ؟");

// ---- activity ----
QUENVAR_TEXT(activityTitle, "Activity history", "تاریخچه فعالیت‌ها",
             "د فعالیتونو تاریخچه");
QUENVAR_TEXT(noActivity, "No activity yet", "هنوز فعالیتی نیست", "تر اوسه هېڅ فعالیت نشته");
QUENVAR_TEXT(loadMore, "Load more", "بیشتر", "نور پورته کول");
// In Dari and Pashto this and the next two are complete passive statements ("was created"), not
// adjectives, so they do not suit a place that needs a describing word.
QUENVAR_TEXT(created, "Created", "ایجاد شد", "جوړ شو");
QUENVAR_TEXT(updated, "Updated", "ویرایش شد", "سم شو");
QUENVAR_TEXT(deleted, "Deleted", "حذف شد", "ړنګ شو");
// Forms a pair with `newValues`, for showing the state before a change against the state after it.
QUENVAR_TEXT(previousValues, "Previous values", "مقادیر قبلی", "پخواني ارزښتونه");
QUENVAR_TEXT(newValues, "New values", "مقادیر جدید", "نوي ارزښتونه");

// ---- currencies ----
QUENVAR_TEXT(currenciesTitle, "Currencies and exchange rates",
             "اسعار و نرخ‌های تبادله", "اسعار او د تبادلې نرخونه");
QUENVAR_TEXT(addCurrency, "Add currency", "افزودن ارز", "اسعار زیاتول");
QUENVAR_TEXT(base, "Base", "اصلی", "اصلي");
QUENVAR_TEXT(noRate, "No rate recorded", "نرخی ثبت نشده", "هېڅ نرخ نه دی ثبت شوی");
// The number of letters is fixed text rather than a placeholder, so Dari and Pashto spell it with
// their own digit "۳".
QUENVAR_TEXT(currencyCode, "Currency code (3 letters)", "کد ارز (۳ حرف)", "د اسعارو کوډ (۳ توري)");
// "ISO" stays in Latin letters in all three forms, which the catalogue test accepts only for names
// on its allow-list.
QUENVAR_TEXT(otherCode, "Other (new ISO code)", "دیگر (کد ISO جدید)", "نور (نوی ISO کوډ)");
QUENVAR_TEXT(currencyName, "Currency name", "نام ارز", "د اسعارو نوم");
QUENVAR_TEXT(symbol, "Symbol", "نماد", "نښه");
QUENVAR_TEXT(decimalPlaces, "Decimal places", "ارقام اعشاری", "لسیزه ځایونه");

// ---- exchange rates ----
QUENVAR_TEXT(exchangeRatesTitle, "Exchange rates · {code}",
             "نرخ‌های تبادله · {code}", "د تبادلې نرخونه · {code}");
QUENVAR_TEXT(addRate, "Add rate", "افزودن نرخ", "نرخ زیاتول");
// Kept apart from `addRate`, which has no placeholder: with the code "USD" this one reads "Add
// rate · USD".
QUENVAR_TEXT(addRateTitle, "Add rate · {code}", "افزودن نرخ · {code}", "نرخ زیاتول · {code}");
QUENVAR_TEXT(rate, "Rate", "نرخ", "نرخ");
// Zero itself is excluded by the wording. The Dari and Pashto examples show the same number as the
// English one, but with their own digits and the decimal sign "٫" instead of a point, so the
// examples must be changed together.
QUENVAR_TEXT(rateRule, "Enter a number greater than zero, e.g. 70.25",
             "عددی بزرگتر از صفر وارد کنید، مثلاً ۷۰٫۲۵", "له صفر څخه لوی عدد ولیکئ، لکه ۷۰٫۲۵");
QUENVAR_TEXT(effectiveDate, "Effective date", "تاریخ اجرا", "د پلي کېدو نېټه");
// The label itself tells the user that the field may stay empty, so "optional" must go from all
// three forms if a source becomes required.
QUENVAR_TEXT(sourceOptional, "Source (optional)", "منبع (اختیاری)", "سرچینه (اختیاري)");

}  // namespace quenvar::texts::administration
