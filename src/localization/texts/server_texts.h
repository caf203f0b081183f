/*
 * Words the choice of a server and the return to working without one. The texts follow one path:
 * an address is typed, its beginning checked, the connection tested, and the address saved
 * together with signing in; leaving the server goes through a question first. Entries run English,
 * Dari, Pashto. None has a slot for a value, so no message can repeat the address that was typed.
 */
#pragma once

#include "localization/text.h"

// The texts of the server screen.
namespace quenvar::texts::server {

QUENVAR_TEXT(title, "Server", "سرور", "سرور");
QUENVAR_TEXT(offlineOnly, "Offline only (no server)", "فقط آفلاین (بدون سرور)",
             "یوازې آفلاین (سرور نشته)");
QUENVAR_TEXT(signOutFirst, "Sign out to change the server.", "برای تغییر سرور، خارج شوید.",
             "د سرور د بدلولو لپاره ووځئ.");
QUENVAR_TEXT(address, "Server address", "آدرس سرور", "د سرور پته");
// The sample host lies in a domain reserved for examples, and its Latin spelling is kept in all
// three languages because it is typed that way.
QUENVAR_TEXT(addressHint, "For example https://books.example.com",
             "برای مثال https://books.example.com", "د بېلګې په توګه https://books.example.com");
// Speaks of the beginning of the address only. A bare host name breaks this rule; a well-formed
// address where nothing listens keeps it and is a case for the "failed" text.
QUENVAR_TEXT(addressInvalid, "Enter an address that starts with https:// or http://",
             "آدرسی وارد کنید که با https:// یا http:// شروع شود",
             "داسې پته ولیکئ چې په https:// یا http:// پیل شي");
QUENVAR_TEXT(httpsHint,
             "Phones and other computers need an https:// address. http:// only works on the "
             "server computer itself.",
             "تلفن‌ها و کمپیوترهای دیگر به آدرس https:// نیاز دارند. http:// فقط روی خود کمپیوتر "
             "سرور کار می‌کند.",
             "ټلیفونونه او نور کمپیوټرونه https:// پتې ته اړتیا لري. http:// یوازې د سرور په خپل "
             "کمپیوټر کار کوي.");
QUENVAR_TEXT(ok, "The Tolumbra server answered.", "سرور تولمبرا پاسخ داد.",
             "د تولمبرا سرور ځواب ورکړ.");
// True both when nothing answers and when something answers that is not this application's server.
QUENVAR_TEXT(failed,
             "No Tolumbra server answered at this address. Check the address and the connection.",
             "هیچ سرور تولمبرا در این آدرس پاسخ نداد. آدرس و اتصال را بررسی کنید.",
             "په دې پته د تولمبرا هېڅ سرور ځواب ونه ورکړ. پته او نښلون وګورئ.");
QUENVAR_TEXT(test, "Test connection", "آزمایش اتصال", "د نښلون ازموینه");
QUENVAR_TEXT(save, "Save and sign in", "ذخیره و ورود", "خوندي کول او ننوتل");
QUENVAR_TEXT(disconnect, "Work offline only", "فقط آفلاین کار کن", "یوازې آفلاین کار وکړئ");
// States that each business stays where it is kept, so the answer "yes" ends a connection and
// moves no data.
QUENVAR_TEXT(disconnectQuestion,
             "Stop using this server on this device? Your offline businesses stay on this "
             "device, and server businesses stay on the server.",
             "استفاده از این سرور در این دستگاه متوقف شود؟ کسب‌وکارهای آفلاین شما در این دستگاه "
             "و کسب‌وکارهای سرور در سرور می‌مانند.",
             "په دې وسیله کې د دې سرور کارول ودرول شي؟ ستاسې آفلاین سوداګرۍ په دې وسیله کې او د "
             "سرور سوداګرۍ په سرور کې پاتې کېږي.");

}  // namespace quenvar::texts::server
