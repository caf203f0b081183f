// Texts of the ledger screens: transaction types and sale kinds, balance words, amount checks,
// the correction notice, the sale breakdown, the party list and form, quick entry and the party
// picker.
#pragma once

#include "localization/text.h"

// The labels of the transaction types and of the sale kinds.
namespace quenvar::texts::ledgerTypes {

// A label for each transaction type comes first, then one for each sale kind. The kinds divide the
// sale type further, so a posted sale can be named by either set.
QUENVAR_TEXT(income, "Income", "عاید", "عاید");
QUENVAR_TEXT(expense, "Expense", "مصرف", "لګښت");
// The type says "Credit sale" because the customer owes the amount; kindGoods is plain "Sale", one
// kind among several.
QUENVAR_TEXT(sale, "Credit sale", "فروش نسیه", "پور پلور");
QUENVAR_TEXT(purchase, "Credit purchase", "خرید نسیه", "پور پېرود");
// Named by the direction of the money as the business sees it: customers' payments come in,
// suppliers' payments go out.
QUENVAR_TEXT(customerPayment, "Payment received", "پرداخت دریافت‌شده", "ترلاسه شوې تادیه");
QUENVAR_TEXT(supplierPayment, "Payment made", "پرداخت انجام‌شده", "ورکړل شوې تادیه");
QUENVAR_TEXT(openingBalance, "Opening balance", "بیلانس افتتاحیه", "پرانیستونکی بیلانس");
// Names the cancelling entry itself. The entry that was cancelled is marked with ledger::reversed,
// so the two words must not be swapped.
QUENVAR_TEXT(reversal, "Reversal", "برگشت", "بېرته ګرځول");
QUENVAR_TEXT(journal, "Journal voucher", "سند روزنامه", "د ورځپاڼې سند");
QUENVAR_TEXT(adjustment, "Adjustment", "تعدیل", "سمون");
QUENVAR_TEXT(currencyRevaluation, "Currency revaluation", "ارزیابی مجدد اسعار",
             "د اسعارو بیا ارزونه");
// Kept apart from income, as money the owner puts in is capital and not earnings. In the same way,
// ownerWithdrawal is not an expense.
QUENVAR_TEXT(ownerDeposit, "Owner put money in", "مالک پول گذاشت", "مالک پیسې واچولې");
QUENVAR_TEXT(ownerWithdrawal, "Owner took money out", "مالک پول برداشت", "مالک پیسې واخیستې");
// Not the same as kindTransfer, which is a service sold to a customer. Dari and Pashto use
// different words for the two, so neither text can stand in for the other.
QUENVAR_TEXT(cashTransfer, "Money moved", "انتقال پول", "د پیسو لېږد");
// Lowers a customer balance and a supplier balance together without any cash, so it is neither a
// payment received nor a payment made.
QUENVAR_TEXT(offset, "Offset", "تهاتر", "تهاتر");

QUENVAR_TEXT(kindGoods, "Sale", "فروش", "پلور");
QUENVAR_TEXT(kindService, "Service", "خدمت", "خدمت");
QUENVAR_TEXT(kindTransfer, "Transfer", "حواله", "حواله");
QUENVAR_TEXT(kindCash, "Cash given", "پول نقد داده‌شده", "ورکړل شوې نغدې پیسې");
QUENVAR_TEXT(kindInvoice, "Invoice", "فاکتور", "بل");

}  // namespace quenvar::texts::ledgerTypes

