// Texts of the application frame: the tab shell's destinations, its search button, business
// selector and connectivity chip.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::app_frame {

// The six destinations of the tab shell, in the order of its branches.
QUENVAR_TEXT(tabDashboard, "Dashboard", "داشبورد", "ډشبورډ");
QUENVAR_TEXT(tabCustomers, "Customers", "مشتریان", "پېرودونکي");
QUENVAR_TEXT(tabSuppliers, "Suppliers", "فروشندگان", "پلورونکي");
QUENVAR_TEXT(tabTransactions, "Transactions", "معاملات", "راکړې ورکړې");
QUENVAR_TEXT(tabReports, "Reports", "گزارشها", "راپورونه");
QUENVAR_TEXT(tabSettings, "Settings", "تنظیمات", "امستنې");

// The search button (a tooltip).
QUENVAR_TEXT(search, "Search", "جستجو", "لټون");

// The business selector.
QUENVAR_TEXT(switchBusiness, "Switch business", "تغییر کسب‌وکار", "سوداګري بدلول");
QUENVAR_TEXT(selectBusiness, "Select a business", "انتخاب کسب‌وکار", "سوداګري وټاکئ");

// The connectivity chip.
QUENVAR_TEXT(online, "Online", "آنلاین", "آنلاین");
QUENVAR_TEXT(offline, "Offline", "آفلاین", "آفلاین");
// For a device-mode business, whose book is kept on this device and needs no connection.
QUENVAR_TEXT(deviceBook, "On this device", "روی این دستگاه", "په دې وسیله");
QUENVAR_TEXT(deviceBookHint, "This business's book is kept on this device; it needs no internet.",
             "دفتر این کسب‌وکار روی همین دستگاه نگه داشته می‌شود و به اینترنت "
             "نیاز "
             "ندارد.",
             "د دې سوداګرۍ کتاب په همدې وسیله ساتل کېږي او انټرنېټ ته اړتیا نه لري.");

// Shown instead of the application when it cannot start.
QUENVAR_TEXT(startFailed, "The application could not start: {error}", "برنامه آغاز نشد: {error}",
             "پروګرام پیل نه شو: {error}");

}  // namespace quenvar::texts::app_frame
