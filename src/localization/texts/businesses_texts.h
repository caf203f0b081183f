// Texts of the business list, the hidden businesses and the business creation.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::businesses {

// The business list
QUENVAR_TEXT(selectTitle, "Select a business", "انتخاب کسب‌وکار", "سوداګري وټاکئ");
// auth has signIn and signOut too. The namespaces keep them apart, so a new wording has to be made
// in both places.
QUENVAR_TEXT(signIn, "Sign in", "ورود", "ننوتل");
QUENVAR_TEXT(signOut, "Sign out", "خروج", "وتل");
QUENVAR_TEXT(create, "Create business", "ساختن کسب‌وکار", "سوداګري جوړول");
// Says two things at once: there is no connection, and the list shown comes from saved data and
// may be behind the server.
QUENVAR_TEXT(offline, "You are offline — showing saved data",
             "شما آفلاین هستید — داده‌های ذخیره‌شده نمایش داده می‌شود",
             "تاسو آفلاین یاست — خوندي شوي معلومات ښودل کېږي");
QUENVAR_TEXT(retry, "Retry", "تلاش دوباره", "بیا هڅه");
QUENVAR_TEXT(empty, "You have no businesses yet. Create your first business.",
             "هنوز کسب‌وکاری ندارید. نخستین کسب‌وکار خود را بسازید.",
             "تر اوسه سوداګري نه لرئ. خپله لومړۍ سوداګري جوړه کړئ.");
// Starts in lower case because it reads as a remark beside something else, not as a sentence of
// its own.
QUENVAR_TEXT(thisDeviceOnly, "this device only", "فقط همین دستگاه", "یوازې همدا وسیله");
QUENVAR_TEXT(moreOptions, "More options", "گزینه‌های بیشتر", "نور انتخابونه");
QUENVAR_TEXT(hide, "Hide", "پنهان کردن", "پټول");
// With 3 hidden businesses this reads "Hidden businesses (3)"; hiddenTitle is the same wording
// without the number.
QUENVAR_TEXT(hiddenCount, "Hidden businesses ({count})", "کسب‌وکارهای پنهان ({count})",
             "پټې سوداګرۍ ({count})");

// Hiding
QUENVAR_TEXT(hideTitle, "Hide «{name}»?", "«{name}» پنهان شود؟", "«{name}» پټه شي؟");
// Two explanations exist because the records live in different places. This one is for a business
// kept only on the device; hideServer is for one whose records are on a server. Using the wrong
// one would mislead the user about where the data is.
QUENVAR_TEXT(hideLocal,
             "It disappears from the list on this device. Nothing is deleted: its records stay on "
             "this device. You can show it again from Settings › Hidden businesses.",
             "از فهرست این دستگاه ناپدید می‌شود. چیزی حذف نمی‌شود: اسناد آن در همین دستگاه "
             "می‌ماند. می‌توانید آن را از تنظیمات ‹ کسب‌وکارهای پنهان دوباره نمایش دهید.",
             "د دې وسیلې له لړلیک څخه ورکېږي. هېڅ شی نه ړنګېږي: ریکارډونه یې په همدې وسیله کې "
             "پاتې کېږي. تاسو یې له امستنو ‹ پټې سوداګرۍ څخه بیا ښکاره کولای شئ.");
// Adds what hideLocal has no need to say: hiding is a setting of this device, so the business
// still appears on the user's other devices.
QUENVAR_TEXT(hideServer,
             "It disappears from the list on this device only. Nothing is deleted: its records "
             "stay on the server, and your other devices still show it. You can show it again "
             "from Settings › Hidden businesses.",
             "فقط از فهرست همین دستگاه ناپدید می‌شود. چیزی حذف نمی‌شود: اسناد آن روی سرور "
             "می‌ماند و دستگاه‌های دیگر شما هنوز آن را نشان می‌دهند. می‌توانید آن را از "
             "تنظیمات ‹ کسب‌وکارهای پنهان دوباره نمایش دهید.",
             "یوازې د همدې وسیلې له لړلیک څخه ورکېږي. هېڅ شی نه ړنګېږي: ریکارډونه یې په سرور "
             "کې پاتې کېږي او ستاسو نورې وسیلې یې لا هم ښیي. تاسو یې له امستنو ‹ پټې سوداګرۍ "
             "څخه بیا ښکاره کولای شئ.");
QUENVAR_TEXT(cancel, "Cancel", "لغو", "لغوه");
// Confirms the step asked about in hideTitle; isShown is its counterpart when the business is
// brought back.
QUENVAR_TEXT(isHidden, "«{name}» is hidden.", "«{name}» پنهان شد.", "«{name}» پټه شوه.");
QUENVAR_TEXT(isShown, "«{name}» is shown again.", "«{name}» دوباره نمایش داده می‌شود.",
             "«{name}» بیا ښکاره کېږي.");
