/*
 * Defines the wording of the trial balance, chart of accounts, ledger, journal voucher, fiscal
 * year and revaluation screens. Each entry creates a constant holding the three language forms and
 * a companion object that registers it before use by the catalogue. Both are inline variables, so
 * several source files can include the header and still share one constant and one registration. A
 * screen passes a constant to `tr` together with values for its placeholders.
 */
#pragma once

#include "localization/text.h"

// The texts of the accounting screens of a server business.
namespace quenvar::texts::accounting {

QUENVAR_TEXT(trialBalanceTitle, "Trial balance", "بیلانس آزمایشی", "ازمایښتي بیلانس");
QUENVAR_TEXT(chartTitle, "Chart of accounts", "فهرست حساب‌ها", "د حسابونو لړلیک");
// Carries no placeholder, so the caller has to set the date beside it.
QUENVAR_TEXT(asOf, "As of", "تا تاریخ", "تر نېټې");
QUENVAR_TEXT(total, "Total", "مجموع", "ټولټال");
QUENVAR_TEXT(debit, "Debit", "بدهکار", "پوروړی");
QUENVAR_TEXT(credit, "Credit", "بستانکار", "پور ورکوونکی");
QUENVAR_TEXT(balanced, "Balanced", "متوازن", "برابر");
QUENVAR_TEXT(notBalanced, "Not balanced", "نامتوازن", "نابرابر");
// The administration texts define the same name with the same words; the namespaces keep the two
// apart, and a change to one leaves the other as it was.
QUENVAR_TEXT(inactive, "Inactive", "غیرفعال", "غیرفعال");
QUENVAR_TEXT(newAccount, "New account", "حساب جدید", "نوی حساب");
QUENVAR_TEXT(parentGroup, "Parent group", "گروه والد", "مور ګروپ");
// The constant shares its name with the macro's first parameter, which is harmless: the expansion
// gives `name` and `nameRegistration_`.
QUENVAR_TEXT(name, "Name", "نام", "نوم");
QUENVAR_TEXT(codeOptional, "Code (optional)", "کد (اختیاری)", "کوډ (اختیاري)");
QUENVAR_TEXT(groupAccount, "Group account (holds other accounts)",
             "حساب گروهی (حساب‌های دیگر را در بر می‌گیرد)",
             "ګروپي حساب (نور حسابونه پکې راځي)");
QUENVAR_TEXT(generalLedgerTitle, "General ledger", "دفتر کل", "عمومي دفتر");
QUENVAR_TEXT(noTransactions, "No transactions yet", "هنوز معامله‌ای نیست",
             "تر اوسه راکړه ورکړه نشته");
QUENVAR_TEXT(journalTitle, "New journal voucher", "سند روزنامه جدید", "د ورځنیو نوې سند");
QUENVAR_TEXT(date, "Date", "تاریخ", "نېټه");
QUENVAR_TEXT(descriptionOptional, "Description (optional)", "شرح (اختیاری)", "تشریح (اختیاري)");
QUENVAR_TEXT(adjustingEntry, "Adjusting entry", "سند اصلاحی", "سمونیز سند");
QUENVAR_TEXT(account, "Account", "حساب", "حساب");
QUENVAR_TEXT(chooseAccount, "Choose an account", "حساب را انتخاب کنید", "حساب وټاکئ");
QUENVAR_TEXT(removeLine, "Remove line", "حذف سطر", "کرښه لرې کول");
QUENVAR_TEXT(addLine, "Add line", "افزودن سطر", "کرښه زیاتول");
QUENVAR_TEXT(saveDraft, "Save draft", "ذخیره پیش‌نویس", "مسوده خوندي کول");
QUENVAR_TEXT(post, "Post", "ثبت نهایی", "ثبتول");
QUENVAR_TEXT(fiscalYearsTitle, "Fiscal years", "سال‌های مالی", "مالي کلونه");
QUENVAR_TEXT(revalue, "Revalue", "ارزیابی مجدد", "بیا ارزونه");
QUENVAR_TEXT(closed, "Closed", "بسته", "تړل شوی");
// The namespace keeps this constant apart from the POSIX function `open`.
QUENVAR_TEXT(open, "Open", "باز", "خلاص");
// The caller picks between this form and the plural one. The Dari forms are identical because the
// noun stays singular after a number, while the Pashto noun changes.
QUENVAR_TEXT(oneDraft, "{count} draft", "{count} پیش‌نویس", "{count} مسوده");
QUENVAR_TEXT(drafts, "{count} drafts", "{count} پیش‌نویس", "{count} مسودې");
QUENVAR_TEXT(closeYear, "Close year", "بستن سال", "کال تړل");
// Adjacent literals are joined with nothing between them, so each piece that stops between two
// words must keep its trailing space.
QUENVAR_TEXT(closeYearQuestion,
             "Closing transfers income and expenses to retained earnings and locks the year "
             "against new postings. This cannot be undone. Continue?",
             "بستن سال، درآمدها و مصارف را به سود انباشته منتقل می‌کند و سال را برای "
             "ثبت‌های "
             "جدید قفل می‌کند. این کار برگشت‌پذیر نیست. ادامه "
             "می‌دهید؟",
             "کال تړل عاید او لګښتونه ساتل شوې ګټې ته لېږدوي او کال د نویو ثبتونو پر وړاندې "
             "قلفوي. دا بېرته نه ګرځي. دوام ورکوئ؟");
QUENVAR_TEXT(revaluationTitle, "Currency revaluation", "ارزیابی مجدد اسعار", "د اسعارو بیا ارزونه");
QUENVAR_TEXT(currency, "Currency", "واحد پول", "اسعار");
QUENVAR_TEXT(noAdjustment, "No foreign-currency balances needed adjustment",
             "هیچ بیلانس اسعار خارجی به تعدیل نیاز نداشت",
             "هیڅ بهرني اسعارو بیلانس سمون ته اړتیا نه درلوده");
// The amount is inserted as given, so the caller formats it first: "12.50" yields "Net difference:
// 12.50".
QUENVAR_TEXT(revaluationPosted, "Revaluation posted. Net difference: {amount}",
             "ارزیابی مجدد ثبت شد. تفاوت خالص: {amount}",
             "بیا ارزونه ثبت شوه. خالص توپیر: {amount}");

}  // namespace quenvar::texts::accounting
