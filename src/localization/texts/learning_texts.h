/*
 * Holds the wording of a screen of learning videos, including what it says when there are none to
 * show. The causes are kept apart because the remedy differs: offline asks for a connection, after
 * which retry makes sense, whereas noServer describes a device on which no retry would help.
 * comingSoon is for a list that is empty without any failure.
 */
#pragma once

#include "localization/text.h"

// The texts of the learning screen.
namespace quenvar::texts::learning {

QUENVAR_TEXT(title, "Learning", "آموزش", "زده کړه");
QUENVAR_TEXT(offline, "Connect to the internet to see the learning videos.",
             "برای دیدن ویدیوهای آموزشی به انترنت وصل شوید.",
             "د زده کړې ویډیوګانو لیدو لپاره له انټرنېټ سره ونښلئ.");
QUENVAR_TEXT(retry, "Retry", "تلاش دوباره", "بیا هڅه");
// Where this device works without a server: the videos are not there to load, whatever the
// connection.
QUENVAR_TEXT(
    noServer,
    "The learning videos come from a Tolumbra server, and this device keeps its books "
    "without one. Everything else works as it is.",
    "ویدیوهای آموزشی از سرور تولمبرا می‌آیند و این دستگاه دفترهای خود را "
    "بدون "
    "سرور "
    "نگه می‌دارد. همه چیز دیگر همان‌طور کار می‌کند.",
    "د زده کړې ویډیوګانې د تولمبرا له سرور څخه راځي، او دا وسیله خپل کتابونه له سرور "
    "پرته ساتي. نور هر څه همداسې کار کوي.");
// Promises new videos without an app update, which holds as long as the list is fetched and not
// built into the app. Each first piece of a string ends with a space, since the joined literals
// get none.
QUENVAR_TEXT(intro,
             "Short videos that show how to use Tolumbra. New videos appear here without "
             "updating the app.",
             "ویدیوهای کوتاهی که استفاده از تولمبرا را نشان می‌دهند. ویدیوهای تازه بدون به‌روزرسانی "
             "برنامه اینجا نمایان می‌شوند.",
             "لنډې ویډیوګانې چې د تولمبرا کارول ښيي. نوې ویډیوګانې د اپ له تازه کولو پرته دلته "
             "ښکاري.");
QUENVAR_TEXT(youtube, "YouTube channel", "کانال یوتیوب", "د یوټیوب چینل");
QUENVAR_TEXT(website, "Website", "وب‌سایت", "وېب پاڼه");
QUENVAR_TEXT(privacy, "Privacy policy", "سیاست حریم خصوصی", "د محرمیت تګلاره");
QUENVAR_TEXT(contact, "Contact us", "تماس با ما", "موږ سره اړیکه");
QUENVAR_TEXT(comingSoon, "Videos are coming soon.", "ویدیوها به‌زودی می‌آیند.",
             "ویډیوګانې ژر راځي.");

}  // namespace quenvar::texts::learning
