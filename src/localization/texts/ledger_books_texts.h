// Texts of the screens that show the books themselves: the transaction list and a transaction's
// details, the cash and bank accounts with their statements and movements, the income and expense
// categories, and the search screen.
#pragma once

#include "localization/text.h"

// The transaction list and the transaction detail screen.
namespace quenvar::texts::transactions {

QUENVAR_TEXT(all, "All", "همه", "ټول");
QUENVAR_TEXT(noTransactions, "No transactions yet", "هنوز معامله‌ای نیست", "تر اوسه معامله نشته");
QUENVAR_TEXT(loadMore, "Load more", "نمایش بیشتر", "نور وښایئ");
QUENVAR_TEXT(newTransaction, "New transaction", "معامله جدید", "نوې معامله");
QUENVAR_TEXT(recordIncome, "Record income", "ثبت عاید", "عاید ثبت کړئ");
QUENVAR_TEXT(recordExpense, "Record expense", "ثبت مصرف", "لګښت ثبت کړئ");

QUENVAR_TEXT(details, "Transaction details", "جزئیات معامله", "د معاملې جزئیات");
// The word for a transaction that has been entered but not yet posted; post and deleteDraft name
// the two ways out of that state.
QUENVAR_TEXT(draft, "Draft", "پیش‌نویس", "مسوده");
QUENVAR_TEXT(supplierLine, "Supplier: {name}", "فروشنده: {name}", "پلورونکی: {name}");
// Dari and Pashto say "final recording" where English has the bookkeeping term, so that the step
// from draft to the books is clear to a reader who does not know it.
QUENVAR_TEXT(post, "Post", "ثبت نهایی", "وروستی ثبت");
QUENVAR_TEXT(deleteDraft, "Delete draft", "حذف پیش‌نویس", "مسوده ړنګه کړئ");
QUENVAR_TEXT(edit, "Edit", "ویرایش", "سمول");
// The constant can't be called delete, which is a C++ keyword, so its name differs from the
// English word it shows.
QUENVAR_TEXT(remove, "Delete", "حذف", "ړنګول");
QUENVAR_TEXT(attachReceipt, "Attach receipt", "پیوست رسید", "رسید ضمیمه کړئ");
QUENVAR_TEXT(shareReceipt, "Share receipt", "اشتراک رسید", "رسید شریک کړئ");
QUENVAR_TEXT(invoice, "Invoice", "فاکتور", "بل");
QUENVAR_TEXT(journalEntries, "Journal entries", "ثبت‌های روزنامه", "د ورځپاڼې ثبتونه");
QUENVAR_TEXT(debit, "Debit", "بدهکار", "پوروړی");
QUENVAR_TEXT(credit, "Credit", "بستانکار", "پور ورکوونکی");
QUENVAR_TEXT(applyPaymentTo, "Apply the payment to", "تخصیص پرداخت به", "تادیه ورکړل شوه");
QUENVAR_TEXT(attachments, "Attachments", "پیوست‌ها", "ضمیمې");
// The unit is part of the text, so {size} has to be a number already converted to kilobytes: 12
// gives "12 KB", while a raw byte count would be read as a thousandfold size.
QUENVAR_TEXT(sizeKb, "{size} KB", "{size} کیلوبایت", "{size} کیلوبایټ");
// Here {size} is the limit in megabytes and not the size of the chosen file, although sizeKb uses
// the same token for a file's kilobytes. "At most" includes the limit itself.
QUENVAR_TEXT(attachmentTooLarge, "The file is too large (at most {size} MB)",
             "فایل بیش از حد بزرگ است (حداکثر {size} مگابایت)",
             "فایل ډېر لوی دی (تر ټولو ډېر {size} مېګابایټ)");
QUENVAR_TEXT(attachmentEmpty, "The file is empty", "فایل خالی است", "فایل تش دی");

}  // namespace quenvar::texts::transactions

