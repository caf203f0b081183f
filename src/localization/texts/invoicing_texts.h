/*
 * Holds the wording for making a sale invoice, from choosing goods or scanning a barcode through
 * totals and payment to the printed sheet, along with the settings that shape it. The constants
 * carry no logic: calling code decides which message applies, picks the language and fills tokens
 * such as {amount} or {unit}. Some texts quote others word for word, as taxOff does with the
 * settings it points to, so a label can't be reworded alone. Plain names such as total and name
 * also occur in neighbouring text namespaces and need qualifying where several are in use.
 */
#pragma once

#include "localization/text.h"

// The texts of the sale invoice, the item catalogue, barcode entry, the invoice settings and the
// printed invoice.
namespace quenvar::texts::invoicing {

// Field messages of the invoice form and the item dialogs.
QUENVAR_TEXT(required, "This field is required", "این بخش الزامی است", "دا برخه اړینه ده");
// Zero itself is ruled out by this wording, so the message suits a field where 0 is no valid
// entry, unlike a discount or a payment that may be left at nothing.
QUENVAR_TEXT(amountAboveZero, "Enter an amount greater than zero", "مبلغ بزرگتر از صفر وارد کنید",
             "له صفر څخه لوی مبلغ ولیکئ");
// Speaks of a discount above the amount, not equal to it: on an amount of 500, a discount of 500
// brings it to zero and 501 is what this message describes.
QUENVAR_TEXT(discountTooLarge, "The discount is more than the amount.", "تخفیف از مبلغ بیشتر است.",
             "تخفیف له مبلغ څخه ډېر دی.");
// The category belongs to the line and not to the invoice, so one invoice can spread its income
// over several categories and each line without one needs its own message.
QUENVAR_TEXT(chooseLineCategory, "Choose an income category for this line.",
             "برای این سطر یک کتگوری عاید انتخاب کنید.", "د دې کرښې لپاره د عاید کټګوري وټاکئ.");
// Paying the exact total is fine by this wording. With a total of 800, 800 settles the invoice and
// 801 is too much; anything less leaves a remainder, which staysOnAccount words.
QUENVAR_TEXT(paidTooLarge, "Paid now cannot be more than the total.",
             "پرداخت فعلی نمی‌تواند از مجموع بیشتر باشد.", "اوسنۍ ورکړه له ټولټال څخه ډېره نشي کېدای.");
QUENVAR_TEXT(amountOutOfRange, "This amount is too large.", "این مبلغ بسیار بزرگ است.",
             "دا مبلغ ډېر لوی دی.");

// The invoice form.
QUENVAR_TEXT(newInvoice, "New invoice", "فاکتور جدید", "نوی بل");
QUENVAR_TEXT(chooseCustomer, "Choose a customer", "یک مشتری انتخاب کنید", "یو پېرودونکی وټاکئ");
QUENVAR_TEXT(walkIn, "Walk-in (paid now)", "مشتری گذری (پرداخت نقد)", "لارویی پېرودونکی (نغدې ورکړه)");
QUENVAR_TEXT(walkInName, "Name on the receipt (optional)", "نام روی رسید (اختیاری)",
             "په رسید نوم (اختیاري)");
QUENVAR_TEXT(date, "Date", "تاریخ", "نېټه");
QUENVAR_TEXT(description, "Description", "شرح", "تشریح");
QUENVAR_TEXT(descriptionOptional, "Description (optional)", "شرح (اختیاری)", "تشریح (اختیاري)");
QUENVAR_TEXT(removeLine, "Remove line", "حذف سطر", "کرښه لرې کول");
QUENVAR_TEXT(qty, "Qty", "تعداد", "شمېر");
QUENVAR_TEXT(price, "Price", "قیمت", "بیه");
QUENVAR_TEXT(discount, "Discount", "تخفیف", "تخفیف");
// The bracketed words warn that the listed price is in a currency other than the one being
// charged, so its number can't be taken over as it stands.
QUENVAR_TEXT(priceList, "Price list: {price} (another currency)", "لیست قیمت: {price} (اسعار دیگر)",
             "د بیو لړلیک: {price} (بله اسعار)");
QUENVAR_TEXT(category, "Category", "کتگوری", "کټګوري");
QUENVAR_TEXT(passenger, "Passenger", "مسافر", "مسافر");
QUENVAR_TEXT(ticket, "Ticket / PNR", "تکت / شماره رزرو", "ټکټ / د بکنګ شمېره");
QUENVAR_TEXT(travelDate, "Travel date", "تاریخ سفر", "د سفر نېټه");
QUENVAR_TEXT(supplierOptional, "Supplier (optional)", "فروشنده (اختیاری)", "پلورونکی (اختیاري)");
QUENVAR_TEXT(costToSupplier, "Cost to supplier", "هزینه به فروشنده", "پلورونکي ته لګښت");
QUENVAR_TEXT(addLine, "Add line", "افزودن سطر", "کرښه زیاتول");
QUENVAR_TEXT(scanBarcode, "Scan barcode", "اسکن بارکد", "بارکوډ سکن کول");
QUENVAR_TEXT(noLinesHint, "Add the goods or services sold.", "اجناس یا خدمات فروخته شده را اضافه کنید.",
             "پلورل شوي توکي یا خدمتونه زیات کړئ.");
QUENVAR_TEXT(subtotal, "Subtotal", "جمع فرعی", "فرعي ټولټال");
QUENVAR_TEXT(invoiceDiscount, "Invoice discount", "تخفیف فاکتور", "د بل تخفیف");
QUENVAR_TEXT(taxPercent, "Tax %", "مالیات ٪", "مالیه ٪");
QUENVAR_TEXT(tax, "Tax", "مالیات", "مالیه");
// Quotes useTax and settingsTitle in each language, so renaming either means editing this text
// too, or the user looks for a label that is not there. Dari and Pashto use a left arrow where
// English has ›, because arrows are not mirrored in right-to-left text and must be written in the
// reading direction.
QUENVAR_TEXT(taxOff,
             "Tax is off. Turn on \"Use tax on invoices\" in Settings › Invoices and printing.",
             "مالیات غیرفعال است. «استفاده از مالیات در فاکتورها» را در تنظیمات ← فاکتورها و "
             "چاپ فعال کنید.",
             "مالیه بنده ده. «په بلونو کې مالیه کارول» په تنظیمات ← بلونه او چاپ کې فعال کړئ.");
QUENVAR_TEXT(total, "Total", "مجموع", "ټولټال");
QUENVAR_TEXT(paidNow, "Paid now", "پرداخت فعلی", "اوسنۍ ورکړه");
QUENVAR_TEXT(nothing, "Nothing", "هیچ", "هیڅ");
QUENVAR_TEXT(all, "All", "همه", "ټول");
// The part not paid now becomes the customer's debt: of a total of 1,000 with 400 paid, the
// {amount} is 600. A walk-in sale is worded as paid now, so this line belongs to a named customer.
QUENVAR_TEXT(staysOnAccount, "Stays on the customer's account: {amount}",
             "در حساب مشتری می‌ماند: {amount}", "د پېرودونکي په حساب پاتې کېږي: {amount}");
QUENVAR_TEXT(cashAccount, "Cash or bank account", "حساب نقد یا بانک", "نغد یا بانکي حساب");
// An account has one currency, so money can't be taken into one that uses another. The text names
// the missing {currency} and where to add an account, since the user can't solve this within the
// invoice.
QUENVAR_TEXT(noCashAccount, "No cash or bank account uses {currency}. Add one in Settings > Cash and bank.",
             "هیچ حساب نقد یا بانک با {currency} نیست. در تنظیمات > نقد و بانک یکی اضافه کنید.",
             "هیڅ نغد یا بانکي حساب {currency} نه کاروي. په امستنو > نغد او بانک کې یو زیات کړئ.");
QUENVAR_TEXT(save, "Save", "ذخیره", "خوندي کول");
QUENVAR_TEXT(savedAndPosted, "Saved and posted", "ذخیره و ثبت شد", "خوندي او ثبت شو");
QUENVAR_TEXT(cancel, "Cancel", "لغو", "لغوه");
QUENVAR_TEXT(ok, "OK", "تأیید", "سمه ده");

// The item picker.
QUENVAR_TEXT(searchItems, "Search goods and services", "جستجوی اجناس و خدمات", "د توکو او خدمتونو لټون");
QUENVAR_TEXT(typedLine, "Something not in the list", "چیزی که در لیست نیست", "څه چې په لړلیک کې نشته");

// Barcode entry.
QUENVAR_TEXT(barcode, "Barcode", "بارکد", "بارکوډ");
// A USB scanner acts as a keyboard, so the code arrives as typed text in whichever field has the
// focus. The entry field must hold the focus for a scan to land in it.
QUENVAR_TEXT(barcodeHint, "A USB barcode scanner types the code here by itself.",
             "اسکنر بارکد کد را خودش اینجا تایپ می‌کند.", "بارکوډ سکنر کوډ پخپله دلته لیکي.");
QUENVAR_TEXT(newProduct, "New product", "جنس جدید", "نوی توکی");
// Says that the search did not take place, which differs from finding nothing. Showing
// unknownBarcode after a failed read would invite the user to create an item that may exist
// already.
QUENVAR_TEXT(catalogueUnreadable,
             "Your items could not be read, so the barcode was not looked up. Try again.",
             "اجناس شما خوانده نشد، بنابراین بارکد جستجو نشد. دوباره کوشش کنید.",
             "ستاسو توکي ونه لوستل شول، نو بارکوډ ونه لټول شو. بیا هڅه وکړئ.");
// The promise that the next scan finds the item holds when the new item is saved together with its
// barcode, not merely added to the invoice as a typed line.
QUENVAR_TEXT(unknownBarcode,
             "This barcode is not in your items yet. Give it a name; it is saved so the next scan finds it.",
             "این بارکد هنوز در اجناس شما نیست. نامی بدهید؛ ذخیره می‌شود تا اسکن بعدی آن را پیدا کند.",
             "دا بارکوډ لا ستاسو په توکو کې نشته. نوم ورکړئ؛ خوندي کېږي چې بل سکن یې پیدا کړي.");
QUENVAR_TEXT(name, "Name", "نام", "نوم");
QUENVAR_TEXT(soldBy, "Sold by", "فروش به", "پلور په");
// The unit's place differs by language: it ends the text in English and Dari but stands in the
// middle in Pashto. Appending it in code would break Pashto, hence the token.
QUENVAR_TEXT(pricePer, "Price per {unit}", "قیمت هر {unit}", "د هر {unit} بیه");
QUENVAR_TEXT(addAndScanNext, "Add and scan next", "افزودن و اسکن بعدی", "زیاتول او بل سکن");
QUENVAR_TEXT(add, "Add", "افزودن", "زیاتول");
// The English unit names are lower case because they can stand inside a sentence: with unitKg,
// pricePer reads "Price per kg".
QUENVAR_TEXT(unitPiece, "piece", "دانه", "دانه");
QUENVAR_TEXT(unitKg, "kg", "کیلو", "کیلو");
QUENVAR_TEXT(unitBox, "box", "کارتن", "کارتن");

// Sales by item.
QUENVAR_TEXT(salesByItem, "Sales by item", "فروش به تفکیک جنس", "پلور د توکي له مخې");
QUENVAR_TEXT(from, "From", "از", "له");
QUENVAR_TEXT(to, "To", "تا", "تر");
QUENVAR_TEXT(noItemSales, "No invoice sales in this period.", "در این دوره فروش فاکتوری نیست.",
             "په دې موده کې د بل پلور نشته.");
QUENVAR_TEXT(profit, "Profit", "فایده", "ګټه");

// The invoice settings.
QUENVAR_TEXT(settingsTitle, "Invoices and printing", "فاکتورها و چاپ", "بلونه او چاپ");
QUENVAR_TEXT(typeOfBusiness, "Type of business", "نوع کسب‌وکار", "د سوداګرۍ ډول");
QUENVAR_TEXT(shop, "Shop", "دکان", "دوکان");
QUENVAR_TEXT(travelAgency, "Travel agency", "آژانس مسافرتی", "د سفر اژانس");
QUENVAR_TEXT(serviceOffice, "Service office", "دفتر خدمات", "د خدمتونو دفتر");
// Names the same three fields as passenger, ticket and travelDate. A field added for travel
// agencies, or one taken away, has to be followed here in all three languages.
QUENVAR_TEXT(travelNote, "A travel agency also sees passenger, ticket and travel date on each line.",
             "آژانس مسافرتی در هر سطر مسافر، تکت و تاریخ سفر را هم می‌بیند.",
             "د سفر اژانس په هره کرښه کې مسافر، ټکټ او د سفر نېټه هم ویني.");
QUENVAR_TEXT(paper, "Paper", "کاغذ", "کاغذ");
QUENVAR_TEXT(paperA4, "A4", "کاغذ آ۴", "کاغذ آ۴");
QUENVAR_TEXT(paperA5, "A5", "کاغذ آ۵", "کاغذ آ۵");
QUENVAR_TEXT(paperReceipt80, "Receipt 80 mm", "رسید ۸۰ میلی‌متر", "رسید ۸۰ ملي متره");
QUENVAR_TEXT(paperReceipt58, "Receipt 58 mm", "رسید ۵۸ میلی‌متر", "رسید ۵۸ ملي متره");
QUENVAR_TEXT(addressOnInvoices, "Address on invoices", "آدرس روی فاکتورها", "په بلونو پته");
QUENVAR_TEXT(phoneOnInvoices, "Phone on invoices", "تلفن روی فاکتورها", "په بلونو تلیفون");
QUENVAR_TEXT(noteAtBottom, "Note at the bottom", "یادداشت پایین", "لاندې یادښت");
QUENVAR_TEXT(thankYou, "Thank you for your business.", "از همکاری شما سپاسگزاریم.", "ستاسو له همکارۍ مننه.");
QUENVAR_TEXT(logo, "Logo", "نشان", "نښان");
QUENVAR_TEXT(choosePicture, "Choose picture", "انتخاب تصویر", "انځور وټاکئ");
QUENVAR_TEXT(remove, "Remove", "حذف", "لرې کول");
QUENVAR_TEXT(useTax, "Use tax on invoices", "استفاده از مالیات در فاکتورها", "په بلونو کې مالیه کارول");
QUENVAR_TEXT(usualTax, "Usual tax %", "مالیات معمول ٪", "معمول مالیه ٪");
// States no limit, unlike attachmentTooLarge among the transaction texts, which has a {size} token
// for it.
QUENVAR_TEXT(fileTooLarge, "The file is too large", "فایل بسیار بزرگ است", "دوتنه ډېره لویه ده");
QUENVAR_TEXT(changesSaved, "Changes saved", "تغییرات ذخیره شد", "بدلونونه خوندي شول");

// The printed invoice and its buttons.
QUENVAR_TEXT(invoice, "Invoice", "فاکتور", "بل");
QUENVAR_TEXT(reversed, "Reversed", "برگشت‌خورده", "بېرته ګرځول شوی");
QUENVAR_TEXT(invoiceNo, "Invoice no.", "شماره فاکتور", "د بل شمېره");
QUENVAR_TEXT(customer, "Customer", "مشتری", "پېرودونکی");
QUENVAR_TEXT(amount, "Amount", "مبلغ", "مبلغ");
QUENVAR_TEXT(paid, "Paid", "پرداخت شده", "ورکړل شوی");
// Has no token, unlike staysOnAccount, so the figure has to be placed beside it by the layout.
QUENVAR_TEXT(stillOwed, "Still owed", "باقی مانده", "پاتې پور");
QUENVAR_TEXT(print, "Print", "چاپ", "چاپ");
QUENVAR_TEXT(sharePdf, "Share PDF", "اشتراک PDF", "PDF شریکول");

// The item catalogue and the starter lists.
QUENVAR_TEXT(itemsTitle, "Goods and services", "اجناس و خدمات", "توکي او خدمتونه");
QUENVAR_TEXT(loadStarter, "Load a starter list", "بارگذاری لیست آغازین", "د پیل لړلیک راوړل");
// Offers turning off and not deleting, in line with the words inUse and inactive for an item's
// state.
QUENVAR_TEXT(starterNote, "Example items you can change or turn off later.",
             "اجناس نمونه که بعداً می‌توانید تغییر دهید یا خاموش کنید.",
             "بېلګه توکي چې وروسته یې بدلولای یا بندولای شئ.");
QUENVAR_TEXT(itemsAdded, "{count} items added", "{count} جنس اضافه شد", "{count} توکي زیات شول");
// Dari and Pashto read the same as in newProduct; the difference between "item" and "product"
// exists in English alone.
QUENVAR_TEXT(newItem, "New item", "جنس جدید", "نوی توکی");
QUENVAR_TEXT(editItem, "Edit item", "ویرایش جنس", "توکی سمول");
QUENVAR_TEXT(noItems, "No goods or services yet.", "هنوز جنس یا خدمتی نیست.", "لا توکي یا خدمتونه نشته.");
QUENVAR_TEXT(noItemsHint, "Your price list. Pick from it on an invoice.",
             "لیست قیمت شما. در فاکتور از آن انتخاب کنید.", "ستاسو د بیو لړلیک. په بل کې ترې وټاکئ.");
QUENVAR_TEXT(goods, "Goods", "جنس", "توکي");
QUENVAR_TEXT(service, "Service", "خدمت", "خدمت");
QUENVAR_TEXT(inactive, "Inactive", "غیرفعال", "غیرفعال");
QUENVAR_TEXT(unitField, "Unit (piece, kg, ticket…)", "واحد (دانه، کیلو، تکت…)", "واحد (دانه، کیلو، ټکټ…)");
QUENVAR_TEXT(codeField, "Code or barcode", "کد یا بارکد", "کوډ یا بارکوډ");
QUENVAR_TEXT(salePriceOptional, "Sale price (optional)", "قیمت فروش (اختیاری)", "د پلور بیه (اختیاري)");
QUENVAR_TEXT(currency, "Currency", "اسعار", "اسعار");
QUENVAR_TEXT(usualSupplier, "Usual supplier (optional)", "فروشنده معمول (اختیاری)",
             "معمول پلورونکی (اختیاري)");
// The cost is for a single unit: at 40 per unit, a line of 3 means 120 owed to the supplier.
QUENVAR_TEXT(costPerUnit, "Cost per unit owed to the supplier (optional)",
             "هزینه هر واحد به فروشنده (اختیاری)", "پلورونکي ته د هر واحد لګښت (اختیاري)");
QUENVAR_TEXT(inUse, "In use", "در استفاده", "په کار کې");

}  // namespace quenvar::texts::invoicing