// Balances, amounts and the shared ledger widgets.
namespace quenvar::texts::ledger {

// The words for a balance follow its sign. By the rule in the opening balance notes, a customer at
// 500 is receivable, at 0 settled and at -200 has paid an advance; a supplier at 500 is payable.
QUENVAR_TEXT(settled, "Settled", "تسویه", "تصفیه");
QUENVAR_TEXT(advance, "Advance", "پیش‌پرداخت", "مخکې تادیه");
QUENVAR_TEXT(receivable, "Receivable", "قابل دریافت", "د ترلاسه کولو وړ");
QUENVAR_TEXT(payable, "Payable", "قابل پرداخت", "د ورکولو وړ");
// Refuses zero as well as negative amounts. It does not suit the opening balance of a party, where
// a negative figure has a meaning.
QUENVAR_TEXT(amountAboveZero, "Enter an amount greater than zero",
             "مبلغی بزرگ‌تر از صفر وارد کنید", "له صفر څخه لوی مبلغ ولیکئ");
// {amount} is the highest value still accepted, so the check must refuse only what lies above it.
QUENVAR_TEXT(amountTooLarge, "The largest amount this field takes is {amount}.",
             "بزرگ‌ترین مبلغی که این خانه می‌پذیرد {amount} است.",
             "تر ټولو لوی مبلغ چې دا خانه يې مني {amount} دی.");
QUENVAR_TEXT(reversed, "Reversed", "برگشت‌خورده", "بېرته ګرځول شوی");
QUENVAR_TEXT(editingEntry, "Editing entry {number}", "ویرایش ثبت {number}",
             "د {number} ثبت سمول");
// Tells the user that editing never changes an entry in place: the corrected one is recorded, then
// the old one is cancelled. corrections::notCancelled covers the case where the second step fails.
QUENVAR_TEXT(editingEntryNote, "Saving records the corrected entry and cancels the old one.",
             "ذخیره، ثبت اصلاح‌شده را ثبت و ثبت قبلی را لغو می‌کند.",
             "خوندي کول سم شوی ثبت ثبتوي او زوړ ثبت لغوه کوي.");
QUENVAR_TEXT(pickDate, "Choose a date", "انتخاب تاریخ", "نېټه وټاکئ");

// The rows of a sale breakdown.
QUENVAR_TEXT(sent, "Sent", "ارسال‌شده", "لېږل شوي");
// Takes the place of the Sent row when cash was handed over. In both cases the row and the fee
// make up the total: 1,000 and 20 give 1,020.
QUENVAR_TEXT(paidOut, "Paid out", "پرداخت‌شده", "ورکړل شوي");
QUENVAR_TEXT(fee, "Fee", "کمیشن", "کمیشن");
QUENVAR_TEXT(supplierShare, "Supplier's share", "سهم فروشنده", "د پلورونکي برخه");
// Goes with the supplier's share in a sale of goods, as the fee goes with money sent or paid out:
// a total of 1,000 less a share of 700 leaves 300.
QUENVAR_TEXT(profit, "Profit", "مفاد", "ګټه");
QUENVAR_TEXT(total, "Total", "مجموع", "ټول");

}  // namespace quenvar::texts::ledger