// The cash and bank accounts, their statements and the cash-movement dialog.
namespace quenvar::texts::cashAccounts {

// The name title is also used in the categories, search and learning namespaces. Code that opens
// two of them with using-directives can't write a bare title, as the name becomes ambiguous.
QUENVAR_TEXT(title, "Cash and bank accounts", "حساب‌های نقد و بانک", "د نغدو او بانک حسابونه");
QUENVAR_TEXT(newAccount, "New cash or bank account", "حساب نقد یا بانک جدید",
             "نوی نغد یا بانکي حساب");
// Lists what can be done with an account, matching editAccount, ownerMoney, move and correct. If
// one of these actions changes, this sentence has to follow.
QUENVAR_TEXT(hint,
             "Tap an account to edit it, add or take out money, move money or correct its balance.",
             "روی یک حساب بزنید تا آن را ویرایش کنید، پول بگذارید یا بردارید، پول انتقال دهید یا "
             "بیلانس آن را اصلاح کنید.",
             "په یوه حساب ووهئ چې سم یې کړئ، پیسې پکې واچوئ یا ترې واخلئ، پیسې ولېږدوئ یا یې "
             "بیلانس سم کړئ.");
QUENVAR_TEXT(cashBox, "Cash box", "صندوق نقد", "د نغدو صندوق");
QUENVAR_TEXT(bankAccount, "Bank account", "حساب بانکی", "بانکي حساب");
QUENVAR_TEXT(name, "Name", "نام", "نوم");
QUENVAR_TEXT(currency, "Currency", "اسعار", "اسعار");
QUENVAR_TEXT(bankName, "Bank name (optional)", "نام بانک (اختیاری)", "د بانک نوم (اختیاري)");
QUENVAR_TEXT(accountNumber, "Account number (optional)", "شماره حساب (اختیاری)",
             "د حساب شمېره (اختیاري)");
QUENVAR_TEXT(opening, "Opening balance (optional)", "بیلانس افتتاحیه (اختیاری)",
             "پرانیستونکی بیلانس (اختیاري)");
// An empty field has a meaning of its own: the saved rate applies. It must be told apart from a
// typed 0, which is no usable rate.
QUENVAR_TEXT(rate, "Exchange rate (leave empty to use the saved rate)",
             "نرخ تبادله (برای نرخ ذخیره‌شده خالی بگذارید)",
             "د تبادلې نرخ (د خوندي شوي نرخ لپاره یې تش پرېږدئ)");
QUENVAR_TEXT(editAccount, "Edit account", "ویرایش حساب", "حساب سمول");
QUENVAR_TEXT(inUse, "In use", "در استفاده", "په کار کې");
// Explains why neither currency nor balance can be edited directly: the balance is the outcome of
// the recorded transactions. "Buttons below" ties the text to the layout, so the note has to stand
// above those buttons.
QUENVAR_TEXT(currencyNote,
             "Currency: {code}. The currency cannot change. The balance changes only through "
             "transactions (buttons below).",
             "اسعار: {code}. اسعار تغییر نمی‌کند. بیلانس تنها از راه معاملات تغییر می‌کند "
             "(دکمه‌های پایین).",
             "اسعار: {code}. اسعار نه بدلېږي. بیلانس یوازې د معاملو له لارې بدلېږي (لاندې "
             "تڼۍ).");

QUENVAR_TEXT(statement, "Statement", "صورت‌حساب", "حساب پاڼه");
QUENVAR_TEXT(balance, "Balance", "بیلانس", "بیلانس");
QUENVAR_TEXT(ownerMoney, "Add / take out", "گذاشتن / برداشتن", "اچول / اخیستل");
QUENVAR_TEXT(move, "Move money", "انتقال پول", "پیسې لېږدول");
QUENVAR_TEXT(correct, "Correct the balance", "اصلاح بیلانس", "بیلانس سمول");
QUENVAR_TEXT(addMoney, "Add money", "گذاشتن پول", "پیسې اچول");
QUENVAR_TEXT(takeOut, "Take out money", "برداشتن پول", "پیسې اخیستل");
// Owner's money changes the balance but not the profit: when the owner adds 5,000, the cash
// account rises by 5,000 while income stays as it was. Recording it as income would overstate the
// profit.
QUENVAR_TEXT(ownerNote, "Money the owner puts in or takes out. It is not income or expense.",
             "پولی که مالک می‌گذارد یا برمی‌دارد. عاید یا مصرف نیست.",
             "هغه پیسې چې مالک یې اچوي یا اخلي. عاید یا لګښت نه دی.");
QUENVAR_TEXT(moveTo, "Move to", "انتقال به", "ته لېږدول");
// Money moves between accounts of the same currency, so other accounts may exist and still not
// help: with one USD account and two in AFN, the USD account has no target.
QUENVAR_TEXT(noTarget, "There is no other {code} account to move money to.",
             "حساب {code} دیگری برای انتقال پول نیست.",
             "د پیسو لېږد لپاره بل {code} حساب نشته.");
QUENVAR_TEXT(balanceInApp, "Balance in the app: {amount}", "بیلانس در برنامه: {amount}",
             "په پروګرام کې بیلانس: {amount}");
// What the user counted, as against balanceInApp. If the app says 10,000 and the count gives
// 9,700, the difference is 300; if the two are equal, alreadyCorrect applies and there is nothing
// to record.
QUENVAR_TEXT(counted, "Real balance (counted)", "بیلانس واقعی (شمرده‌شده)",
             "ریښتینی بیلانس (شمېرل شوی)");
QUENVAR_TEXT(alreadyCorrect, "The balance is already correct.", "بیلانس از قبل درست است.",
             "بیلانس لا دمخه سم دی.");
QUENVAR_TEXT(difference, "Difference: {amount}", "تفاوت: {amount}", "توپیر: {amount}");
QUENVAR_TEXT(reason, "Reason", "دلیل", "لامل");
// The reason decides how the correction is booked. A wrong opening balance concerns money from
// before the books began, so profit stays untouched, whereas reasonCount makes a shortage or
// surplus part of the profit report.
QUENVAR_TEXT(reasonOpening, "The opening balance was wrong", "بیلانس افتتاحیه نادرست بود",
             "پرانیستونکی بیلانس ناسم و");
QUENVAR_TEXT(reasonOpeningNote, "Profit does not change.", "مفاد تغییر نمی‌کند.",
             "ګټه نه بدلېږي.");
QUENVAR_TEXT(reasonCount, "Money is missing or extra", "پول کم یا زیاد است",
             "پیسې کمې یا زیاتې دي");
QUENVAR_TEXT(reasonCountNote, "Shown in the profit report as cash short or cash over.",
             "در گزارش مفاد به صورت کمبود یا اضافه نقد نشان داده می‌شود.",
             "د ګټې په راپور کې د نغدو کمښت یا زیاتوالي په توګه ښودل کېږي.");
QUENVAR_TEXT(descriptionOptional, "Description (optional)", "شرح (اختیاری)",
             "تشریح (اختیاري)");
// Unlike descriptionOptional, this label demands an entry, and writeNote asks for it in words when
// it is missing.
QUENVAR_TEXT(noteRequired, "Note (required)", "یادداشت (الزامی)", "یادښت (اړین)");
QUENVAR_TEXT(writeNote, "Write a short note.", "یک یادداشت کوتاه بنویسید.",
             "یو لنډ یادښت ولیکئ.");

}  // namespace quenvar::texts::cashAccounts

