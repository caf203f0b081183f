#pragma once

#include "localization/text.h"

// The texts of the app lock: the lock screen and its digit pad.
namespace quenvar::texts::security {

QUENVAR_TEXT(enterPin, "Enter your PIN", "رمز خود را وارد کنید", "خپل پن کوډ ولیکئ");
QUENVAR_TEXT(wrongPin, "Wrong PIN.", "رمز نادرست است.", "پن کوډ ناسم دی.");
QUENVAR_TEXT(waitLockout, "Too many wrong PINs. Wait a moment and try again.",
             "رمز نادرست بسیار وارد شد. لحظه‌ای صبر کنید و دوباره "
             "کوشش "
             "کنید.",
             "ډېر ناسم پن کوډونه. یوه شېبه صبر وکړئ او بیا هڅه وکړئ.");
QUENVAR_TEXT(useBiometric, "Use fingerprint or face", "استفاده از اثر انگشت یا چهره",
             "د ګوتې نښه یا مخ وکاروئ");
QUENVAR_TEXT(unlockReason, "Unlock Tolumbra", "باز کردن تولمبرا", "تولمبرا خلاص کړئ");
QUENVAR_TEXT(
    forgotNote,
    "Forgot the PIN? It cannot be recovered. Reinstall Tolumbra and restore a backup kept "
    "outside this device.",
    "رمز را فراموش کرده‌اید؟ بازیابی نمی‌شود. تولمبرا را دوباره نصب کنید و "
    "پشتیبانی "
    "را "
    "که بیرون از این دستگاه نگه داشته‌اید بازگردانی "
    "کنید.",
    "پن کوډ مو هېر شوی؟ بیرته نه ترلاسه کېږي. تولمبرا بیا نصب کړئ او هغه بیک اپ "
    "بیرته راولئ چې له دې وسیلې بهر مو ساتلی دی.");
// Shown instead of the pad when the lock's state cannot be read from the secure storage.
QUENVAR_TEXT(lockUnreadable,
             "The app lock cannot be read from this device's secure storage. Restart Tolumbra to "
             "try again.",
             "قفل برنامه از حافظهٔ امن این دستگاه خوانده نشد. تولمبرا را دوباره باز کنید تا "
             "دوباره کوشش شود.",
             "د اپ قلف د دې وسیلې له خوندي حافظې نه لوستل کېږي. تولمبرا بیا پرانیزئ چې بیا هڅه "
             "وشي.");
QUENVAR_TEXT(backKey, "Delete last digit", "حذف رقم آخر", "وروستۍ شمېره ړنګول");
QUENVAR_TEXT(okKey, "Unlock", "باز کردن", "خلاصول");

QUENVAR_TEXT(pinHint, "4 to 8 digits", "۴ تا ۸ رقم", "له ۴ تر ۸ شمېرو");
QUENVAR_TEXT(enterAgain, "Enter the PIN again", "رمز را دوباره وارد کنید", "پن کوډ بیا ولیکئ");
QUENVAR_TEXT(entriesDiffer, "The two entries are not the same.", "دو ورودی یکسان نیستند.",
             "دواړه لیکنې یو شان نه دي.");
QUENVAR_TEXT(cancel, "Cancel", "لغو", "لغوه");

}  // namespace quenvar::texts::security