// The customer and supplier lists and the party form.
namespace quenvar::texts::parties {

QUENVAR_TEXT(customers, "Customers", "مشتریان", "پېرودونکي");
QUENVAR_TEXT(suppliers, "Suppliers", "فروشندگان", "پلورونکي");
QUENVAR_TEXT(searchHint, "Search by name, code or phone", "جستجو با نام، کد یا تلفن",
             "د نوم، کوډ یا تلیفون له مخې لټون");
QUENVAR_TEXT(archived, "Archived", "بایگانی‌شده", "آرشیف شوي");
// The empty text for the archive view. noCustomers and noSuppliers would be wrong there, since
// active records may exist.
QUENVAR_TEXT(nothingArchived, "Nothing archived.", "چیزی بایگانی نشده است.",
             "هېڅ شی آرشیف شوی نه دی.");
QUENVAR_TEXT(noCustomers, "No customers yet", "هنوز مشتری‌ای ندارید", "لا تر اوسه پېرودونکی نشته");
QUENVAR_TEXT(noSuppliers, "No suppliers yet", "هنوز فروشنده‌ای ندارید",
             "لا تر اوسه پلورونکی نشته");
QUENVAR_TEXT(restore, "Restore", "بازیابی", "بیا راګرځول");
QUENVAR_TEXT(restored, "Restored", "بازگردانده شد", "بیا راګرځول شو");
QUENVAR_TEXT(newCustomer, "New customer", "مشتری جدید", "نوی پېرودونکی");
QUENVAR_TEXT(newSupplier, "New supplier", "فروشنده جدید", "نوی پلورونکی");

QUENVAR_TEXT(edit, "Edit", "ویرایش", "سمول");
// The asterisk that marks a required field is part of the text, so this label does not fit a
// heading or a table column.
QUENVAR_TEXT(name, "Name *", "نام *", "نوم *");
QUENVAR_TEXT(code, "Code (optional)", "کد (اختیاری)", "کوډ (اختیاري)");
QUENVAR_TEXT(mobileNumber, "Mobile number", "شمارهٔ موبایل", "ګرځنده شمېره");
QUENVAR_TEXT(phoneNumber, "Phone number", "شمارهٔ تلفن", "د تلیفون شمېره");
QUENVAR_TEXT(email, "Email (optional)", "ایمیل (اختیاری)", "برېښنالیک (اختیاري)");
QUENVAR_TEXT(address, "Address", "آدرس", "پته");
QUENVAR_TEXT(currency, "Currency", "واحد پول", "اسعار");
// Optional, so an empty field means that no limit was entered, which is not the same as a limit of
// zero.
QUENVAR_TEXT(creditLimit, "Credit limit (optional)", "سقف اعتبار (اختیاری)",
             "د پور حد (اختیاري)");
QUENVAR_TEXT(openingBalance, "Opening balance (optional)", "بیلانس افتتاحیه (اختیاری)",
             "پرانیستونکی بیلانس (اختیاري)");
// Sets the sign for customers: 500 means the customer owes you 500, and -200 means you hold 200
// paid in advance.
QUENVAR_TEXT(openingNoteCustomer,
             "Positive if the customer owes you, negative if they paid in advance",
             "مثبت اگر مشتری به شما بدهکار است، منفی اگر پیش‌پرداخت کرده است",
             "مثبت که پېرودونکی تاسو ته پوروړی وي، منفي که یې مخکې تادیه کړې وي");
// The same signs with the roles exchanged: 500 means you owe the supplier 500, and -200 means you
// paid 200 ahead. A positive figure is therefore a debt in both forms, but yours in this one.
QUENVAR_TEXT(openingNoteSupplier,
             "Positive if you owe the supplier, negative if you paid in advance",
             "مثبت اگر شما به فروشنده بدهکار هستید، منفی اگر پیش‌پرداخت کرده‌اید",
             "مثبت که تاسو پلورونکي ته پوروړي یاست، منفي که مو مخکې تادیه کړې وي");
QUENVAR_TEXT(notes, "Notes", "یادداشت‌ها", "یادښتونه");
QUENVAR_TEXT(save, "Save", "ذخیره", "خوندي کول");
QUENVAR_TEXT(changesSaved, "Changes saved", "تغییرات ذخیره شد", "بدلونونه خوندي شول");

}  // namespace quenvar::texts::parties

// The quick-entry sheet and the party picker.
namespace quenvar::texts::quickEntry {

// The heading over the choices below, each of which starts a different form.
QUENVAR_TEXT(newEntry, "New entry", "ثبت جدید", "نوی ثبت");
QUENVAR_TEXT(newInvoice, "New invoice", "فاکتور جدید", "نوی بل");
QUENVAR_TEXT(customerTransaction, "Customer transaction", "معاملهٔ مشتری",
             "د پېرودونکي معامله");
QUENVAR_TEXT(receivePayment, "Receive payment", "دریافت پول", "د پیسو ترلاسه کول");
QUENVAR_TEXT(purchaseOnCredit, "Purchase on credit", "خرید نسیه", "پور پېرود");
QUENVAR_TEXT(paySupplier, "Pay supplier", "پرداخت به فروشنده", "پلورونکي ته تادیه");
// The customer and supplier prompts are separate because the form chosen decides which list is
// searched: receiving a payment needs a customer, paying out needs a supplier.
QUENVAR_TEXT(chooseCustomer, "Choose a customer", "انتخاب مشتری", "پېرودونکی وټاکئ");
QUENVAR_TEXT(chooseSupplier, "Choose a supplier", "انتخاب فروشنده", "پلورونکی وټاکئ");
// Covers a search without a match. It names neither customers nor suppliers, so it serves both
// lists.
QUENVAR_TEXT(nothingFound, "Nothing found.", "چیزی یافت نشد.", "هېڅ شی ونه موندل شو.");

}  // namespace quenvar::texts::quickEntry
