/*
 * Holds the wording of two flows, in English, Persian and Pashto. The first makes a backup, shares
 * it or restores it, with a confirmation that sums up the backup and texts for the reasons a
 * restore is refused. The second imports another application's backup: pick a file, preview the
 * counts, fill in missing mobile numbers, choose the target business, then import. Words in braces
 * are placeholders, and each must be spelled alike in the three strings of its entry, since a
 * translated or misspelled one would not match the name being filled in.
 */
#pragma once

#include "localization/text.h"

// The texts of backups, restore and the Kelvo import.
namespace quenvar::texts::backup {

QUENVAR_TEXT(title, "Backup and restore", "پشتیبان‌گیری و بازیابی", "بیک اپ او بیا راګرځول");
QUENVAR_TEXT(makeHeading, "Back up this device's data", "از معلومات این دستگاه پشتیبان بگیرید",
             "د دې وسیلې د معلوماتو بیک اپ واخلئ");
// Promises a copy of the whole local database, not of one business, which is why confirmQuestion
// speaks of replacing all data on the device.
QUENVAR_TEXT(makeText,
             "Saves a complete copy of the local database to a file you choose. Keep it in a safe "
             "place.",
             "یک نسخهٔ کامل دیتابیس محلی را در فایلی که انتخاب می‌کنید ذخیره می‌کند. آن را در "
             "جای امن نگه دارید.",
             "د محلي ډیټابیس بشپړه کاپي په هغه فایل کې ساتي چې تاسې یې ټاکئ. په خوندي ځای کې یې "
             "وساتئ.");
QUENVAR_TEXT(passwordLabel, "Backup password", "رمز پشتیبان", "د بیک اپ پټنوم");
// The password is recommended, not required, so the text has to state both sides: without one the
// file is open to whoever holds it, and with a forgotten one the backup is lost.
QUENVAR_TEXT(passwordHint,
             "Recommended. Without the password nobody can open the file. If you forget it, the "
             "backup cannot be used.",
             "پیشنهاد می‌شود. بدون رمز هیچ‌کس نمی‌تواند فایل را باز کند. اگر آن را فراموش کنید، "
             "پشتیبان قابل استفاده نیست.",
             "سپارښتنه کېږي. له پټنوم پرته هېڅوک فایل نشي پرانیستلی. که یې هېر کړئ، بیک اپ نه "
             "کارېږي.");
// The minimum of 6 belongs to backup passwords; the account rule in auth::passwordHint asks for
// 10. The number is written into each string, as "6" and "۶", so a new limit must be changed in
// three places.
QUENVAR_TEXT(passwordTooShort, "At least 6 characters", "دست‌کم ۶ حرف", "لږ تر لږه ۶ توري");
QUENVAR_TEXT(repeatLabel, "Repeat the password", "رمز را تکرار کنید", "پټنوم بیا ولیکئ");
// Catching a typing slip matters more here than at sign-in, because passwordHint warns that a
// backup with an unknown password cannot be used.
QUENVAR_TEXT(repeatMismatch, "The two entries are not the same.", "دو ورودی یکسان نیستند.",
             "دواړه لیکنې یو شان نه دي.");
QUENVAR_TEXT(save, "Save to a file", "ذخیره در فایل", "په فایل کې ساتل");
QUENVAR_TEXT(share, "Send or upload", "ارسال یا آپلود", "لېږل یا پورته کول");
// Gives the reason to send a copy elsewhere: a file that stays on the device is lost together with
// it, as autoText also says of the automatic copies.
QUENVAR_TEXT(shareNote,
             "Send the backup to Google Drive, WhatsApp or email so it survives if this device is "
             "lost.",
             "پشتیبان را به گوگل درایو، WhatsApp یا ایمیل بفرستید تا اگر این دستگاه گم شد، باقی "
             "بماند.",
             "بیک اپ ګوګل ډرایو، WhatsApp یا برېښنالیک ته ولېږئ چې که دا وسیله ورکه شي، پاتې "
             "شي.");
QUENVAR_TEXT(autoTitle, "Automatic backups on this device", "پشتیبان‌های خودکار در این دستگاه",
             "په دې وسیله کې اتومات بیک اپونه");
// Both numbers are fixed in the wording: one copy a day, kept for 7 days. A mistake noticed ten
// days later is already in all seven copies, so the text offers help only with recent ones.
QUENVAR_TEXT(autoText,
             "One copy a day, the last 7 days. They help after a mistake, not if the device is "
             "lost.",
             "روزی یک نسخه، ۷ روز اخیر. پس از یک اشتباه کمک می‌کنند، نه وقتی دستگاه گم شود.",
             "ورځې کې یوه کاپي، وروستۍ ۷ ورځې. له تېروتنې وروسته مرسته کوي، نه کله چې وسیله ورکه "
             "شي.");
QUENVAR_TEXT(noBackups, "No backups yet.", "هنوز پشتیبانی نیست.", "تر اوسه بیک اپ نشته.");
// The unit is part of the text, so {size} takes the bare number: 340 gives "340 KB". A value that
// brings its own unit would show it twice.
QUENVAR_TEXT(sizeKb, "{size} KB", "{size} کیلوبایت", "{size} کیلوبایټ");
QUENVAR_TEXT(restore, "Restore", "بازیابی", "بیا راګرځول");
QUENVAR_TEXT(restoreFileTitle, "Restore from a file", "بازیابی از فایل", "له فایل څخه بیا راګرځول");
// The two placeholders keep the names of the file kinds out of the translations, so a changed name
// needs no edit in the three strings.
QUENVAR_TEXT(restoreFileText, "Choose a Tolumbra backup ({encrypted} or {plain}).",
             "یک پشتیبان تولمبرا را انتخاب کنید ({encrypted} یا {plain}).",
             "د تولمبرا یو بیک اپ وټاکئ ({encrypted} یا {plain}).");
QUENVAR_TEXT(kelvoTitle, "Import from Kelvo", "وارد کردن از Kelvo", "له Kelvo څخه راوړل");
// Lists the same five kinds of record that kelvoDoneLine counts after the import. A kind added to
// one belongs in the other too.
QUENVAR_TEXT(kelvoText,
             "Bring customers, debts, payments, income and expenses from a Kelvo backup "
             "({extension}).",
             "مشتریان، قرض‌ها، پرداخت‌ها، عواید و مصارف را از پشتیبان Kelvo بیاورید "
             "({extension}).",
             "پېرودونکي، پورونه، ورکړې، عاید او لګښتونه د Kelvo له بیک اپ څخه راوړئ "
             "({extension}).");
QUENVAR_TEXT(saved, "Backup saved: {path}", "پشتیبان ذخیره شد: {path}", "بیک اپ وساتل شو: {path}");
// A restore replaces and does not merge: what is on the device now gives way to the backup's
// content. The import further down works the other way and adds to a business.
QUENVAR_TEXT(confirmQuestion, "Replace all data on this device with this backup?",
             "همهٔ معلومات این دستگاه با این پشتیبان جایگزین شود؟",
             "د دې وسیلې ټول معلومات د دې بیک اپ سره بدل شي؟");
// Together with confirmCounts this lets the user recognise the backup before anything is replaced,
// for instance by a business name that is missing.
QUENVAR_TEXT(confirmBusinesses, "Businesses: {names}", "کسب‌وکارها: {names}", "سوداګرۍ: {names}");
// The separator belongs to the language: a middle dot in English, an Arabic comma in the other
// two. With 120 and 3400 the English line reads "Customers: 120 · Transactions: 3400".
QUENVAR_TEXT(confirmCounts, "Customers: {customers} · Transactions: {transactions}",
             "مشتریان: {customers}، معاملات: {transactions}",
             "پېرودونکي: {customers}، راکړې ورکړې: {transactions}");
// States an order that must hold: the copy of the current data is written before the replacement
// starts. Written afterwards, it would contain the restored data and offer no way back.
QUENVAR_TEXT(confirmSafety, "The current data is saved first as a before-restore copy.",
             "معلومات فعلی نخست به‌عنوان نسخهٔ پیش از بازیابی ذخیره می‌شود.",
             "اوسني معلومات لومړی د بیا راګرځولو نه مخکې کاپي په توګه ساتل کېږي.");
// Applies to the choice in useBackupServer: the current session belongs to the present server, so
// it ends before the address changes.
QUENVAR_TEXT(confirmSignOut, "With the backup's server you will be signed out first.",
             "با سرور پشتیبان، نخست از حساب خارج می‌شوید.",
             "د بیک اپ له سرور سره به لومړی له حساب څخه ووځئ.");
// A backup that names another server than this device uses: both addresses, and the choice.
QUENVAR_TEXT(confirmServers,
             "This backup names another server.\nServer in the backup: {backup}\nThis device's "
             "server: {current}\nKeep this device's server unless you trust the backup's: your "
             "next sign-in sends your password there.",
             "این پشتیبان سرور دیگری را نام می‌برد.\nسرور در پشتیبان: {backup}\nسرور این "
             "دستگاه: "
             "{current}\nسرور این دستگاه را نگه دارید مگر آنکه به سرور پشتیبان اعتماد دارید: ورود "
             "بعدی شما رمزتان را به آنجا می‌فرستد.",
             "دا بیک اپ بل سرور یادوي.\nپه بیک اپ کې سرور: {backup}\nد دې وسیلې سرور: "
             "{current}\nد دې وسیلې سرور وساتئ مګر دا چې د بیک اپ پر سرور باور لرئ: ستاسو "
             "راتلونکی ننوتل ستاسو پټنوم هلته لېږي.");
// This label and useBackupServer both go on with the restore and differ only in the server used
// afterwards. Neither of them means cancel.
QUENVAR_TEXT(keepServer, "Restore, keep this server", "بازیابی با همین سرور",
             "بیا راګرځول، همدا سرور وساتئ");
QUENVAR_TEXT(useBackupServer, "Restore, use the backup's server", "بازیابی با سرور پشتیبان",
             "بیا راګرځول، د بیک اپ سرور وکاروئ");
// Reads as a value and not as a sentence. Put in for {current} in confirmServers it gives "This
// device's server: none (this device only)".
QUENVAR_TEXT(noServer, "none (this device only)", "هیچ (فقط همین دستگاه)",
             "هېڅ (یوازې همدا وسیله)");
// Names both possible causes, so a correct password is not blamed when the file itself was
// altered. The text damaged leaves the password out.
QUENVAR_TEXT(wrongPassword, "Wrong password, or the file was changed.",
             "رمز نادرست است یا فایل تغییر کرده است.", "پټنوم غلط دی یا فایل بدل شوی دی.");
// Updating helps here, unlike with damaged: the file is sound but made by a later version than the
// one reading it.
QUENVAR_TEXT(newerVersion, "This backup was made by a newer Tolumbra. Update the app first.",
             "این پشتیبان با نسخهٔ جدیدتر تولمبرا ساخته شده است. نخست برنامه را به‌روز کنید.",
             "دا بیک اپ د تولمبرا په نوې نسخه جوړ شوی. لومړی اپ تازه کړئ.");
QUENVAR_TEXT(damaged, "The backup file is damaged.", "فایل پشتیبان خراب است.",
             "د بیک اپ فایل خراب دی.");
// The order matters because a restore replaces the local data: changes that exist only on this
// device would go with it. Once synced, they are on the server as well.
QUENVAR_TEXT(unsentChanges,
             "Some changes have not been sent to the server yet. Sync first, then restore.",
             "برخی تغییرات هنوز به سرور فرستاده نشده‌اند. نخست همگام‌سازی کنید، سپس بازیابی.",
             "ځینې بدلونونه لا سرور ته نه دي لېږل شوي. لومړی همغږي وکړئ، بیا یې راوګرځوئ.");
QUENVAR_TEXT(notABackup, "This is not a Tolumbra backup file.",
             "این فایل پشتیبان تولمبرا نیست.", "دا د تولمبرا د بیک اپ فایل نه دی.");
// {size} is the space still to be freed, in whole words "Free {size} MB", not the total needed. If
// a restore needs 500 MB and 380 are free, the number to show is 120.
QUENVAR_TEXT(noSpace,
             "There is not enough free space on this device to restore this backup. Free {size} "
             "MB and try again.",
             "برای بازیابی این پشتیبان، فضای خالی کافی روی این دستگاه نیست. {size} مگابایت را "
             "خالی کنید و دوباره تلاش کنید.",
             "په دې وسیله کې د دې بیک اپ د راګرځولو لپاره کافي خالي ځای نشته. {size} میګابایټه "
             "خالي کړئ او بیا هڅه وکړئ.");
// Names the limit of 1 GB in each string, so the wording must move with the limit. The general
// errors::fileTooLarge gives no number.
QUENVAR_TEXT(tooLarge, "The file is too large to be read (more than 1 GB).",
             "فایل برای خواندن بیش از حد بزرگ است (بیش از ۱ گیگابایت).",
             "فایل د لوستلو لپاره ډېر لوی دی (له ۱ ګیګابایټ څخه زیات).");

// The Kelvo import.
QUENVAR_TEXT(kelvoIntro,
             "Choose the backup file made by Kelvo. Nothing is saved until you press Import. In "
             "Kelvo, Debit means the customer owes and Credit means the customer paid.",
             "فایل پشتیبانی را که Kelvo ساخته است انتخاب کنید. تا دکمهٔ وارد کردن را نزنید، چیزی "
             "ذخیره نمی‌شود. در Kelvo، بدهکار یعنی مشتری قرض‌دار است و بستانکار یعنی مشتری پرداخته "
             "است.",
             "هغه بیک اپ فایل وټاکئ چې Kelvo جوړ کړی. تر څو چې راوړل ونه کیکاږئ، هېڅ نه ساتل کېږي. "
             "په Kelvo کې، پوروړی دا معنا لري چې پېرودونکی پور لري او پور ورکوونکی دا چې "
             "پېرودونکي ورکړه کړې.");
QUENVAR_TEXT(kelvoPick, "Choose Kelvo file", "انتخاب فایل Kelvo", "د Kelvo فایل ټاکل");
QUENVAR_TEXT(kelvoPickAnother, "Choose another file", "انتخاب فایل دیگر", "بل فایل ټاکل");
// The number finished comes first in all three languages: 40 and 120 give "40 of 120".
QUENVAR_TEXT(kelvoProgress, "{done} of {total}", "{done} از {total}", "{done} له {total} څخه");
QUENVAR_TEXT(kelvoDoneTitle, "Import finished", "وارد کردن پایان یافت", "راوړل پای ته ورسېدل");
// Takes five separate counts. Leaving one unfilled would show its name in braces in the middle of
// the sentence.
QUENVAR_TEXT(kelvoDoneLine,
             "{customers} customers, {debts} debts, {payments} payments, {incomes} income and "
             "{expenses} expense entries.",
             "{customers} مشتری، {debts} قرض، {payments} پرداخت، {incomes} عاید و {expenses} "
             "مصرف.",
             "{customers} پېرودونکي، {debts} پورونه، {payments} ورکړې، {incomes} عاید او "
             "{expenses} لګښتونه.");
QUENVAR_TEXT(kelvoCustomers, "Customers", "مشتریان", "پېرودونکي");
// Carries a count, unlike kelvoCustomers, which is the bare word.
QUENVAR_TEXT(kelvoPreviewCustomers, "Customers: {count}", "مشتریان: {count}", "پېرودونکي: {count}");
// {count} is the number of entries and {total} their sum, so three debts of 100 give "3 · 300".
// The words in brackets tie the foreign term to its meaning for the customer, as kelvoIntro
// explains it.
QUENVAR_TEXT(kelvoPreviewDebit, "Debit (customer owes): {count} · {total}",
             "بدهکار (مشتری قرض‌دار است): {count}، {total}",
             "پوروړی (پېرودونکی پور لري): {count}، {total}");
// The counterpart of kelvoPreviewDebit. Exchanging the two glosses would present payments as
// debts, and the user checks the preview by these words.
QUENVAR_TEXT(kelvoPreviewCredit, "Credit (customer paid): {count} · {total}",
             "بستانکار (مشتری پرداخته است): {count}، {total}",
             "پور ورکوونکی (پېرودونکي ورکړه کړې): {count}، {total}");
QUENVAR_TEXT(kelvoPreviewIncome, "Income: {count} · {total}", "عاید: {count}، {total}",
             "عاید: {count}، {total}");
QUENVAR_TEXT(kelvoPreviewExpenses, "Expenses: {count} · {total}", "مصارف: {count}، {total}",
             "لګښتونه: {count}، {total}");
// No rate is applied: 1000 in the file stays 1000 in {currency}. The colon at the end leads into
// the currency names found in the file.
QUENVAR_TEXT(kelvoCopiedInto,
             "Amounts are copied as they are into {currency}. Currency names found in Kelvo:",
             "مبالغ همان‌طور که هستند به {currency} کاپی می‌شوند. نام‌های اسعار در Kelvo:",
             "مبلغونه لکه څنګه چې دي {currency} ته کاپي کېږي. په Kelvo کې د اسعارو نومونه:");
// Warns of a real change in meaning: 50 in one currency and 50 in another both become 50 in the
// business currency, so their sum is no longer comparable with the source.
QUENVAR_TEXT(kelvoSeveralCurrencies,
             "This file uses more than one currency. They are not converted: every amount is "
             "recorded in the business currency.",
             "این فایل بیش از یک اسعار دارد. تبدیل نمی‌شوند: هر مبلغ به اسعار کسب‌وکار ثبت می‌شود.",
             "دا فایل له یوې څخه زیاتې اسعارې لري. نه بدلېږي: هر مبلغ د سوداګرۍ په اسعارو ثبتېږي.");
// Heads the list whose rows have the form of kelvoSkippedLine, so rows left out are shown with
// their reason and not dropped silently.
QUENVAR_TEXT(kelvoSkippedCount, "{count} rows cannot be imported:",
             "{count} ردیف وارد نمی‌شود:", "{count} کرښې نشي راوړل کېدای:");
// The same in all three languages because it holds only placeholders; the language comes in
// through {reason}. Table "debts", id 17 and kelvoBadDate give "debts #17: the date cannot be
// read".
QUENVAR_TEXT(kelvoSkippedLine, "{table} #{id}: {reason}", "{table} #{id}: {reason}",
             "{table} #{id}: {reason}");
// This and the next three are reasons for kelvoSkippedLine. They follow a colon, hence the
// lower-case start and no full stop.
QUENVAR_TEXT(kelvoUnknownType, "neither Debit nor Credit", "نه بدهکار است و نه بستانکار",
             "نه پوروړی دی او نه پور ورکوونکی");
QUENVAR_TEXT(kelvoBadDate, "the date cannot be read", "تاریخ خوانده نمی‌شود", "نېټه نه لوستل کېږي");
QUENVAR_TEXT(kelvoZeroAmount, "the amount is zero", "مبلغ صفر است", "مبلغ صفر دی");
// For a row that points to a customer the file does not contain, so there is nobody to book the
// amount to.
QUENVAR_TEXT(kelvoUnknownCustomer, "its customer is missing", "مشتری آن موجود نیست",
             "د هغې پېرودونکی نشته");
// Explains why an unfamiliar cash account appears: imported movements pass through it, so the
// balance of the user's own cash account is not altered by old entries.
QUENVAR_TEXT(kelvoCashNote,
             "Money movements go through a cash account named «Kelvo», so your own cash and "
             "income stay as they are.",
             "حرکت‌های پول از یک صندوق به نام «Kelvo» می‌گذرد، تا صندوق و عواید خود شما همان‌طور "
             "بمانند.",
             "د پیسو خوځښتونه د «Kelvo» په نوم یو صندوق څخه تېرېږي، چې ستاسې خپل صندوق او عاید "
             "همداسې پاتې شي.");
// Asks for what the source file may lack. kelvoMobileInvalid is the answer to a number that does
// not pass.
QUENVAR_TEXT(kelvoMobilesHeading, "These customers need a mobile number in Tolumbra:",
             "این مشتریان در تولمبرا به شمارهٔ موبایل نیاز دارند:",
             "دې پېرودونکو ته په تولمبرا کې د موبایل شمېرې اړتیا ده:");
QUENVAR_TEXT(kelvoMobileInvalid, "Enter a valid mobile number", "شمارهٔ موبایل درست وارد کنید",
             "سمه ګرځنده شمېره ولیکئ");
// Leads into the two targets, kelvoIntoOpen and kelvoIntoNew; kelvoBusinessName and kelvoCurrency
// are details a new business needs.
QUENVAR_TEXT(kelvoImportInto, "Import into", "وارد کردن در", "راوړل یې په");
QUENVAR_TEXT(kelvoIntoOpen, "The open business: {name}", "کسب‌وکار باز: {name}",
             "پرانیستې سوداګري: {name}");
QUENVAR_TEXT(kelvoIntoNew, "A new business on this device", "یک کسب‌وکار تازه در این دستگاه",
             "په دې وسیله کې نوې سوداګري");
QUENVAR_TEXT(kelvoBusinessName, "Business name", "نام کسب‌وکار", "د سوداګرۍ نوم");
QUENVAR_TEXT(kelvoCurrency, "Currency", "اسعار", "اسعار");
QUENVAR_TEXT(kelvoImport, "Import", "وارد کردن", "راوړل");
// Promises that a repeated import skips entries already brought in. If 80 of 100 were imported
// before, a second run adds 20.
QUENVAR_TEXT(kelvoAgainNote, "Importing the same file again adds only what was not imported yet.",
             "وارد کردن دوبارهٔ همین فایل فقط آنچه را که هنوز وارد نشده اضافه می‌کند.",
             "د همدې فایل بیا راوړل یوازې هغه زیاتوي چې لا نه دي راوړل شوي.");
// Names the target business, the last point at which a wrong choice can be noticed before entries
// are written.
QUENVAR_TEXT(kelvoConfirm, "Import this Kelvo file into «{name}»?",
             "این فایل Kelvo در «{name}» وارد شود؟", "دا د Kelvo فایل «{name}» ته راوړل شي؟");
QUENVAR_TEXT(kelvoNotKelvo, "This is not a Kelvo backup file.", "این فایل پشتیبان Kelvo نیست.",
             "دا د Kelvo د بیک اپ فایل نه دی.");

}  // namespace quenvar::texts::backup
