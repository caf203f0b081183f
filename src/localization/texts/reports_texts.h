/*
 * Supplies the wording for choosing a report, setting its dates or party, and printing, saving or
 * sending the result. Each entry holds English, Dari and Pashto in that order. The texts that
 * carry a value mark its place with a name in braces, spelled the same in all three languages, so
 * one set of values serves whichever language is picked. A slot renamed in one language only would
 * no longer match the others.
 */
#pragma once

#include "localization/text.h"

// The texts of the report catalogue and the report viewer.
namespace quenvar::texts::reports {

QUENVAR_TEXT(profitAndLoss, "Profit and loss", "سود و زیان", "ګټه او زیان");
QUENVAR_TEXT(balanceSheet, "Balance sheet", "بیلانس‌شیت", "بیلانس شیټ");
QUENVAR_TEXT(cashFlow, "Cash flow", "جریان نقدی", "نغدي جریان");
QUENVAR_TEXT(trialBalance, "Trial balance", "بیلانس آزمایشی", "ازمایښتي بیلانس");
QUENVAR_TEXT(generalLedger, "General ledger", "دفتر کل", "عمومي دفتر");
// Shown as a statement, although the entry is named a ledger; the same holds for the supplier's.
// Only generalLedger is titled as a ledger.
QUENVAR_TEXT(customerLedger, "Customer statement", "صورت‌حساب مشتری", "د پیرودونکي حساب پاڼه");
QUENVAR_TEXT(supplierLedger, "Supplier statement", "صورت‌حساب فروشنده",
             "د پلورونکي حساب پاڼه");
QUENVAR_TEXT(income, "Income report", "گزارش عواید", "د عوایدو راپور");
QUENVAR_TEXT(expenses, "Expense report", "گزارش مصارف", "د لګښتونو راپور");
QUENVAR_TEXT(dailyTransactions, "Daily transactions", "معاملات روزانه", "ورځنۍ راکړې ورکړې");
QUENVAR_TEXT(monthlySummary, "Monthly summary", "خلاصه ماهانه", "میاشتنی لنډیز");
QUENVAR_TEXT(annualSummary, "Annual summary", "خلاصه سالانه", "کلنی لنډیز");
// What others still owe the business; payables is the opposite side, what the business still owes.
QUENVAR_TEXT(receivables, "Outstanding receivables", "طلبات باقی‌مانده", "پاتې غوښتنې");
QUENVAR_TEXT(payables, "Outstanding payables", "بدهی‌های باقی‌مانده", "پاتې پورونه");
QUENVAR_TEXT(cashAndBank, "Cash and bank", "نقد و بانک", "نغدې او بانک");
QUENVAR_TEXT(currencyExposure, "Currency exposure", "موقعیت ارزی", "اسعاري حالت");

QUENVAR_TEXT(reportLanguage, "Report language: {language}", "زبان گزارش: {language}",
             "د راپور ژبه: {language}");
QUENVAR_TEXT(salesByItem, "Sales by item", "فروش به تفکیک جنس", "د توکي له مخې پلور");
QUENVAR_TEXT(salesByItemHint, "Quantity, amount and profit for each good or service.",
             "مقدار، مبلغ و سود هر جنس یا خدمت.", "د هر توکي یا خدمت شمېر، مبلغ او ګټه.");
QUENVAR_TEXT(selectCustomer, "Select a customer", "یک مشتری را انتخاب کنید", "یو پیرودونکی وټاکئ");
QUENVAR_TEXT(selectSupplier, "Select a supplier", "یک فروشنده را انتخاب کنید", "یو پلورونکی وټاکئ");
QUENVAR_TEXT(selectAccount, "Select an account", "یک حساب را انتخاب کنید", "یو حساب وټاکئ");
QUENVAR_TEXT(from, "From", "از", "له");
QUENVAR_TEXT(to, "To", "تا", "تر");
// Names a single day, for figures that stand at one date, as those of a balance sheet do. A period
// takes the pair "From" and "To" instead.
QUENVAR_TEXT(asOf, "As of", "تا تاریخ", "تر نېټې");
QUENVAR_TEXT(print, "Print", "چاپ", "چاپ");
QUENVAR_TEXT(share, "Share", "اشتراک‌گذاری", "شریکول");
QUENVAR_TEXT(whatsApp, "Send via WhatsApp", "ارسال با WhatsApp", "د WhatsApp له لارې ولېږئ");
QUENVAR_TEXT(savedTo, "Saved to {path}", "ذخیره شد در {path}", "په {path} کې خوندي شو");
// A complete message to the customer, so it has to make sense outside the app. The text adds no
// currency: a bare 1500 put in for {balance} would be shown just so.
QUENVAR_TEXT(statementMessage, "Statement from {business}: your balance is {balance}.",
             "صورت‌حساب از {business}: بیلانس شما {balance} است.",
             "د {business} حساب پاڼه: ستاسو بیلانس {balance} دی.");

}  // namespace quenvar::texts::reports
