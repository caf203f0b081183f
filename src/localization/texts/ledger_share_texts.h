// Texts of the shared pictures (receipt, statement, both sides), the share preview and the card of
// a person who is both a customer and a supplier, with its offset and linking dialogs.
#pragma once

#include "localization/text.h"

// The share preview and the pictures.
namespace quenvar::texts::ledgerShare {

// These words serve both the preview's buttons and the pictures themselves. The pictures leave the
// app, so their reader may be the customer or supplier and not the user.
QUENVAR_TEXT(close, "Close", "بستن", "بندول");
QUENVAR_TEXT(print, "Print", "چاپ", "چاپ");
QUENVAR_TEXT(share, "Share", "اشتراک‌گذاری", "شریکول");
QUENVAR_TEXT(sharePdf, "Share PDF", "اشتراک PDF", "PDF شریکول");

QUENVAR_TEXT(receipt, "Receipt", "رسید", "رسید");
QUENVAR_TEXT(statement, "Statement", "صورت‌حساب", "حساب پاڼه");
// Title for the picture that sets a person's customer record beside the supplier record. The three
// net texts below state its result.
QUENVAR_TEXT(bothSides, "Both sides", "هر دو طرف", "دواړه خواوې");
QUENVAR_TEXT(number, "Number", "شماره", "شمېره");
QUENVAR_TEXT(date, "Date", "تاریخ", "نېټه");
// The statement's first row: the balance carried from before its first line.
QUENVAR_TEXT(broughtForward, "Brought forward", "بیلانس قبلی", "مخکینی بیلانس");
QUENVAR_TEXT(customer, "Customer", "مشتری", "پېرودونکی");
QUENVAR_TEXT(supplier, "Supplier", "فروشنده", "پلورونکی");
QUENVAR_TEXT(category, "Category", "کتگوری", "کټګوري");
QUENVAR_TEXT(cashAccount, "Cash or bank account", "حساب نقد یا بانکی", "نغدي یا بانکي حساب");
QUENVAR_TEXT(description, "Description", "شرح", "تشریح");
// The name at the end is in Latin letters in English and in Arabic script in Dari and Pashto, so a
// change of name has to be made in both spellings.
QUENVAR_TEXT(thanks, "Thank you. Made with Tolumbra.", "سپاس. ساخته‌شده با تولمبرا.",
             "مننه. د تولمبرا سره جوړ شوی.");
// The words carry the direction, so {amount} is given without a minus sign. If the person owes
// 1,000 and is owed 400, this reads "owes you 600"; with the figures exchanged, netYouOwe applies
// with the same 600.
QUENVAR_TEXT(netOwesYou, "Net: owes you {amount}", "خالص: {amount} به شما بدهکار است",
             "خالص: {amount} تاسو ته پوروړی دی");
QUENVAR_TEXT(netYouOwe, "Net: you owe {amount}", "خالص: شما {amount} بدهکار هستید",
             "خالص: تاسو {amount} پوروړي یاست");
// The case where both sides are equal, such as 400 against 400. It has no slot, as there is no
// amount to show.
QUENVAR_TEXT(netNothing, "Net: nothing to pay", "خالص: چیزی برای پرداخت نیست",
             "خالص: د ورکولو لپاره هېڅ نشته");

}  // namespace quenvar::texts::ledgerShare

