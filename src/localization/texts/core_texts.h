// The user's texts of failures (describeError in core/describe_error.h).
#pragma once

#include "localization/text.h"

namespace quenvar::texts::errors {

// Names no cause, so it suits a failure for which none of the more exact texts below fits.
QUENVAR_TEXT(unexpected, "An unexpected error occurred. Please try again.",
             "یک خطای غیرمنتظره رخ داد. لطفاً دوباره کوشش کنید.",
             "یوه ناڅاپي ستونزه رامنځته شوه. مهرباني وکړئ بیا هڅه وکړئ.");
QUENVAR_TEXT(currentPasswordIncorrect, "The current password is incorrect",
             "رمز عبور فعلی نادرست است", "اوسنی پټنوم سم نه دی");
// A server is set up but cannot be reached; noServer is for a device that has none. The remedies
// differ: check the connection here, set up a server there.
QUENVAR_TEXT(network, "Cannot reach the server. Check your internet connection.",
             "به سرور دسترسی ممکن نیست. اتصال انترنت خود را بررسی کنید.",
             "سرور ته رسېدل ممکن نه دي. د انټرنېټ اړیکه مو وګورئ.");
// The arrow points left in the Persian and Pashto strings, because they run from right to left and
// arrow characters are not mirrored by the display.
QUENVAR_TEXT(noServer, "No server is set up on this device. Connect one in Settings → Server.",
             "در این دستگاه سروری تنظیم نشده است. در تنظیمات ← سرور یک سرور وصل کنید.",
             "په دې وسیله کې هېڅ سرور نه دی ټاکل شوی. په تنظیماتو ← سرور کې یو سرور ونښلوئ.");
// Guards against a business that nobody can manage. With two owners one can step down; with one,
// another must be made owner first.
QUENVAR_TEXT(
    lastOwner, "A business must keep at least one active owner",
    "هر کسب‌وکار باید دست‌کم یک مالک فعال داشته باشد",
    "هره سوداګري باید لږ تر لږه یو فعال مالک ولري");
QUENVAR_TEXT(ownerRequired, "Only an owner can do this",
             "فقط مالک می‌تواند این کار را انجام دهد",
             "یوازې مالک دا کار کولای شي");
// Stops users from raising their own rights or locking themselves out by mistake.
QUENVAR_TEXT(
    cannotModifySelf, "You cannot change your own role or access",
    "شما نمی‌توانید نقش یا دسترسی خود را تغییر دهید",
    "تاسو خپل رول یا لاسرسی نشئ بدلولای");
QUENVAR_TEXT(alreadyMember, "This user is already a member", "این کاربر از قبل عضو است",
             "دا کارن دمخه غړی دی");
QUENVAR_TEXT(userNotFound, "No user with this username exists",
             "کاربری با این نام کاربری وجود ندارد", "په دې کارن نوم هېڅ کارن نشته");
// Gives the order to follow: move the members to another role first, and then the role is free to
// be changed.
QUENVAR_TEXT(roleInUse, "This role is assigned to members. Change their role first.",
             "این نقش به اعضا داده شده است. نخست نقش آن‌ها را تغییر "
             "دهید.",
             "دا رول غړو ته ورکړل شوی دی. لومړی د هغوی رول بدل کړئ.");
QUENVAR_TEXT(roleNameTaken, "A role with this name already exists",
             "نقشی با این نام از قبل وجود دارد", "په دې نوم یو رول دمخه شته");
// Only reports the missing rate; exchangeRateRequired goes further and asks the user to enter one.
QUENVAR_TEXT(exchangeRateNotFound, "No exchange rate is recorded for this date",
             "برای این تاریخ هیچ نرخ تبادله‌ای ثبت نشده است",
             "د دې نېټې لپاره د تبادلې نرخ نه دی ثبت شوی");
QUENVAR_TEXT(baseCurrencyRequired, "The base currency cannot be disabled",
             "واحد پول اساسی را نمی‌توان غیرفعال کرد",
             "اساسي اسعار غیرفعال کېدای نشي");
// Existing amounts were recorded under the old setting, so changing it afterwards would alter what
// they mean.
QUENVAR_TEXT(businessHasFinancialData,
             "Cannot be changed after transactions or exchange rates have been recorded",
             "پس از ثبت معاملات یا نرخ‌های تبادله قابل تغییر "
             "نیست",
             "د معاملو یا د تبادلې د نرخونو له ثبتولو وروسته نشي بدلېدای");
QUENVAR_TEXT(fileTooLarge, "The file is too large", "فایل بیش از حد بزرگ است", "فایل ډېر لوی دی");
// Explains why the user is stopped right after signing in: the temporary password has to be
// replaced before work can go on.
QUENVAR_TEXT(
    passwordChangeRequired,
    "Your account was created with a temporary password. Choose a new password to continue.",
    "حساب شما با یک رمز عبور موقت ساخته شده است. برای ادامه یک رمز عبور نو انتخاب کنید.",
    "ستاسو حساب په لنډمهاله پټنوم جوړ شوی دی. د دوام لپاره نوی پټنوم وټاکئ.");
QUENVAR_TEXT(exchangeRateRequired, "No exchange rate is saved for this date. Enter a rate.",
             "برای این تاریخ نرخ تبادله ذخیره نشده است. یک نرخ وارد کنید.",
             "د دې نېټې لپاره د تبادلې نرخ نه دی خوندي شوی. یو نرخ ولیکئ.");
// Belongs with draftsInPeriod and earlierYearOpen, which name what must be done before a year can
// be closed; this one applies once it has been.
QUENVAR_TEXT(periodClosed, "This fiscal year is closed", "این سال مالی بسته شده است",
             "دا مالي کال تړل شوی دی");
// Undoing a transaction while payments are still applied to it would leave them settling nothing.
// So the payments go first, then the transaction.
QUENVAR_TEXT(hasAllocations,
             "Payments are applied to this transaction. Reverse those payments first.",
             "پرداخت‌هایی به این معامله تخصیص یافته است. نخست آن پرداخت‌ها را برگشت "
             "دهید.",
             "پر دې معامله تادیات لګول شوي دي. لومړی هغه تادیات بېرته وګرځوئ.");
// Archiving an account that still has a balance would put an open debt out of sight, so it has to
// reach zero first.
QUENVAR_TEXT(balanceNotZero, "Settle the balance before archiving",
             "پیش از بایگانی، باقی‌مانده حساب را تسویه کنید",
             "له آرشیف کولو مخکې پاتې حساب تصفیه کړئ");
// The record was changed after this user loaded it. Saving over it would wipe out the other
// person's change, hence reload first and then repeat the edit.
QUENVAR_TEXT(concurrencyConflict, "Someone else changed this record. Reload it and try again.",
             "شخص دیگری این مورد را تغییر داده است. آن را دوباره بارگذاری کنید و باز کوشش کنید.",
             "بل چا دا ریکارډ بدل کړی دی. بیا یې راوړئ او بیا هڅه وکړئ.");
QUENVAR_TEXT(codeTaken, "This code is already in use", "این کد از قبل استفاده شده است",
             "دا کوډ دمخه کارول شوی دی");
// The basic rule of double entry: debits of 500 against credits of 450 are refused until the
// missing 50 is entered.
QUENVAR_TEXT(unbalancedEntry, "Total debits must equal total credits",
             "مجموع بدهکار باید با مجموع بستانکار برابر باشد",
             "د پوروړي مجموعه باید د پور ورکوونکي له مجموعې سره برابره وي");
QUENVAR_TEXT(draftsInPeriod, "Post or delete the drafts of this year first",
             "نخست پیش‌نویس‌های این سال را ثبت یا حذف کنید",
             "لومړی د دې کال مسودې ثبت یا ړنګې کړئ");
// Years are closed in order, oldest first: with two open years, the later one has to wait for the
// earlier.
QUENVAR_TEXT(earlierYearOpen, "Close earlier fiscal years first",
             "نخست سال‌های مالی پیشین را ببندید",
             "لومړی پخواني مالي کلونه وتړئ");
QUENVAR_TEXT(systemAccount, "System accounts cannot be deactivated",
             "حساب‌های سیستمی را نمی‌توان غیرفعال کرد",
             "سیسټمي حسابونه غیرفعال کېدای نشي");
// Leaves open which of the two was wrong, so the answer does not tell whether the username exists.
QUENVAR_TEXT(invalidCredentials, "Incorrect username or password",
             "نام کاربری یا رمز عبور نادرست است", "کارن نوم یا پټنوم ناسم دی");
QUENVAR_TEXT(
    businessExists, "A cloud business with this identifier already exists.",
    "یک کسب‌وکار ابری با این شناسه از قبل وجود دارد.",
    "په دې پېژندنه یوه وریځنۍ سوداګري دمخه شته.");
// A lock that passes with time, so the advice is to wait. accountDisabled is a deactivation and
// promises no such end.
QUENVAR_TEXT(accountLocked,
             "The account is temporarily locked after too many failed attempts. Try again later.",
             "حساب پس از تلاش‌های ناموفق زیاد به طور موقت قفل شده است. بعداً دوباره کوشش "
             "کنید.",
             "حساب د ډېرو ناکامو هڅو وروسته لنډمهاله قفل شوی دی. وروسته بیا هڅه وکړئ.");
QUENVAR_TEXT(accountDisabled, "This account has been deactivated", "این حساب غیرفعال شده است",
             "دا حساب غیرفعال شوی دی");
QUENVAR_TEXT(usernameTaken, "This username is already registered",
             "این نام کاربری از قبل ثبت شده است", "دا کارن نوم دمخه ثبت شوی دی");
QUENVAR_TEXT(permissionDenied, "You do not have permission to do this",
             "شما اجازه انجام این کار را ندارید", "تاسو د دې کار اجازه نه لرئ");
QUENVAR_TEXT(
    administratorRequired, "Only the Tolumbra administrator can do this.",
    "فقط مدیر تولمبرا می‌تواند این کار را انجام دهد.",
    "یوازې د تولمبرا مدیر دا کار کولای شي.");
// Speaks about "this user", so it is worded for someone handling another person's account.
// businessHasMembers addresses the owner directly.
QUENVAR_TEXT(soleOwner,
             "This user is the only owner of a business. Choose to delete those businesses too, "
             "or make another member the owner first.",
             "این کاربر تنها مالک یک کسب‌وکار است. یا حذف آن کسب‌وکارها را نیز انتخاب کنید، "
             "یا "
             "نخست عضو دیگری را مالک بسازید.",
             "دا کارن د یوې سوداګرۍ یوازینی مالک دی. یا د هغو سوداګریو ړنګول هم وټاکئ، یا "
             "لومړی بل غړی مالک کړئ.");
// Deleting the business would take it away from the people who work in it, so ownership has to be
// handed over first, as auth::deleteWarning announces.
QUENVAR_TEXT(businessHasMembers,
             "Other people work in a business you own. Make one of them an owner first.",
             "افراد دیگری در کسب‌وکاری که مالک آن هستید کار می‌کنند. نخست یکی از آن‌ها را "
             "مالک "
             "بسازید.",
             "په هغه سوداګرۍ کې چې تاسو یې مالک یاست نور خلک هم کار کوي. لومړی یو له هغوی مالک "
             "کړئ.");
QUENVAR_TEXT(cannotDeleteAdministrator, "An administrator account cannot be deleted.",
             "حساب مدیر سیستم را نمی‌توان حذف کرد.",
             "د سیسټم د مدیر حساب ړنګېدای نشي.");
QUENVAR_TEXT(validationFailed, "Please check the entered information",
             "لطفاً معلومات واردشده را بررسی کنید", "مهرباني وکړئ ولیکل شوي معلومات وګورئ");
// Signing in again is the remedy; unlike with invalidCredentials, nothing the user typed was
// wrong.
QUENVAR_TEXT(sessionEnded, "Your session has ended. Please sign in again.",
             "نشست شما پایان یافته است. لطفاً دوباره وارد شوید.",
             "ستاسو ناسته پای ته ورسېده. مهرباني وکړئ بیا ننوځئ.");

// Refusals of the device's own books (device mode, and a server business's replica offline).
QUENVAR_TEXT(businessNotFound, "Business not found.", "کسب‌وکار پیدا نشد.",
             "سوداګري ونه موندل شوه.");
QUENVAR_TEXT(recordNotFound, "Record not found.", "این مورد پیدا نشد.", "دا ریکارډ ونه موندل شو.");
QUENVAR_TEXT(transactionNotFound, "Transaction not found.", "معامله پیدا نشد.",
             "معامله ونه موندل شوه.");
QUENVAR_TEXT(categoryNotFound, "Category not found.", "کتگوری پیدا نشد.", "کټګوري ونه موندل شوه.");
QUENVAR_TEXT(cashAccountNotFound, "Cash or bank account not found.", "حساب نقد یا بانک پیدا نشد.",
             "نغد یا بانکي حساب ونه موندل شو.");
QUENVAR_TEXT(itemNotFound, "Item not found.", "کالا پیدا نشد.", "توکی ونه موندل شو.");
// Reversal undoes an entry that is already in the books. A draft is not there yet and can be
// deleted, as draftsInPeriod suggests.
QUENVAR_TEXT(notPosted, "Only posted transactions can be reversed.",
             "تنها معاملات ثبت‌شده را می‌توان برگشت داد.",
             "یوازې ثبت شوې معاملې بېرته ګرځول کېدای شي.");
// Ends the chain after one step: a transaction can be reversed, but the entry that reverses it
// cannot be.
QUENVAR_TEXT(cannotReverseReversal, "A reversal cannot itself be reversed.",
             "معاملهٔ برگشتی را نمی‌توان دوباره برگشت داد.",
             "بېرته ګرځول شوې معامله بیا نشي بېرته ګرځول کېدای.");
// Recorded amounts would keep their numbers and change their value: 1000 in one currency would
// suddenly read as 1000 in another.
QUENVAR_TEXT(currencyLocked, "The currency cannot change after transactions were recorded.",
             "پس از ثبت معاملات، واحد پول قابل تغییر نیست.",
             "د معاملو له ثبتولو وروسته اسعار نشي بدلېدای.");
// A supplier is linked to one customer at a time, so a second link is refused while the first
// stands.
QUENVAR_TEXT(supplierAlreadyLinked, "This supplier is already linked to another customer.",
             "این فروشنده از قبل به مشتری دیگری وصل است.",
             "دا پلورونکی دمخه له بل پېرودونکي سره تړل شوی دی.");

}  // namespace quenvar::texts::errors