QUENVAR_TEXT(hiddenTitle, "Hidden businesses", "کسب‌وکارهای پنهان", "پټې سوداګرۍ");
// Repeats that the records are kept, so that a business found in this list is not taken for a
// deleted one.
QUENVAR_TEXT(hiddenExplain, "These businesses are hidden on this device. Their records are kept.",
             "این کسب‌وکارها در همین دستگاه پنهان شده‌اند. اسناد آن‌ها نگه‌داری می‌شود.",
             "دا سوداګرۍ په همدې وسیله کې پټې دي. ریکارډونه یې ساتل کېږي.");
QUENVAR_TEXT(noneHidden, "No hidden businesses.", "کسب‌وکار پنهانی وجود ندارد.",
             "هېڅ پټه سوداګري نشته.");
QUENVAR_TEXT(show, "Show", "نمایش", "ښکاره کول");

// Creating a business
QUENVAR_TEXT(createTitle, "Create business", "ساختن کسب‌وکار", "سوداګري جوړول");
// Decides where the records will live. onDeviceSubtitle and deviceOnlyNote describe the
// consequences of choosing it.
QUENVAR_TEXT(onDevice, "Keep this business on this device only",
             "این کسب‌وکار فقط در همین دستگاه نگه‌داری شود",
             "دا سوداګري یوازې په همدې وسیله کې وساتئ");
QUENVAR_TEXT(onDeviceSubtitle, "No server or internet is used.",
             "از سرور یا انترنت استفاده نمی‌شود.", "سرور یا انټرنېټ نه کارول کېږي.");
// Regular backups matter here because there is no server copy: if the device is lost, the books
// are lost with it.
QUENVAR_TEXT(deviceOnlyNote,
             "This business is kept only on this device. Back it up regularly from Settings.",
             "این کسب‌وکار فقط در همین دستگاه نگه‌داری می‌شود. به طور منظم از تنظیمات از آن "
             "نسخه پشتیبان بگیرید.",
             "دا سوداګري یوازې په همدې وسیله کې ساتل کېږي. په منظم ډول یې له امستنو څخه بیک "
             "اپ واخلئ.");
// Concerns a business created on a server. One kept on this device needs no connection, as
// onDeviceSubtitle says.
QUENVAR_TEXT(needsInternet, "Creating a business requires an internet connection",
             "ساختن کسب‌وکار به اتصال انترنت نیاز دارد",
             "د سوداګرۍ جوړول د انټرنېټ اړیکې ته اړتیا لري");
QUENVAR_TEXT(name, "Business name", "نام کسب‌وکار", "د سوداګرۍ نوم");
// A lasting choice: errors::baseCurrencyRequired tells the user that this currency cannot be
// disabled later.
QUENVAR_TEXT(baseCurrency, "Base currency", "واحد پول اساسی", "اساسي اسعار");
QUENVAR_TEXT(fiscalMonth, "Fiscal year start month", "ماه آغاز سال مالی",
             "د مالي کال د پیل میاشت");
QUENVAR_TEXT(phone, "Phone number", "شماره تلفن", "د تلیفون شمېره");
QUENVAR_TEXT(address, "Address", "آدرس", "پته");
QUENVAR_TEXT(taxNumber, "Tax identification number (optional)", "شماره تشخیصیه مالیاتی (اختیاری)",
             "د مالیې د پېژندنې شمېره (اختیاري)");
QUENVAR_TEXT(createAction, "Create", "ساختن", "جوړول");

// The business profile
QUENVAR_TEXT(profileTitle, "Business profile", "مشخصات کسب‌وکار", "د سوداګرۍ پېژندنه");
QUENVAR_TEXT(logo, "Logo", "نشان", "نښان");
// States both conditions before a file is picked: the format and the size. The 1 MB is written
// into each string and has to follow the limit in force.
QUENVAR_TEXT(logoHint, "PNG or JPEG, up to 1 MB", "PNG یا JPEG، تا ۱ مگابایت",
             "PNG یا JPEG، تر ۱ مېګابایټه");
QUENVAR_TEXT(changeLogo, "Change logo", "تغییر نشان", "د نښان بدلول");
QUENVAR_TEXT(chooseLogo, "Choose a logo", "انتخاب نشان", "نښان وټاکئ");
// For a file that was read but has the wrong format; unreadableFile is for one whose content could
// not be read at all.
QUENVAR_TEXT(notAPicture, "The file is not a PNG or JPEG picture",
             "این فایل تصویر PNG یا JPEG نیست", "دا فایل د PNG یا JPEG انځور نه دی");
QUENVAR_TEXT(unreadableFile, "The file could not be read", "فایل خوانده نشد", "فایل ونه لوستل شو");
QUENVAR_TEXT(email, "Email", "ایمیل", "برېښنالیک");
QUENVAR_TEXT(registrationNumber, "Registration number (optional)", "شماره ثبت (اختیاری)",
             "د ثبت شمېره (اختیاري)");
QUENVAR_TEXT(save, "Save", "ذخیره", "خوندي کول");
// Written in the past tense, so it is true only after the save has succeeded.
QUENVAR_TEXT(saved, "Changes saved", "تغییرات ذخیره شد", "بدلونونه خوندي شول");

}  // namespace quenvar::texts::businesses
