// The names of the fixed chart of accounts, of the starter categories and of the first cash box
// of a new device-mode business. They are written into the books in the business's language when
// the business is created, and compared with stored names to tell which language a chart uses.
#pragma once

#include "localization/text.h"

namespace quenvar::texts::ledger_local {

// The system accounts, by code.
QUENVAR_TEXT(accountAssets, "Assets", "داراییها", "شتمنۍ");
QUENVAR_TEXT(accountCash, "Cash", "صندوق نقدی", "نغدې صندوق");
QUENVAR_TEXT(accountBanks, "Banks", "بانکها", "بانکونه");
QUENVAR_TEXT(accountReceivable, "Accounts receivable", "حسابهای دریافتنی",
             "ترلاسه کېدونکي حسابونه");
QUENVAR_TEXT(accountLiabilities, "Liabilities", "بدهیها", "پورونه");
QUENVAR_TEXT(accountPayable, "Accounts payable", "حسابهای پرداختنی", "ورکړه کېدونکي حسابونه");
QUENVAR_TEXT(accountTaxPayable, "Tax payable", "مالیات پرداختنی", "ورکړه کېدونکې مالیه");
QUENVAR_TEXT(accountEquity, "Equity", "سرمایه", "پانګه");
QUENVAR_TEXT(accountOwnerCapital, "Owner's capital", "سرمایهٔ مالک", "د مالک پانګه");
QUENVAR_TEXT(accountOpeningBalanceEquity, "Opening balance equity", "سرمایهٔ موجودی افتتاحیه",
             "د پرانیستې بیلانس پانګه");
QUENVAR_TEXT(accountRetainedEarnings, "Retained earnings", "سود انباشته", "ساتل شوې ګټه");
QUENVAR_TEXT(accountIncome, "Income", "درآمدها", "عواید");
QUENVAR_TEXT(accountExchangeGain, "Exchange gain", "سود تبادلهٔ اسعار", "د اسعارو د تبادلې ګټه");
QUENVAR_TEXT(accountTransferFees, "Transfer and cash fees", "کمیشن حواله و پول نقد",
             "د حوالې او نغدو پیسو کمیشن");
QUENVAR_TEXT(accountCashOver, "Cash over", "اضافهٔ صندوق", "د صندوق زیاتوالی");
QUENVAR_TEXT(accountExpenses, "Expenses", "مصارف", "لګښتونه");
QUENVAR_TEXT(accountExchangeLoss, "Exchange loss", "زیان تبادلهٔ اسعار", "د اسعارو د تبادلې زیان");
QUENVAR_TEXT(accountCashShort, "Cash short", "کسری صندوق", "د صندوق کمښت");
QUENVAR_TEXT(accountDiscountsGiven, "Discounts given", "تخفیف داده شده", "ورکړل شوی تخفیف");

// The starter categories: income 4101 to 4103, expenses 5101 to 5106.
QUENVAR_TEXT(categorySales, "Sales", "فروشات", "پلور");
QUENVAR_TEXT(categoryServices, "Services", "خدمات", "خدمتونه");
QUENVAR_TEXT(categoryOtherIncome, "Other income", "سایر درآمدها", "نور عواید");
QUENVAR_TEXT(categoryRent, "Rent", "کرایه", "کرایه");
QUENVAR_TEXT(categorySalaries, "Salaries", "معاشات", "معاشونه");
QUENVAR_TEXT(categoryUtilities, "Utilities", "آب و برق", "اوبه او برېښنا");
QUENVAR_TEXT(categoryTransport, "Transport", "ترانسپورت", "ټرانسپورټ");
QUENVAR_TEXT(categoryPurchases, "Purchases", "خریداریها", "پېرودنې");
QUENVAR_TEXT(categoryOtherExpenses, "Other expenses", "سایر مصارف", "نور لګښتونه");

// The name of the first cash box (its account adds the base currency: "Cash (AFN)").
QUENVAR_TEXT(cashBox, "Cash", "صندوق", "صندوق");

}  // namespace quenvar::texts::ledger_local
