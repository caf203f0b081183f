// Texts of the ledger's entry forms and of a party's page: the operation form (income, expense,
// customer transactions, purchases), the payment form, the party detail with its statement, and
// the correction and deletion of posted entries.
#pragma once

#include "localization/text.h"

// The operation form.
namespace quenvar::texts::operationForm {

// Each entry is a name followed by the same text in English, Dari and Pashto, in that order. All
// three are plain string literals, so the compiler cannot notice a swapped pair. A word in braces,
// such as {amount}, is a slot to be filled; it is spelled alike in the three strings, though its
// place in the sentence may differ. A name belongs to its namespace, so date here and date in
// ledgerShare are separate entries.
QUENVAR_TEXT(recordIncome, "Record income", "ثبت عاید", "عاید ثبت کړئ");
QUENVAR_TEXT(recordExpense, "Record expense", "ثبت مصرف", "لګښت ثبت کړئ");
QUENVAR_TEXT(customerTransaction, "Customer transaction", "معامله مشتری", "د پېرودونکي معامله");
QUENVAR_TEXT(purchaseOnCredit, "Purchase on credit", "خرید نسیه", "پور پېرود");
QUENVAR_TEXT(whatIsIt, "What is it?", "چه نوع است؟", "څه ډول دی؟");
QUENVAR_TEXT(date, "Date", "تاریخ", "نېټه");
QUENVAR_TEXT(amount, "Amount", "مبلغ", "مبلغ");
// The total includes the fee: a customer who owes 1,020 with a fee of 20 has had 1,000 sent or
// paid out. The plain Amount label carries no such split.
QUENVAR_TEXT(totalOwed, "Total the customer owes", "مجموع بدهی مشتری", "د پېرودونکي ټول پور");
QUENVAR_TEXT(category, "Category", "کتگوری", "کټګوري");
QUENVAR_TEXT(chooseCategory, "Choose a category", "کتگوری را انتخاب کنید", "کټګوري وټاکئ");
QUENVAR_TEXT(supplierOptional, "Supplier (optional)", "فروشنده (اختیاری)", "پلورونکی (اختیاري)");
QUENVAR_TEXT(chooseSupplier, "Choose a supplier", "فروشنده را انتخاب کنید", "پلورونکی وټاکئ");
QUENVAR_TEXT(supplier, "Supplier", "فروشنده", "پلورونکی");
// The choice that leaves the optional supplier unset, as opposed to chooseSupplier, which asks for
// one.
QUENVAR_TEXT(noSupplier, "No supplier", "بدون فروشنده", "پرته له پلورونکي");
QUENVAR_TEXT(supplierShare, "Supplier's share", "سهم فروشنده", "د پلورونکي برخه");
// The three languages are separated by commas alone. Losing a comma between two lines would join
// neighbouring literals into one string and leave the macro an argument short.
QUENVAR_TEXT(supplierShareNote, "What you owe the supplier for these goods",
             "آنچه برای این اجناس به فروشنده بدهکار هستید",
             "هغه څه چې د دې توکو لپاره پلورونکي ته پوروړي یاست");
// Equality is allowed here: with an amount of 1,000, a share of 1,000 passes and means no profit,
// while 1,001 is refused. The wording must stay "not more than", unlike that of feeTooLarge.
QUENVAR_TEXT(shareTooLarge, "The supplier's share cannot be more than the amount.",
             "سهم فروشنده نمی‌تواند از مبلغ بیشتر باشد.",
             "د پلورونکي برخه له مبلغ څخه زیاته نشي کېدای.");
// What the sale leaves after the supplier's share: an amount of 1,000 with a share of 700 gives
// 300.
QUENVAR_TEXT(yourProfit, "Your profit: {amount}", "مفاد شما: {amount}", "ستاسو ګټه: {amount}");
QUENVAR_TEXT(moneyComesFrom, "Money comes from", "پول از کجا می‌آید", "پیسې له کومه راځي");
QUENVAR_TEXT(cashOrBank, "Cash or bank", "نقد یا بانک", "نغدې یا بانک");
QUENVAR_TEXT(cashAccount, "Cash or bank account", "حساب نقد یا بانک", "د نغدو یا بانک حساب");
// {currency} is the currency for which no account was found, and the rest of the text tells the
// user where to add one. The menu path is written out in each language, so renaming those settings
// pages means changing it here too. The Pashto text is two literals that join without a gap; the
// space before the first closing quote keeps the words apart.
QUENVAR_TEXT(noCashAccount,
             "No cash or bank account uses {currency}. Add one in Settings > Cash and bank.",
             "هیچ حساب نقد یا بانکی با {currency} نیست. یکی را در تنظیمات > نقد و بانک اضافه کنید.",
             "هیڅ نغد یا بانکي حساب {currency} نه کاروي. یو یې په امستنو > نغدې او بانک کې "
             "ور زیات کړئ.");
QUENVAR_TEXT(fee, "Fee (your income)", "کمیشن (عاید شما)", "کمیشن (ستاسو عاید)");
// The limit is strict: with a total of 1,000 a fee of 999 passes, but 1,000 is refused because
// nothing would be left to send or pay out.
QUENVAR_TEXT(feeTooLarge, "The fee must be less than the total.",
             "کمیشن باید کمتر از مجموع باشد.", "کمیشن باید له ټول څخه کم وي.");
// {source} is the account the money leaves and {amount} is what leaves it. paidFrom takes the same
// two slots, so the two texts can be exchanged without changing how they are filled.
QUENVAR_TEXT(sentFrom, "Sent from {source}: {amount}", "ارسال از {source}: {amount}",
             "له {source} څخه لېږل شوي: {amount}");
QUENVAR_TEXT(paidFrom, "Paid from {source}: {amount}", "پرداخت از {source}: {amount}",
             "له {source} څخه ورکړل شوي: {amount}");
// A warning and not a refusal: the text promises that saving still works, so it must not be used
// where a low balance blocks the entry.
QUENVAR_TEXT(lowBalance, "This account has only {balance}. You can still save.",
             "این حساب فقط {balance} دارد. باز هم می‌توانید ذخیره کنید.",
             "په دې حساب کې یوازې {balance} دي. بیا هم خوندي کولای شئ.");
// An empty field has a meaning of its own, the saved rate, so it must not be treated as zero or
// answered with the required message.
QUENVAR_TEXT(exchangeRate, "Exchange rate (leave empty to use the saved rate)",
             "نرخ تبادله (برای نرخ ذخیره‌شده خالی بگذارید)",
             "د تبادلې نرخ (د خوندي شوي نرخ لپاره یې تش پرېږدئ)");
QUENVAR_TEXT(description, "Description (optional)", "توضیحات (اختیاری)", "تشریح (اختیاري)");
QUENVAR_TEXT(reference, "Reference (optional)", "مرجع (اختیاری)", "سرچینه (اختیاري)");
QUENVAR_TEXT(save, "Save", "ذخیره", "خوندي کول");
QUENVAR_TEXT(chooseSource, "Choose where the money comes from.",
             "مشخص کنید پول از کجا می‌آید.", "وټاکئ چې پیسې له کومه راځي.");
// One message reports both steps, so it is true only once the entry has been posted as well as
// stored.
QUENVAR_TEXT(savedAndPosted, "Saved and posted", "ذخیره و ثبت شد", "خوندي او ثبت شو");
QUENVAR_TEXT(required, "This field is required", "این خانه ضروری است", "دا ځای اړین دی");

}  // namespace quenvar::texts::operationForm