// The card of linked records, the offset dialog and the linking dialogue.
namespace quenvar::texts::linkedParty {

// {name} is the name on the linked supplier record, so this belongs on the customer's side of the
// link; sameAsCustomer is its mirror on the supplier's side.
QUENVAR_TEXT(sameAsSupplier, "Same person as supplier: {name}",
             "همین شخص به‌عنوان فروشنده: {name}", "همدا کس د پلورونکي په توګه: {name}");
QUENVAR_TEXT(sameAsCustomer, "Same person as customer: {name}", "همین شخص به‌عنوان مشتری: {name}",
             "همدا کس د پېرودونکي په توګه: {name}");
QUENVAR_TEXT(owesYou, "Owes you", "به شما بدهکار است", "تاسو ته پوروړی دی");
QUENVAR_TEXT(youOwe, "You owe", "شما بدهکار هستید", "تاسو پوروړي یاست");
// An offset takes one figure off both balances, which makes sense only in a single currency: 100
// in one is not 100 in another.
QUENVAR_TEXT(differentCurrencies,
             "The two records use different currencies, so they cannot be offset.",
             "این دو حساب واحد پول متفاوت دارند، پس تهاتر ممکن نیست.",
             "دا دوه حسابونه بېلې اسعار لري، نو تهاتر یې نه شي کېدای.");
QUENVAR_TEXT(openOther, "Open the other record", "باز کردن حساب دیگر", "بل حساب پرانیستل");
QUENVAR_TEXT(shareBoth, "Share both sides", "اشتراک هر دو طرف", "د دواړو خواوو شریکول");
QUENVAR_TEXT(removeLink, "Remove link", "حذف پیوند", "اړیکه لرې کول");
// The link only ties the two records together. Offsets already posted are entries of their own, so
// the question can say that balances stay as they are.
QUENVAR_TEXT(removeLinkQuestion,
             "Remove the link between these two records? Their balances do not change.",
             "پیوند میان این دو حساب حذف شود؟ بیلانس آن‌ها تغییر نمی‌کند.",
             "د دې دوو حسابونو اړیکه لرې شي؟ د هغوی بیلانس نه بدلېږي.");
QUENVAR_TEXT(offsetTitle, "Offset · {name}", "تهاتر · {name}", "تهاتر · {name}");
// {name} occurs twice in each language, so filling only the first one would leave a raw slot on
// screen. With 1,000 owed to you and 400 owed by you, an offset of 300 leaves 700 and 100, and the
// net stays 600.
QUENVAR_TEXT(offsetExplanation,
             "Lowers what {name} owes you and what you owe {name} by the same amount. No money "
             "moves.",
             "بدهی {name} به شما و بدهی شما به {name} را به یک اندازه کم می‌کند. پولی جابه‌جا "
             "نمی‌شود.",
             "هغه څه چې {name} تاسو ته پوروړی دی او هغه څه چې تاسو {name} ته پوروړي یاست په "
             "یوه اندازه کموي. هېڅ پیسې نه لېږدول کېږي.");
QUENVAR_TEXT(amount, "Amount", "مبلغ", "مبلغ");
// The limit itself is accepted. Both balances fall by the same amount, so going above the smaller
// one would turn it negative: 500 against 1,000 and 400 would leave 500 and -100.
QUENVAR_TEXT(atMost, "The offset can be at most {amount}.",
             "تهاتر حداکثر می‌تواند {amount} باشد.", "تهاتر تر ټولو ډېر {amount} کېدای شي.");
QUENVAR_TEXT(descriptionOptional, "Description (optional)", "شرح (اختیاری)",
             "تشریح (اختیاري)");
QUENVAR_TEXT(savedAndPosted, "Saved and posted", "ذخیره و ثبت شد", "خوندي او ثبت شو");
// Matters when a customer record is made from a supplier: newCustomerRecord reuses the supplier's
// mobile number, so a supplier without one cannot be copied this way.
QUENVAR_TEXT(needsMobile, "A customer record needs a mobile number.",
             "حساب مشتری به شمارهٔ موبایل نیاز دارد.", "د پېرودونکي حساب د موبایل شمېرې ته اړتیا لري.");
QUENVAR_TEXT(newSupplierRecord, "New supplier record with the same name and mobile",
             "حساب فروشندهٔ جدید با همین نام و موبایل",
             "د همدې نوم او موبایل سره نوی د پلورونکي حساب");
QUENVAR_TEXT(newCustomerRecord, "New customer record with the same name and mobile",
             "حساب مشتری جدید با همین نام و موبایل", "د همدې نوم او موبایل سره نوی د پېرودونکي حساب");
// The other way to link: it ties a record that is already there and creates none, which avoids a
// duplicate of the same person.
QUENVAR_TEXT(chooseExisting, "Choose an existing record", "انتخاب یک حساب موجود",
             "یو موجود حساب وټاکئ");

}  // namespace quenvar::texts::linkedParty
