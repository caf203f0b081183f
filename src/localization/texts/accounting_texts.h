#pragma once

#include "localization/text.h"

// The texts of the accounting screens of a server business.
namespace quenvar::texts::accounting {

QUENVAR_TEXT(trialBalanceTitle, "Trial balance", "بیلانس آزمایشی", "ازمایښتي بیلانس");
QUENVAR_TEXT(chartTitle, "Chart of accounts", "فهرست حساب‌ها", "د حسابونو لړلیک");
QUENVAR_TEXT(asOf, "As of", "تا تاریخ", "تر نېټې");
QUENVAR_TEXT(total, "Total", "مجموع", "ټولټال");
QUENVAR_TEXT(debit, "Debit", "بدهکار", "پور");
QUENVAR_TEXT(credit, "Credit", "بستانکار", "اعتبار");
QUENVAR_TEXT(balanced, "Balanced", "متوازن", "برابر");
QUENVAR_TEXT(notBalanced, "Not balanced", "نامتوازن", "نابرابر");
QUENVAR_TEXT(inactive, "Inactive", "غیرفعال", "غیرفعال");
QUENVAR_TEXT(newAccount, "New account", "حساب جدید", "نوی حساب");

}  // namespace quenvar::texts::accounting
