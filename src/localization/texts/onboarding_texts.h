// Texts of the first-start screens: the welcome pages, the owner page and the owner-name dialog
// of the device-mode start.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::onboarding {

// The welcome pages' controls.
QUENVAR_TEXT(skip, "Skip", "رد شدن", "تېرول");
// Every entry in this header gives one wording three times, in the fixed order English, Dari,
// Pashto. The last two share a script, so a swapped pair is easy to overlook.
QUENVAR_TEXT(next, "Next", "بعدی", "بل");

// The three introduction pages.
QUENVAR_TEXT(bookTitle, "Your shop's books, in your pocket", "دفاتر دکان شما، در جیب شما",
             "ستاسو د دوکان کتابونه، ستاسو په جیب کې");
// The compiler joins neighbouring literals with nothing between them, so the space that ends a
// piece is part of the text: without it this would read "English.Works". Only the commas separate
// the languages; a missing one would merge two of them into a single argument.
QUENVAR_TEXT(bookText,
             "Customers, suppliers, sales, payments and expenses in Dari, Pashto or English. "
             "Works without internet.",
             "مشتریان، فروشندگان، فروش، پرداخت‌ها و مصارف به دری، "
             "پشتو "
             "یا "
             "انگلیسی. بدون انترنت کار می‌کند.",
             "پېرودونکي، پلورونکي، پلور، تادیات او لګښتونه په دري، پښتو یا "
             "انګلیسي. پرته له انټرنېټه کار کوي.");
QUENVAR_TEXT(quickTitle, "A sale in a few seconds", "یک فروش در چند ثانیه",
             "یو پلور په څو ثانیو کې");
// The wording points at the button by its sign, +, in all three languages, so another sign on the
// button means changing three texts.
QUENVAR_TEXT(quickText,
             "Tap the big + button. See who owes you and send a friendly WhatsApp reminder in "
             "one tap.",
             "دکمهٔ بزرگ + را بزنید. ببینید چه کسی به شما بدهکار است و با یک لمس، "
             "یادآوری دوستانه‌ای از طریق WhatsApp بفرستید.",
             "لویه + تڼۍ ووهئ. وګورئ چې څوک ستاسو پوروړی دی او په یوه ټک سره د "
             "WhatsApp له لارې دوستانه یادونه ولېږئ.");
QUENVAR_TEXT(safeTitle, "Safe and private", "امن و خصوصی", "خوندي او شخصي");
// The advice to keep backups elsewhere matters for the lock too: by the security texts a forgotten
// PIN cannot be recovered, and only such a backup brings the books back.
QUENVAR_TEXT(safeText,
             "Lock the app with a PIN or fingerprint, and keep backups on Google Drive or "
             "WhatsApp.",
             "برنامه را با رمز PIN یا اثر انگشت قفل کنید و نسخه‌های پشتیبان را "
             "در "
             "گوگل درایو یا WhatsApp نگه دارید.",
             "اپلیکېشن د PIN رمز یا د ګوتې د نښې په مرسته قفل کړئ، او بیک اپونه په ګوګل "
             "ډرایو یا WhatsApp کې وساتئ.");

// The owner page.
QUENVAR_TEXT(brandSubtitle, "Professional financial management",
             "مدیریت مالی حرفه‌ای", "مسلکي مالي مدیریت");
QUENVAR_TEXT(welcomeTitle, "Welcome to Tolumbra", "به تولمبرا خوش آمدید", "تولمبرا ته ښه راغلاست");
QUENVAR_TEXT(welcomeText,
             "Your books are kept on this device. No internet, server or account is needed.",
             "دفاتر شما روی همین دستگاه نگهداری می‌شود. به انترنت، سرور یا "
             "حساب "
             "کاربری نیازی نیست.",
             "ستاسو کتابونه په همدې وسیله کې ساتل کېږي. انټرنېټ، سرور یا حساب ته اړتیا "
             "نشته.");
QUENVAR_TEXT(ownerName, "Owner name", "نام مالک", "د مالک نوم");
QUENVAR_TEXT(start, "Start", "شروع", "پیل");
QUENVAR_TEXT(connectServer, "Connect to a server", "اتصال به سرور", "سرور ته نښلول");
// The arrow is turned for Dari and Pashto, because arrow characters are not mirrored in
// right-to-left text: "←" there leads from Settings to Server in reading order, as "→" does in
// English. The path quotes the title of the settings screen, so a renamed title has to be changed
// here as well.
QUENVAR_TEXT(serverHint,
             "Only if you have a server of this application. You can also connect later in "
             "Settings → Server.",
             "فقط اگر سرور این برنامه را دارید. بعداً هم می‌توانید از تنظیمات ← "
             "سرور "
             "وصل شوید.",
             "یوازې که د دې اپلیکېشن سرور لرئ. وروسته هم له تنظیماتو ← سرور څخه نښلولی "
             "شئ.");

// The owner-name dialog of the device-mode start.
QUENVAR_TEXT(dialogTitle, "Keep your books on this device",
             "دفاتر خود را روی همین دستگاه نگه دارید", "خپل کتابونه په همدې وسیله کې وساتئ");
// "continue" is a C++ keyword and cannot serve as an identifier, hence the longer name.
QUENVAR_TEXT(continueAction, "Continue", "ادامه", "دوام");

}  // namespace quenvar::texts::onboarding