// The payment form.
namespace quenvar::texts::paymentForm {

QUENVAR_TEXT(receivePayment, "Receive payment", "دریافت پول", "تادیه ترلاسه کول");
QUENVAR_TEXT(paySupplier, "Pay supplier", "پرداخت به فروشنده", "پلورونکي ته تادیه");
// Explains why accounts may be absent from the list: those in other currencies are left out, and
// {currency} names the one that is kept.
QUENVAR_TEXT(onlyCurrency, "Only {currency} accounts are shown",
             "فقط حساب‌های {currency} نشان داده می‌شوند", "یوازې د {currency} حسابونه ښودل کېږي");
QUENVAR_TEXT(applyTo, "Apply the payment to", "پرداخت را به این‌ها بزنید",
             "تادیه په دې ولګوئ");
// Fills the items in order of age until the payment runs out: 500 against an older item of 300 and
// a newer one of 400 gives 300 and 200.
QUENVAR_TEXT(oldestFirst, "Apply to oldest first", "اول به قدیمی‌ترین", "لومړی په زړو");
// Having nothing to pay off is not an error. The whole payment is kept as an advance, so this text
// informs and does not ask for a correction.
QUENVAR_TEXT(noOpenItems, "No unpaid items — the payment will be kept as an advance",
             "قلم پرداخت‌نشده‌ای نیست — پرداخت به عنوان پیش‌پرداخت نگه داشته می‌شود",
             "نه ورکړل شوي توکي نشته — تادیه به د مخکې تادیې په توګه وساتل شي");
QUENVAR_TEXT(outstanding, "Outstanding: {amount}", "باقی‌مانده: {amount}", "پاتې: {amount}");
QUENVAR_TEXT(allocation, "Applied", "تخصیص", "ټاکل شوی");
// The check on a single item: applying 350 to an item with 300 outstanding is too much even when
// the payment is 500.
QUENVAR_TEXT(aboveOutstanding, "This is more than is outstanding on this item.",
             "این مبلغ از باقی‌ماندهٔ این قلم بیشتر است.",
             "دا مبلغ د دې توکي له پاتې څخه ډېر دی.");
// The check on the sum, needed beside the one for each item: with a payment of 500, applying 300
// and 250 to items of 300 and 400 fits both items but adds up to 550. A sum equal to the payment
// does not exceed it.
QUENVAR_TEXT(exceeds, "Applied amounts exceed the payment amount",
             "مبالغ تخصیص‌یافته از مبلغ پرداخت بیشتر است",
             "ټاکل شوي مبلغونه د تادیې له مبلغ څخه زیات دي");

}  // namespace quenvar::texts::paymentForm

