/*
 * Words a PIN lock from end to end: typing the PIN, being refused, waiting out a lock-out,
 * choosing and repeating a new PIN, and switching the lock on or off. Entries run English, Dari,
 * Pashto. Some state a rule as a plain number, such as the PIN's length or the minute of absence;
 * these are typed into each language, so a changed rule means changing three wordings. Only the
 * lock-out text has a slot for a value.
 */
#pragma once

#include "localization/text.h"

// The texts of the app lock: the lock screen, its digit pad and the settings' security card.
namespace quenvar::texts::security {

QUENVAR_TEXT(enterPin, "Enter your PIN", "رمز خود را وارد کنید", "خپل پن کوډ ولیکئ");
QUENVAR_TEXT(wrongPin, "Wrong PIN.", "رمز نادرست است.", "پن کوډ ناسم دی.");
// {time} counts down the lock-out, minutes and seconds ("0:28").
QUENVAR_TEXT(waitLockout, "Too many wrong PINs. Try again in {time}.",
             "رمز نادرست بسیار وارد شد. پس از {time} دوباره کوشش کنید.",
             "ډېر ناسم پن کوډونه. له {time} وروسته بیا هڅه وکړئ.");
QUENVAR_TEXT(useBiometric, "Use fingerprint or face", "استفاده از اثر انگشت یا چهره",
             "د ګوتې نښه یا مخ وکاروئ");
QUENVAR_TEXT(unlockReason, "Unlock Tolumbra", "باز کردن تولمبرا", "تولمبرا خلاص کړئ");
// Reinstalling starts the app afresh, so a backup that lay only on this device might be gone with
// the old installation; hence the words "kept outside this device".
QUENVAR_TEXT(forgotNote,
             "Forgot the PIN? It cannot be recovered. Reinstall Tolumbra and restore a backup kept "
             "outside this device.",
             "رمز را فراموش کرده‌اید؟ بازیابی نمی‌شود. تولمبرا را دوباره نصب کنید "
             "و "
             "پشتیبانی "
             "را "
             "که بیرون از این دستگاه نگه داشته‌اید بازیابی "
             "کنید.",
             "پن کوډ مو هېر شوی؟ بیرته نه ترلاسه کېږي. تولمبرا بیا نصب کړئ او هغه بیک اپ "
             "بیرته راولئ چې له دې وسیلې بهر مو ساتلی دی.");
// Shown instead of the pad when the lock's state cannot be read from the secure storage (a
// keyring that exists but does not answer), above "Retry".
QUENVAR_TEXT(lockUnreadable,
             "The app lock cannot be read from this device's secure storage. Unlock the "
             "desktop's keyring, then press Retry.",
             "قفل برنامه از حافظهٔ امن این دستگاه خوانده نشد. دسته‌کلید میز کار را باز "
             "کنید "
             "و "
             "سپس «تلاش دوباره» را بزنید.",
             "د اپ قلف د دې وسیلې له خوندي حافظې نه لوستل کېږي. د ډیسکټاپ د کونجیو ګېډۍ خلاصه کړئ، "
             "بیا «بیا هڅه» کېکاږئ.");
// lockUnreadable quotes this label in each language, in Dari and Pashto between « and ». A new
// label has to be changed there too, or the message would name a button that is not on the screen.
QUENVAR_TEXT(retry, "Retry", "تلاش دوباره", "بیا هڅه");
// Describes one press: 1234 becomes 123, and the rest of the entry stays.
QUENVAR_TEXT(backKey, "Delete last digit", "حذف رقم آخر", "وروستۍ شمېره ړنګول");
QUENVAR_TEXT(okKey, "Unlock", "باز کردن", "خلاصول");

// Both ends belong to the range: 4 and 8 digits fit, 3 or 9 do not. Dari and Pashto write the
// numbers with their own digits, so a search for "4" finds the English text only.
QUENVAR_TEXT(pinHint, "4 to 8 digits", "۴ تا ۸ رقم", "له ۴ تر ۸ شمېرو");
QUENVAR_TEXT(enterAgain, "Enter the PIN again", "رمز را دوباره وارد کنید", "پن کوډ بیا ولیکئ");
// Concerns the two typed entries, say 4821 and then 4812, and not the PIN in force, for which
// wrongPin stands.
QUENVAR_TEXT(entriesDiffer, "The two entries are not the same.", "دو ورودی یکسان نیستند.",
             "دواړه لیکنې یو شان نه دي.");
QUENVAR_TEXT(cancel, "Cancel", "لغو", "لغوه");

// The "Security" card of the settings.
QUENVAR_TEXT(securityTitle, "Security", "امنیت", "امنیت");
QUENVAR_TEXT(appLock, "App lock", "قفل برنامه", "د اپ قلف");
// By this wording an absence of 40 seconds asks for nothing, while opening the app asks at once.
QUENVAR_TEXT(appLockHint, "Ask for a PIN when Tolumbra opens or comes back after a minute.",
             "هنگام باز شدن تولمبرا یا بازگشت پس از یک دقیقه، رمز خواسته شود.",
             "کله چې تولمبرا پرانیستل شي یا له یوې دقیقې وروسته بېرته راشي، پن کوډ وغوښتل شي.");
QUENVAR_TEXT(changePin, "Change PIN", "تغییر رمز", "پن کوډ بدلول");
QUENVAR_TEXT(choosePin, "Choose a PIN", "یک رمز انتخاب کنید", "یو پن کوډ وټاکئ");
// Dari and Pashto say that the lock has just been switched on, so this suits a notice after the
// change and not a lasting label. The same goes for lockOff.
QUENVAR_TEXT(lockOn, "App lock is on.", "قفل برنامه فعال شد.", "د اپ قلف فعال شو.");
QUENVAR_TEXT(lockOff, "App lock is off.", "قفل برنامه خاموش شد.", "د اپ قلف بند شو.");
// The notice of the "Security" card where the desktop has no keyring (Secret Service).
QUENVAR_TEXT(noKeyring, "No keyring found on this desktop",
             "دسته‌کلید در این میز کار پیدا نشد",
             "په دې ډیسکټاپ کې د کونجیو ګېډۍ ونه موندل شوه");
// The two secrets fare differently: the PIN's hash lies in a file and outlives a restart, the
// sign-in does not. A hash lets an entry be checked by hashing it again but is not turned back
// into the PIN, which agrees with forgotNote.
QUENVAR_TEXT(noKeyringMeaning,
             "The app lock keeps its PIN, only as a salted hash, in a file of Tolumbra's that only "
             "your user can read. A server sign-in is kept in memory only: sign in again after "
             "Tolumbra restarts.",
             "قفل برنامه رمز را تنها به شکل هش نمک‌دار در فایلی از تولمبرا نگه می‌دارد "
             "که "
             "فقط "
             "کاربر شما می‌تواند آن را بخواند. ورود به سرور فقط در حافظه می‌ماند: پس از "
             "باز "
             "شدن "
             "دوبارهٔ تولمبرا دوباره وارد شوید.",
             "د اپ قلف خپل پن کوډ یوازې د مالګین هش په بڼه د تولمبرا په یوه دوتنه کې ساتي چې "
             "یوازې ستاسو کارن یې لوستلای شي. سرور ته ننوتل یوازې په حافظه کې ساتل کېږي: کله چې "
             "تولمبرا بیا پیل شي، بیا ننوځئ.");
QUENVAR_TEXT(pinChanged, "PIN changed.", "رمز تغییر کرد.", "پن کوډ بدل شو.");

}  // namespace quenvar::texts::security
