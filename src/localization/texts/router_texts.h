// The router's own pages: a location without a page, a redirect loop, and a screen without a
// page yet.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::router {

QUENVAR_TEXT(notFoundTitle, "Page not found", "صفحه پیدا نشد", "پاڼه ونه موندل شوه");
QUENVAR_TEXT(notFoundMessage, "There is no page at {location}.",
             "در آدرس {location} صفحه‌ای وجود ندارد.",
             "په {location} پته کې هېڅ پاڼه نشته.");
QUENVAR_TEXT(redirectLoopTitle, "This page cannot be opened",
             "این صفحه باز نمی‌شود", "دا پاڼه نه پرانیستل کېږي");
QUENVAR_TEXT(redirectLoopMessage, "Opening {location} was redirected too many times.",
             "باز کردن {location} بیش از حد به صفحه‌های دیگر فرستاده "
             "شد.",
             "د {location} پرانیستل له اندازې ډېر نورو پاڼو ته واړول شو.");
QUENVAR_TEXT(placeholderMessage, "{screen} is not available yet.", "{screen} هنوز در دسترس نیست.",
             "{screen} لا تر اوسه چمتو نه دی.");
QUENVAR_TEXT(goToStart, "Go to the start page", "رفتن به صفحه آغاز", "لومړۍ پاڼې ته ورشئ");

}  // namespace quenvar::texts::router
