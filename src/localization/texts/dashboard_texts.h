/*
 * Holds the wording of the home page and the day report as named constants, each giving English,
 * Dari and Pashto in that order. A screen passes a constant to tr together with the app's
 * localizations and gets the text in the chosen language, so two swapped strings still compile but
 * show a reader the wrong language. Tokens in braces, such as {count}, are spelled alike in all
 * three languages and stay in the text until the calling code replaces them.
 */
#pragma once

#include "localization/text.h"

// The texts of the home page, its cards and the day report.
namespace quenvar::texts::dashboard {

// Adjacent literals are joined with nothing in between, so the space that ends each first piece is
// what parts the sentences. A comma inside the quotes is harmless, but one between two pieces
// would split them into separate macro arguments.
QUENVAR_TEXT(reminder,
             "Hello {name}, this is a friendly reminder from {business}. Your balance is {amount}. "
             "Thank you.",
             "سلام {name}، این یک یادآوری دوستانه از {business} است. بیلانس شما {amount} است. "
             "تشکر.",
             "سلام {name}، دا د {business} له خوا یوه دوستانه یادونه ده. ستاسو بیلانس {amount} دی. "
             "مننه.");
QUENVAR_TEXT(welcome, "Welcome, {name}", "خوش آمدید، {name}", "ښه راغلاست، {name}");

// Period chips.
QUENVAR_TEXT(periodToday, "Today", "امروز", "نن");
QUENVAR_TEXT(periodYesterday, "Yesterday", "دیروز", "پرون");
QUENVAR_TEXT(periodThisWeek, "This week", "این هفته", "دا اونۍ");
QUENVAR_TEXT(periodThisMonth, "This month", "این ماه", "دا میاشت");
QUENVAR_TEXT(periodPreviousMonth, "Previous month", "ماه گذشته", "تېره میاشت");
QUENVAR_TEXT(periodThisYear, "This year", "امسال", "سږکال");
QUENVAR_TEXT(periodCustom, "Custom range", "بازه دلخواه", "خوښه موده");

// Figures of the server.
QUENVAR_TEXT(kpiIncome, "Total income", "مجموع عواید", "ټول عواید");
QUENVAR_TEXT(kpiExpenses, "Total expenses", "مجموع مصارف", "ټول لګښتونه");
QUENVAR_TEXT(kpiNet, "Net profit", "سود خالص", "خالصه ګټه");
QUENVAR_TEXT(kpiCash, "Cash balance", "موجودی نقد", "نغدې پیسې");
// Cash and bank are separate figures here, while cashInHand and deviceCash name both together.
// With 200 in cash boxes and 300 in bank accounts, kpiCash fits 200, kpiBank 300 and the joint
// names 500.
QUENVAR_TEXT(kpiBank, "Bank balance", "موجودی بانک", "د بانک بیلانس");
QUENVAR_TEXT(kpiReceivables, "Customer receivables", "طلب از مشتریان", "له پیرودونکو غوښتنې");
QUENVAR_TEXT(kpiPayables, "Supplier payables", "بدهی به فروشندگان", "پلورونکو ته پورونه");
// The span is written into the text, with no token for it and with Persian digits in Dari and
// Pashto. A chart over another number of months needs all three strings edited.
QUENVAR_TEXT(chartTitle, "Income and expenses — last 12 months",
             "عواید و مصارف — ۱۲ ماه اخیر", "عواید او لګښتونه — وروستۍ ۱۲ میاشتې");
QUENVAR_TEXT(chartIncome, "Income", "عواید", "عواید");
QUENVAR_TEXT(chartExpense, "Expense", "مصرف", "لګښت");
QUENVAR_TEXT(recentTransactions, "Recent transactions", "معاملات اخیر", "وروستۍ راکړې ورکړې");
QUENVAR_TEXT(noTransactionsYet, "No transactions yet", "هنوز معامله‌ای نیست",
             "تر اوسه راکړه ورکړه نشته");
QUENVAR_TEXT(topReceivables, "Customers who owe the most", "مشتریانی که بیشترین بدهی را دارند",
             "هغه پیرودونکي چې تر ټولو ډېر پور لري");
// The Dari nouns change sides with the point of view. kpiPayables calls this money بدهی, the
// business's debt; here the supplier is the subject, so the same money is طلب, the supplier's
// claim.
QUENVAR_TEXT(topPayables, "Suppliers owed the most", "فروشندگانی که بیشترین طلب را دارند",
             "هغه پلورونکي چې تر ټولو ډېر پور ورکوو");

// Today card.
QUENVAR_TEXT(today, "Today", "امروز", "نن");
QUENVAR_TEXT(dayReport, "Day report", "گزارش روز", "د ورځې راپور");
QUENVAR_TEXT(sales, "Sales", "فروشات", "پلور");
QUENVAR_TEXT(moneyIn, "Money in", "پول دریافتی", "راغلې پیسې");
QUENVAR_TEXT(moneyOut, "Money out", "پول پرداختی", "وتلې پیسې");
// The balances of the active cash boxes and bank accounts together: named for both.
QUENVAR_TEXT(cashInHand, "Cash and bank", "پول نقد و بانک", "نغدې پیسې او بانک");

// Who-owes card.
QUENVAR_TEXT(whoOwes, "Who owes you", "چه کسی به شما بدهکار است", "څوک تاسو ته پوروړی دی");
QUENVAR_TEXT(nobodyOwes, "Nobody owes you money right now.", "فعلاً کسی به شما بدهکار نیست.",
             "اوس مهال هېڅوک تاسو ته پوروړی نه دی.");
QUENVAR_TEXT(oneCustomer, "1 customer", "۱ مشتری", "۱ پیرودونکی");
// Meant for two and more: oneCustomer has its digit built in and nobodyOwes speaks for zero, so 1
// reads "1 customer" and 3 reads "3 customers". Pashto changes the noun's ending between the two
// forms, so a shared text would not do there either.
QUENVAR_TEXT(customers, "{count} customers", "{count} مشتری", "{count} پیرودونکي");
QUENVAR_TEXT(sendReminder, "Send reminder", "ارسال یادآوری", "یادونه ولېږئ");
QUENVAR_TEXT(seeAll, "See all", "نمایش همه", "ټول وګورئ");

// Day report.
QUENVAR_TEXT(share, "Share", "اشتراک‌گذاری", "شریکول");
QUENVAR_TEXT(previousDay, "Previous day", "روز قبل", "مخکنۍ ورځ");
QUENVAR_TEXT(nextDay, "Next day", "روز بعد", "بله ورځ");
QUENVAR_TEXT(noTransactions, "No transactions", "بدون معامله", "هېڅ راکړه ورکړه نشته");
QUENVAR_TEXT(oneTransaction, "1 transaction", "۱ معامله", "۱ راکړه ورکړه");
QUENVAR_TEXT(transactions, "{count} transactions", "{count} معامله", "{count} راکړې ورکړې");
QUENVAR_TEXT(moreTransactions, "Show more transactions", "نمایش معاملات بیشتر",
             "نورې راکړې ورکړې وښایئ");

// Sync card.
QUENVAR_TEXT(syncStatus, "Synchronization status", "وضعیت همگام‌سازی", "د همغږۍ حالت");
QUENVAR_TEXT(online, "Online", "آنلاین", "آنلاین");
QUENVAR_TEXT(offline, "Offline", "آفلاین", "آفلاین");
QUENVAR_TEXT(noChangesWaiting, "No changes waiting", "هیچ تغییری در انتظار نیست",
             "هېڅ بدلون په تمه نه دی");
QUENVAR_TEXT(oneChangeWaiting, "1 change waiting to upload", "۱ تغییر در انتظار ارسال",
             "۱ بدلون د لېږلو په تمه");
QUENVAR_TEXT(changesWaiting, "{count} changes waiting to upload", "{count} تغییر در انتظار ارسال",
             "{count} بدلونونه د لېږلو په تمه");
QUENVAR_TEXT(notSynchronized, "Not synchronized yet", "هنوز همگام نشده", "لا همغږي شوی نه دی");
QUENVAR_TEXT(lastSynchronized, "Last synchronized: {time}", "آخرین همگام‌سازی: {time}",
             "وروستۍ همغږي: {time}");
QUENVAR_TEXT(oneIssue, "1 change needs your attention", "۱ تغییر به توجه شما نیاز دارد",
             "۱ بدلون ستاسو پاملرنې ته اړتیا لري");
// Kept apart from changesWaiting: a waiting change uploads without the user's help, while one
// counted here stays a matter for the user to act on.
QUENVAR_TEXT(issues, "{count} changes need your attention", "{count} تغییر به توجه شما نیاز دارد",
             "{count} بدلونونه ستاسو پاملرنې ته اړتیا لري");
QUENVAR_TEXT(syncNow, "Sync now", "همگام‌سازی اکنون", "اوس همغږي کړئ");
QUENVAR_TEXT(syncOffline,
             "No connection. Changes are saved on this device and will upload automatically.",
             "اتصال نیست. تغییرات روی این دستگاه ذخیره شده و خودکار ارسال می‌شوند.",
             "اړیکه نشته. بدلونونه په دې وسیله خوندي دي او پخپله به ولېږل شي.");
QUENVAR_TEXT(synchronized, "Synchronized", "همگام شد", "همغږي شو");
// The text promises another attempt, so it fits a failure after which the synchronization is tried
// again.
QUENVAR_TEXT(syncFailed, "Synchronization failed. It will be retried.",
             "همگام‌سازی ناکام شد. دوباره تلاش می‌شود.", "همغږي ناکامه شوه. بیا به هڅه وشي.");

// Device-mode figures and report page.
QUENVAR_TEXT(deviceCash, "Cash and bank accounts", "حساب‌های نقد و بانک", "نغدې او بانکي حسابونه");
QUENVAR_TEXT(deviceReceivables, "Receivables", "طلبات", "غوښتنې");
QUENVAR_TEXT(devicePayables, "Payables", "بدهی‌ها", "پورونه");
QUENVAR_TEXT(dayReportHint, "Sales, money in and out, and cash in hand for any day.",
             "فروشات، پول دریافتی و پرداختی و پول نقد در دست برای هر روز.",
             "د هرې ورځې پلور، راغلې او وتلې پیسې او په لاس کې نغدې پیسې.");
// The invoicing namespace has its own salesByItem. The two are separate constants, so rewording
// one leaves the other as it is.
QUENVAR_TEXT(salesByItem, "Sales by item", "فروش به تفکیک جنس", "د توکي له مخې پلور");
QUENVAR_TEXT(salesByItemHint, "Quantity, amount and profit for each good or service.",
             "مقدار، مبلغ و سود هر جنس یا خدمت.", "د هر توکي یا خدمت شمېر، مبلغ او ګټه.");
QUENVAR_TEXT(statements, "Customer and supplier statements",
             "صورت‌حساب مشتریان و فروشندگان",
             "د پیرودونکو او پلورونکو حساب پاڼې");
QUENVAR_TEXT(statementsHint, "Open a customer or supplier and tap Share statement.",
             "یک مشتری یا فروشنده را باز کنید و اشتراک صورت‌حساب را "
             "بزنید.",
             "یو پیرودونکی یا پلورونکی پرانیزئ او د حساب پاڼې شریکول کېکاږئ.");
QUENVAR_TEXT(trialBalance, "Trial balance", "بیلانس آزمایشی", "ازمایښتي بیلانس");
QUENVAR_TEXT(total, "Total", "مجموع", "ټولټال");

}  // namespace quenvar::texts::dashboard