// The party detail screen.
namespace quenvar::texts::partyDetail {

QUENVAR_TEXT(archive, "Archive", "بایگانی", "آرشیف");
// Archiving hides the record and deletes nothing, which is why the question speaks of lists only.
// The parties texts have the matching Restore action.
QUENVAR_TEXT(archiveQuestion, "Archive this record? It will be hidden from lists.",
             "این ریکارد بایگانی شود؟ از فهرست‌ها پنهان می‌شود.",
             "دا ریکارډ آرشیف شي؟ له لېستونو به پټ شي.");
// Worded like the entry in operationForm but separate from it, so a change to one does not reach
// the other. Bringing both namespaces into one scope would make the bare name ambiguous.
QUENVAR_TEXT(customerTransaction, "Customer transaction", "معامله مشتری", "د پېرودونکي معامله");
QUENVAR_TEXT(purchaseOnCredit, "Purchase on credit", "خرید نسیه", "پور پېرود");
QUENVAR_TEXT(newInvoice, "New invoice", "فاکتور جدید", "نوی بل");
QUENVAR_TEXT(alsoSupplier, "Also a supplier", "فروشنده هم هست", "پلورونکی هم دی");
QUENVAR_TEXT(alsoCustomer, "Also a customer", "مشتری هم هست", "پېرودونکی هم دی");
QUENVAR_TEXT(sendReminder, "Send reminder", "ارسال یادآوری", "یادونه لېږل");
QUENVAR_TEXT(shareStatement, "Share statement", "اشتراک صورت‌حساب", "حساب پاڼه شریکول");
QUENVAR_TEXT(receivePayment, "Receive payment", "دریافت پول", "تادیه ترلاسه کول");
QUENVAR_TEXT(paySupplier, "Pay supplier", "پرداخت به فروشنده", "پلورونکي ته تادیه");
QUENVAR_TEXT(noTransactions, "No transactions yet", "هنوز معامله‌ای نیست", "لا معامله نشته");
QUENVAR_TEXT(olderEntries, "Show older entries", "نمایش ثبت‌های قدیمی‌تر", "زاړه ثبتونه وښایئ");
QUENVAR_TEXT(loadingOlder, "Loading older entries…", "در حال بارگذاری ثبت‌های قدیمی‌تر…",
             "د زړو ثبتونو د راوړلو په حال کې…");
QUENVAR_TEXT(editOrDelete, "Edit or delete", "ویرایش یا حذف", "سمول یا ړنګول");
QUENVAR_TEXT(deleteEntry, "Delete", "حذف", "ړنګول");
// Shown for kinds of entry that have no edit form. It sends the user to deletion instead, so it
// fits only where the entry can still be deleted.
QUENVAR_TEXT(cannotEdit, "This kind of entry cannot be edited. Delete it and record it again.",
             "این نوع ثبت ویرایش نمی‌شود. آن را حذف و دوباره ثبت کنید.",
             "دا ډول ثبت نه سمېږي. ړنګ یې کړئ او بیا یې ثبت کړئ.");
// A whole message addressed to the customer, so "your balance" is the customer's and {business} is
// the sender. All three slots occur once in each language. The sentences run over several
// literals, and the space that ends a piece is part of the text.
QUENVAR_TEXT(reminderText,
             "Hello {name}, this is a friendly reminder from {business}. Your balance is "
             "{amount}. Thank you.",
             "سلام {name}، این یک یادآوری دوستانه از {business} است. بیلانس شما {amount} است. "
             "تشکر.",
             "سلام {name}، دا د {business} له خوا یوه دوستانه یادونه ده. ستاسو بیلانس {amount} "
             "دی. مننه.");

}  // namespace quenvar::texts::partyDetail

