/*
 * Words three matters: a sync run that failed, changes that clashed with the server or were
 * refused by it, and the move of a business from this device to the central database. Entries run
 * English, Dari, Pashto, with slots in braces that are told apart by name. The move's texts follow
 * its course: sign in, confirm, prepare, upload, verify. A mismatch then leads back to sending, so
 * uploading and verifying may happen more than once before the move is complete.
 */
#pragma once

#include "localization/text.h"

// The texts of server sync that are not a screen's own.
namespace quenvar::texts::sync {

// A page of the server's changes that this device could not save (the code "sync_page_failed").
QUENVAR_TEXT(pageFailed,
             "Changes from the server could not be saved on this device. The next sync will try "
             "again.",
             "تغییرات سرور در این دستگاه ذخیره نشد. همگام‌سازی بعدی دوباره کوشش "
             "می‌کند.",
             "د سرور بدلونونه په دې وسیله کې خوندي نه شول. راتلونکې همغږي به بیا هڅه وکړي.");

// A run that stopped because of a failure on this device (the code "sync_failed").
QUENVAR_TEXT(runFailed,
             "Sync stopped because of a problem on this device. It will try again later.",
             "همگام‌سازی به‌خاطر مشکلی در این دستگاه متوقف شد. بعداً دوباره کوشش می‌کند.",
             "همغږي د دې وسیلې د یوې ستونزې له امله ودرېده. وروسته به بیا هڅه وکړي.");

// ---- the sync issues screen ----
QUENVAR_TEXT(issuesTitle, "Sync issues", "مشکلات همگام‌سازی", "د همغږۍ ستونزې");
// Fits an empty list only for a business that uses a server. A business kept on the device has no
// issues either, but nothing of it was synchronized, so issuesDeviceBook stands for that case.
QUENVAR_TEXT(issuesEmpty, "Everything is synchronized.", "همه چیز همگام شده است.",
             "هر څه همغږي شوي دي.");
// A device-mode business: its book stays on this device, nothing is sent anywhere.
QUENVAR_TEXT(issuesDeviceBook,
             "This business's book is kept on this device only. Nothing is sent to a server, so "
             "there is nothing to synchronize.",
             "دفتر این کسب‌وکار فقط روی همین دستگاه نگه داشته می‌شود. چیزی به "
             "سرور "
             "فرستاده "
             "نمی‌شود، پس چیزی برای همگام‌سازی نیست.",
             "د دې سوداګرۍ کتاب یوازې په همدې وسیله ساتل کېږي. سرور ته څه نه لېږل کېږي، نو د "
             "همغږۍ لپاره څه نشته.");
// Tells how far the undoing reaches. If a phone number was changed here and the server refused it,
// keeping the server version gives up this device's edit; what the server holds stays as it was.
QUENVAR_TEXT(issuesNote,
             "Keeping the server version undoes this change on this device only. Records the "
             "server has accepted are not affected.",
             "نگه‌داشتن نسخهٔ سرور این تغییر را فقط در این دستگاه برمی‌گرداند. بر ریکاردهایی که "
             "سرور پذیرفته است اثری ندارد.",
             "د سرور نسخه ساتل دا بدلون یوازې په دې وسیله کې بېرته اخلي. هغه ریکارډونه چې سرور "
             "منلي دي اغېزمن نه کېږي.");
QUENVAR_TEXT(entityCustomers, "Customers", "مشتریان", "پیرودونکي");
QUENVAR_TEXT(entitySuppliers, "Suppliers", "فروشندگان", "پلورونکي");
QUENVAR_TEXT(entityTransactions, "Transactions", "معاملات", "راکړې ورکړې");
// The record was also changed elsewhere, so two versions compete. In statusRejected there is no
// second version: the server turned down the change itself.
QUENVAR_TEXT(statusConflict, "Changed on another device", "در دستگاه دیگری تغییر کرده",
             "په بله وسیله کې بدل شوی");
QUENVAR_TEXT(statusRejected, "Refused by the server", "سرور نپذیرفت", "سرور ونه منله");
QUENVAR_TEXT(keepServer, "Keep server version", "نسخهٔ سرور را نگه دار", "د سرور نسخه وساته");
// "My version" is the one on this device. It is the counterpart of keepServer, which gives that
// version up.
QUENVAR_TEXT(sendMine, "Send my version", "نسخهٔ من را بفرست", "زما نسخه ولېږه");
// The first of three results where the change is given up but the party has to stay. Here
// transactions refer to it, and removing it would leave them pointing at a party that no longer
// exists.
QUENVAR_TEXT(keptUsedInTransactions,
             "The change was dropped. The party stays on this device because its transactions "
             "name it.",
             "تغییر کنار گذاشته شد. این طرف حساب در این دستگاه می‌ماند، چون معاملاتش به آن اشاره "
             "دارند.",
             "بدلون پرېښودل شو. دا لوری په دې وسیله کې پاتې کېږي، ځکه چې راکړې ورکړې یې نوموي.");
// The same result for another reason: items name the party as their supplier, which can hold even
// when it has no transactions.
QUENVAR_TEXT(keptUsedByItems,
             "The change was dropped. The party stays on this device because items name it as "
             "their supplier.",
             "تغییر کنار گذاشته شد. این طرف حساب در این دستگاه می‌ماند، چون اجناس آن "
             "را "
             "فروشندهٔ خود می‌دانند.",
             "بدلون پرېښودل شو. دا لوری په دې وسیله کې پاتې کېږي، ځکه چې توکي یې خپل پلورونکی "
             "بولي.");
// Here the tie is to another party, so removing this one would leave the other linked to nothing.
QUENVAR_TEXT(keptLinked,
             "The change was dropped. The party stays on this device because it is linked to "
             "another party.",
             "تغییر کنار گذاشته شد. این طرف حساب در این دستگاه می‌ماند، چون به طرف دیگری وصل است.",
             "بدلون پرېښودل شو. دا لوری په دې وسیله کې پاتې کېږي، ځکه چې له بل لوري سره تړلی دی.");
// The slot ends the text, with no full stop after it, because a message put in for {error}, such
// as runFailed, brings its own.
QUENVAR_TEXT(lastRunFailed, "Last sync: {error}", "آخرین همگام‌سازی: {error}",
             "وروستۍ همغږي: {error}");

// ---- the migration screen ----
QUENVAR_TEXT(migrationTitle, "Move to the central database", "انتقال به دیتابیس مرکزی",
             "مرکزي ډیټابیس ته لېږد");
// The move goes one way and once: a business already in the central database has nothing left to
// copy.
QUENVAR_TEXT(migrationAlreadyCloud, "This business already uses the central database.",
             "این کسب‌وکار از قبل از دیتابیس مرکزی استفاده می‌کند.",
             "دا سوداګري دمخه مرکزي ډیټابیس کاروي.");
// Signing in comes first because the copy needs an account to belong to. The data stays on this
// device until the check has passed, so a move broken off halfway leaves the book whole.
QUENVAR_TEXT(migrationSignInPrompt,
             "Sign in to a server account, or create one, to move this business. Its data stays "
             "on this device until the move has been verified.",
             "برای انتقال این کسب‌وکار به حساب سرور وارد شوید یا یک حساب بسازید. معلومات آن تا "
             "تأیید انتقال در این دستگاه می‌ماند.",
             "د دې سوداګرۍ د لېږد لپاره د سرور حساب ته ننوځئ یا یو جوړ کړئ. معلومات یې تر هغه "
             "په دې وسیله کې پاتې کېږي چې لېږد تایید شي.");
// Comes before signing in: without a known server there is nothing to sign in to.
QUENVAR_TEXT(migrationConnectServer, "Connect to a server", "وصل شدن به سرور", "له سرور سره نښلول");
QUENVAR_TEXT(migrationSignIn, "Sign in", "ورود", "ننوتل");
QUENVAR_TEXT(migrationRegister, "No account yet? Register", "هنوز حساب ندارید؟ ثبت نام کنید",
             "لا حساب نه لرئ؟ نوم لیکنه وکړئ");
QUENVAR_TEXT(migrationHeading, "Move \u201c{name}\u201d to the central database",
             "انتقال «{name}» به دیتابیس مرکزی", "مرکزي ډیټابیس ته د «{name}» لېږد");
// Balances are compared as well as counts because counts alone can agree by chance: amounts of
// 100, 200 and 300 against 100, 200 and 350 are three records on both sides, but the sums are 600
// and 650.
QUENVAR_TEXT(
    migrationExplanation,
    "Every customer, supplier, transaction, payment and setting is copied to the central "
    "database with the same identifiers, numbers and dates. The server then compares the "
    "record counts and every balance with this device. Nothing is deleted from this "
    "device.",
    "هر مشتری، فروشنده، معامله، پرداخت و تنظیم با همان شناسه‌ها، شماره‌ها و "
    "تاریخ‌ها "
    "به دیتابیس مرکزی کاپی می‌شود. سپس سرور تعداد ریکاردها و هر بیلانس را با این "
    "دستگاه "
    "مقایسه می‌کند. هیچ چیزی از این دستگاه حذف نمی‌شود.",
    "هر پیرودونکی، پلورونکی، راکړه ورکړه، تادیه او تنظیم د همغو پېژندنو، شمېرو او "
    "نېټو سره مرکزي ډیټابیس ته کاپي کېږي. بیا سرور د ریکارډونو شمېر او هر بیلانس له دې "
    "وسیلې سره پرتله کوي. له دې وسیلې هېڅ شی نه ړنګېږي.");
QUENVAR_TEXT(migrationConfirm, "Yes, move this business to the central database",
             "بله، این کسب‌وکار به دیتابیس مرکزی منتقل شود",
             "هو، دا سوداګري مرکزي ډیټابیس ته ولېږدوه");
// Pashto names {total} before {done}, the reverse of English and Dari, so values must be put in by
// name. With 40 of 250 sent, filling the slots by position would tell a Pashto reader that 250 of
// 40 are done.
QUENVAR_TEXT(migrationUploading, "Uploading {done} of {total} records\u2026",
             "بارگذاری {done} از {total} ریکارد\u2026",
             "له {total} ریکارډونو څخه {done} پورته کېږي\u2026");
QUENVAR_TEXT(migrationVerifying, "Verifying counts and balances\u2026",
             "بررسی تعدادها و بیلانس‌ها\u2026", "د شمېرو او بیلانسونو کتنه\u2026");
QUENVAR_TEXT(migrationPreparing, "Preparing\u2026", "آماده‌سازی\u2026", "چمتو کول\u2026");
// Not an end but a pause. If the server counts 247 records and the device 250, continuing sends
// the missing three; the device still has its copy of all of them.
QUENVAR_TEXT(migrationMismatch,
             "The server's totals do not match this device yet. Nothing was lost: continuing the "
             "move sends the missing records.",
             "مجموعه‌های سرور هنوز با این دستگاه برابر نیست. چیزی از دست نرفته است: ادامهٔ انتقال "
             "ریکاردهای باقی‌مانده را می‌فرستد.",
             "د سرور مجموعې لا له دې وسیلې سره سمې نه دي. هېڅ شی ورک شوی نه دی: د لېږد دوام "
             "پاتې ریکارډونه لېږي.");
// Claims that every record and balance was verified, so it may follow only a comparison that
// agreed; otherwise migrationMismatch applies. From here on the business synchronizes, and
// issuesDeviceBook no longer describes it.
QUENVAR_TEXT(migrationCompleted,
             "The move is complete. Every record and balance was verified, and this business now "
             "synchronizes with the central database.",
             "انتقال کامل شد. هر ریکارد و بیلانس تأیید شد و این کسب‌وکار اکنون با دیتابیس مرکزی "
             "همگام می‌شود.",
             "لېږد بشپړ شو. هر ریکارډ او بیلانس تایید شو، او دا سوداګري اوس له مرکزي ډیټابیس سره "
             "همغږي کېږي.");
QUENVAR_TEXT(migrationStart, "Start the move", "شروع انتقال", "لېږد پیل کړئ");
// For a move already begun, as after a mismatch: it goes on with the records still missing, while
// migrationStart begins one.
QUENVAR_TEXT(migrationContinue, "Continue the move", "ادامهٔ انتقال", "لېږد ته دوام ورکړئ");
QUENVAR_TEXT(migrationDone, "Done", "تمام", "بشپړ");

}  // namespace quenvar::texts::sync