// The income and expense categories.
namespace quenvar::texts::categories {

QUENVAR_TEXT(title, "Income and expense categories", "کتگوری‌های عاید و مصرف",
             "د عاید او لګښت کټګورۍ");
QUENVAR_TEXT(newCategory, "New category", "کتگوری جدید", "نوې کټګوري");
QUENVAR_TEXT(edit, "Edit", "ویرایش", "سمول");
// Describes a category that is switched on. For accounts and items the same idea is worded as
// inUse, "In use".
QUENVAR_TEXT(active, "Active", "فعال", "فعال");

}  // namespace quenvar::texts::categories

// The search screen.
namespace quenvar::texts::search {

QUENVAR_TEXT(title, "Search", "جستجو", "لټون");
QUENVAR_TEXT(hint, "Name, mobile, number or amount", "نام، موبایل، شماره یا مبلغ",
             "نوم، موبایل، شمېره یا مبلغ");
// Answers a search that gave no result. An empty search box is a different case and has
// whatToSearch, since nothing has been looked for yet.
QUENVAR_TEXT(nothingFound, "Nothing found.", "چیزی پیدا نشد.", "هېڅ ونه موندل شو.");
// Under the empty search box: what can be searched.
QUENVAR_TEXT(whatToSearch,
             "Find customers, suppliers and transactions by name, mobile, number or description.",
             "مشتریان، فروشندگان و معاملات را با نام، موبایل، شماره یا شرح پیدا کنید.",
             "پېرودونکي، پلورونکي او راکړې ورکړې د نوم، موبایل، شمېرې یا تشریح له مخې ومومئ.");
// A text that shares its name with the namespace texts::transactions. The two do not clash,
// because this one lives inside search.
QUENVAR_TEXT(transactions, "Transactions", "معاملات", "معاملې");

}  // namespace quenvar::texts::search