// Corrections and deletions of posted entries.
namespace quenvar::texts::corrections {

// {number} is the entry that was corrected, not the one that replaces it.
QUENVAR_TEXT(correctedReason, "Corrected entry {number}", "ثبت {number} اصلاح شد",
             "ثبت {number} سم شو");
QUENVAR_TEXT(deletedReason, "Deleted entry {number}", "ثبت {number} حذف شد", "ثبت {number} ړنګ شو");
// A correction saves the new entry first and cancels the old one second, and this text covers a
// failure between the two. {number} is the old entry, which still counts: if 500 was corrected to
// 450, the books hold 950 until the user deletes it. {error} comes last so that a message of any
// length can follow the colon.
QUENVAR_TEXT(notCancelled,
             "The corrected entry was saved, but entry {number} could not be cancelled. Delete "
             "it yourself: {error}",
             "ثبت اصلاح‌شده ذخیره شد، اما ثبت {number} لغو نشد. خودتان آن را حذف کنید: {error}",
             "سم شوی ثبت خوندي شو، خو {number} ثبت لغوه نشو. پخپله یې ړنګ کړئ: {error}");
QUENVAR_TEXT(deleteTitle, "Delete entry {number}?", "ثبت {number} حذف شود؟", "{number} ثبت ړنګ شي؟");
// Deletion here means cancelling: the effect on the balance is undone but the entry stays visible,
// crossed out. The text must not promise that the entry disappears.
QUENVAR_TEXT(deleteExplanation,
             "The entry is cancelled: the balance becomes as if it had never been recorded. It "
             "stays in the history, crossed out, so the books stay correct on every device.",
             "ثبت لغو می‌شود: بیلانس چنان می‌شود که گویی هرگز ثبت نشده بود. ثبت خط‌خورده در "
             "تاریخچه می‌ماند تا دفاتر در هر دستگاه درست بمانند.",
             "ثبت لغوه کېږي: بیلانس داسې کېږي لکه هېڅکله چې نه وي ثبت شوی. ثبت په تاریخچه کې "
             "کرښه وهلی پاتې کېږي چې کتابونه په هر وسیله کې سم پاتې شي.");
QUENVAR_TEXT(reason, "Reason (optional)", "دلیل (اختیاری)", "لامل (اختیاري)");
QUENVAR_TEXT(deleteButton, "Delete", "حذف", "ړنګول");
QUENVAR_TEXT(entryDeleted, "Entry deleted", "ثبت حذف شد", "ثبت ړنګ شو");

}  // namespace quenvar::texts::corrections
