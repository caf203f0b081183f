/*
 * Checks how Kelvo data is read at three levels: the text of one date, table rows already in
 * memory, and whole SQLite files. The date tests call parseKelvoDate() directly. The row tests
 * pass hand-made rows to KelvoFile::fromTables(), which sorts the usable ones into entries and
 * cash flows and lists the others as skipped with a reason. The file tests build a database with
 * sqliteFile() or a live writer, read it as bytes or by path, and end by expecting tempFiles() to
 * be empty, so a reader that leaves a working copy behind fails them.
 */
#include "app/app_root.h"
#include "backup/kelvo_reader_io.h"

#include "backup_fixture.h"
#include "core/shamsi_date.h"

namespace quenvar::backup_test {

using namespace std::chrono;

// Does not check that the day exists, so an expected value must be a real date.
year_month_day ymd(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// The year alone picks the calendar: 1699 is still read as solar Hijri, 1700 already as Gregorian.
// Blanks before the date, a time after it and one-digit months are accepted, while slashes, a
// leading letter or a five-digit year are not.
TEST(KelvoDateTest, ReadsGregorianAndSolarHijriDates) {
  // 1403 is a solar Hijri leap year, 1402 is not.
  ASSERT_TRUE(ShamsiDate::isLeapYear(1403));
  // Month 12 has a 30th day only in a leap year, so the 1403-12-30 and 1402-12-30 cases below mean
  // something only while both of these checks hold.
  ASSERT_FALSE(ShamsiDate::isLeapYear(1402));
  struct Case {
    const char* text;
    std::optional<year_month_day> date;
  };
  // An empty optional means the text must be refused. The two escaped texts are 1403-12-30 in
  // Persian digits and 1402-05-07 in Arabic-Indic digits.
  const Case cases[] = {
      {"1402-05-07", ShamsiDate(1402, 5, 7).toDateTime()},
      {"2023-8-29 14:05", ymd(2023, 8, 29)},
      {"  2024-02-29", ymd(2024, 2, 29)},
      {"1699-01-01", ShamsiDate(1699, 1, 1).toDateTime()},
      {"1700-01-01", ymd(1700, 1, 1)},
      {"1403-12-30", ShamsiDate(1403, 12, 30).toDateTime()},
      {"1402-12-30", std::nullopt},
      {"\u06F1\u06F4\u06F0\u06F3-\u06F1\u06F2-\u06F3\u06F0", ShamsiDate(1403, 12, 30).toDateTime()},
      {"\u0661\u0664\u0660\u0662-\u0660\u0665-\u0660\u0667", ShamsiDate(1402, 5, 7).toDateTime()},
      {"2024-13-01", std::nullopt},
      {"2024-02-00", std::nullopt},
      {"2023-02-30", std::nullopt},
      {"1402/05/07", std::nullopt},
      {"x2024-01-01", std::nullopt},
      {"12024-01-01", std::nullopt},
      {"9998-12-31", ymd(9998, 12, 31)},
      {"9999-01-01", std::nullopt},  // its fiscal year could end in 10000
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseKelvoDate(std::string(c.text)), c.date) << c.text;
  EXPECT_EQ(parseKelvoDate(std::nullopt), std::nullopt);
}

// A crafted file's date fields: blanks by the thousand before a date (a pattern that recursed
// once per blank ended the program), and a field of a megabyte. Each is refused as a bad date.
TEST(KelvoDateTest, AnOverlongFieldIsABadDateNotACrash) {
  // The third field starts with a good date and is refused for its length alone. The last is 10
  // characters of date after kMaxKelvoDateBytes - 9 blanks, one byte over the limit.
  const std::string fields[] = {
      std::string(20'000, ' ') + "2024-01-01",
      std::string(1 << 20, '1'),
      "2024-01-01" + std::string(1 << 20, ' '),
      std::string(kMaxKelvoDateBytes - 9, ' ') + "2024-01-01",
  };
  for (const std::string& field : fields) {
    // Prints the size on failure, since the field itself can be a megabyte long.
    EXPECT_EQ(parseKelvoDate(field), std::nullopt) << field.size();
  }
  // Blanks are not the fault in themselves: with 8 characters of date this field is two bytes
  // under the limit and is read.
  EXPECT_EQ(parseKelvoDate(std::string(kMaxKelvoDateBytes - 10, ' ') + "2024-1-1"),
            ymd(2024, 1, 1));

  // Everything but the date is valid, so "bad_date" is the only reason these rows can be skipped
  // for. Both rows carry id 7 and must still be reported separately.
  const auto row = [](const std::string& created) {
    KelvoRow r;
    r.emplace("transaction_id", SqlValue(std::int64_t{7}));
    r.emplace("customer_id", SqlValue(std::int64_t{1}));
    r.emplace("type", SqlValue(std::string("debit")));
    r.emplace("amount", SqlValue(std::int64_t{100}));
    r.emplace("created", SqlValue(created));
    return r;
  };
  KelvoRow customer;
  customer.emplace("customer_id", SqlValue(std::int64_t{1}));
  const KelvoFile file =
      KelvoFile::fromTables({customer}, {row(fields[0]), row(fields[1])}, {}, {});
  EXPECT_TRUE(file.entries.empty());
  ASSERT_EQ(file.skipped.size(), 2u);
  for (const KelvoSkipped& skipped : file.skipped) EXPECT_EQ(skipped.reason, "bad_date");
}

TEST(KelvoRowsTest, EveryRuleOfTheRows) {
  const auto row = [](std::initializer_list<std::pair<const std::string, SqlValue>> values) {
    KelvoRow r;
    for (const auto& v : values) r.emplace(v.first, v.second);
    return r;
  };
  // Text is trimmed, a blank currency becomes "Afghani", a blank phone becomes no phone, a null
  // name becomes an empty one, and the id 2.9 is cut to 2.
  const std::vector<KelvoRow> customers = {
      row({{"customer_id", 1}, {"name", "  Ahmad "}, {"phone", " 0700123456 "}, {"currency", " "}}),
      row({{"customer_id", 2.9}, {"name", nullptr}, {"phone", "  "}, {"currency", "Dollar"}}),
  };
  // Ids and dates are out of order on purpose, to show the sorting. Row 11 has a bad type, amount
  // and date at once, which shows that the type is judged first.
  const std::vector<KelvoRow> transactions = {
      row({{"transaction_id", 10}, {"customer_id", 1}, {"type", " Debit "}, {"amount", "-250.125"},
           {"created", "2024-01-02"}, {"details", " rice "}}),
      row({{"transaction_id", 5}, {"customer_id", 2}, {"type", "credit"}, {"amount", 100},
           {"created", "2024-01-02"}, {"currency", "Dollar"}}),
      row({{"transaction_id", 11}, {"customer_id", 1}, {"type", "loan"}, {"amount", "abc"},
           {"created", "bad"}}),
      row({{"transaction_id", 12}, {"customer_id", 1}, {"type", "debit"}, {"amount", 5},
           {"created", "2024-13-01"}}),
      row({{"transaction_id", 13}, {"customer_id", 1}, {"type", "debit"}, {"amount", "abc"},
           {"created", "2024-01-01"}}),
      row({{"transaction_id", 14}, {"customer_id", 1}, {"type", "debit"}, {"amount", 0.004},
           {"created", "2024-01-01"}}),
      row({{"transaction_id", 15}, {"customer_id", 99}, {"type", "debit"}, {"amount", 1},
           {"created", "2024-01-01"}}),
      row({{"transaction_id", 16}, {"customer_id", nullptr}, {"type", "credit"}, {"amount", 1},
           {"created", "2024-01-01"}}),
      row({{"transaction_id", 3}, {"customer_id", 1}, {"type", "DEBIT"}, {"amount", 7.5},
           {"created", "2023-12-31"}}),
  };
  // The key `catagory` is spelled as the reader looks it up; with another spelling the category
  // would not be found.
  const std::vector<KelvoRow> incomes = {
      row({{"income_id", 1}, {"amount", 20}, {"created", "2024-01-03"}, {"catagory", nullptr}}),
      row({{"income_id", 2}, {"amount", 0}, {"created", "2024-01-03"}}),
  };
  const std::vector<KelvoRow> expenses = {
      row({{"expense_id", 1}, {"amount", "12.5"}, {"created", "2024-01-01"},
           {"catagory", "office_supplies"}}),
      row({{"expense_id", 2}, {"amount", 3}, {"created", nullptr}}),
  };
  const KelvoFile file = KelvoFile::fromTables(customers, transactions, incomes, expenses);

  ASSERT_EQ(file.customers.size(), 2u);
  EXPECT_EQ(file.customers[0], (KelvoCustomer{1, "Ahmad", "0700123456", "Afghani"}));
  EXPECT_EQ(file.customers[1], (KelvoCustomer{2, "", std::nullopt, "Dollar"}));

  ASSERT_EQ(file.entries.size(), 3u);
  EXPECT_EQ(file.entries[0].transactionId, 3);  // the earliest date first
  EXPECT_EQ(file.entries[1].transactionId, 5);  // same date: by id
  // "-250.125" loses its sign and is rounded to 250.13; the direction comes from the type, matched
  // without regard to blanks or letter case.
  EXPECT_EQ(file.entries[2],
            (KelvoEntry{10, 1, true, Decimal::parse("250.13"), ymd(2024, 1, 2), "Afghani", "rice"}));
  EXPECT_FALSE(file.entries[1].isDebit);

  // One reason per row, table by table. An amount that is no number counts as zero, and so does
  // 0.004, which rounds to 0.00.
  EXPECT_EQ(file.skipped, (std::vector<KelvoSkipped>{{"Transactions", 11, "unknown_type"},
                                                     {"Transactions", 12, "bad_date"},
                                                     {"Transactions", 13, "zero_amount"},
                                                     {"Transactions", 14, "zero_amount"},
                                                     {"Transactions", 15, "unknown_customer"},
                                                     {"Transactions", 16, "unknown_customer"},
                                                     {"Income", 2, "zero_amount"},
                                                     {"Expenses", 2, "bad_date"}}));
  // Incomes and expenses share one list ordered by date: the expense of 2024-01-01 precedes the
  // income of 2024-01-03.
  ASSERT_EQ(file.cashFlows.size(), 2u);
  EXPECT_EQ(file.cashFlows[0].category, "Office supplies");
  EXPECT_FALSE(file.cashFlows[0].isIncome);
  EXPECT_EQ(file.cashFlows[1].category, "Kelvo income");
  EXPECT_EQ(file.owesEntries().size(), 2u);
  EXPECT_EQ(file.paidEntries().size(), 1u);
  EXPECT_EQ(file.incomes().size(), 1u);
  EXPECT_EQ(file.expenses().size(), 1u);
  EXPECT_EQ(KelvoFile::total({Decimal::parse("250.13"), Decimal::parse("7.5")}),
            Decimal::parse("257.63"));
  // Counts customers, entries and cash flows that were kept, not skipped rows: Afghani is 1 + 2 +
  // 2 = 5, Dollar 1 + 1 = 2.
  EXPECT_EQ(file.currencyNames(),
            (std::vector<std::pair<std::string, std::int64_t>>{{"Afghani", 5}, {"Dollar", 2}}));

  // A required id missing, or a text column holding a number, fails the whole read.
  EXPECT_THROW(KelvoFile::fromTables({row({{"name", "x"}})}, {}, {}, {}), std::invalid_argument);
  EXPECT_THROW(KelvoFile::fromTables({row({{"customer_id", 1}, {"phone", 700123456}})}, {}, {}, {}),
               std::invalid_argument);
  // Underscores turn into blanks before the trimming, otherwise the outer ones would survive as
  // spaces.
  EXPECT_EQ(categoryName(std::string("  _rent_ "), false), "Rent");
}

class KelvoFileTest : public BackupFolderTest {};

// `amount` has no declared type, so SQLite stores numbers and text as they are given. There are no
// income or expense tables, and the file must still read. The final semicolon lets tests append
// their INSERT statements.
const char* kKelvoTables =
    "CREATE TABLE Customer(customer_id INTEGER, name TEXT, phone TEXT, currency TEXT);"
    "CREATE TABLE Transactions(transaction_id INTEGER, customer_id INTEGER, type TEXT, amount,"
    " created TEXT, currency TEXT, details TEXT);";

TEST_F(KelvoFileTest, ReadsTheFileAndRefusesWhatIsNotKelvo) {
  const QByteArray kelvo = sqliteFile(
      path("k.db"), std::string(kKelvoTables) +
                        "INSERT INTO Customer VALUES (1, 'Ahmad', '0700123456', 'Afghani');"
                        "INSERT INTO Transactions VALUES (1, 1, 'debit', 100, '2024-01-01', "
                        "NULL, 'rice');");
  const KelvoFile file = readKelvo(kelvo);
  EXPECT_EQ(file.customers.size(), 1u);
  EXPECT_EQ(file.entries.size(), 1u);
  EXPECT_TRUE(file.cashFlows.empty());

  // SQLite matches table names without regard to case, so a plain query would find these tables;
  // the answer must still be "not_kelvo".
  const QByteArray lower = sqliteFile(
      path("lower.db"), "CREATE TABLE customer(customer_id); CREATE TABLE transactions(x);");
  // Turns the outcome into a text to compare; an exception of another type escapes and fails the
  // test.
  const auto code = [](const QByteArray& bytes) -> std::string {
    try {
      readKelvo(bytes);
    } catch (const KelvoException& e) {
      return e.code();
    }
    return "read";
  };
  EXPECT_EQ(code(lower), "not_kelvo");
  // 15 + 84 bytes make 99, one short of SQLite's 100-byte header, so this is no database at all.
  // The next line has the full 100 bytes and counts as a damaged one.
  EXPECT_EQ(code(QByteArray("SQLite format 3") + QByteArray(84, '\0')), "not_kelvo");
  EXPECT_EQ(code(QByteArray("SQLite format 3") + QByteArray(85, 'x')), "damaged");
  EXPECT_EQ(code(kelvo.left(kelvo.size() - 1000)), "damaged");
  EXPECT_EQ(code("a text file, not a database at all"), "not_kelvo");
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

TEST_F(KelvoFileTest, AFileOfOverlongDatesReadsAndLeavesNoCopy) {
  // hex() of 524,288 zero bytes gives a date field of 1,048,576 characters without a script of
  // that size.
  const QByteArray kelvo = sqliteFile(
      path("long.db"),
      std::string(kKelvoTables) + "INSERT INTO Customer VALUES (1, 'Ahmad', NULL, NULL);" +
          "INSERT INTO Transactions VALUES (1, 1, 'debit', 100, '" + std::string(20'000, ' ') +
          "2024-01-01', NULL, NULL);" +
          "INSERT INTO Transactions VALUES (2, 1, 'credit', 5, hex(zeroblob(524288)), "
          "NULL, NULL);");
  const KelvoFile file = readKelvo(kelvo);
  EXPECT_TRUE(file.entries.empty());
  EXPECT_EQ(file.skipped.size(), 2u);
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

// A file written through a write-ahead log whose last commit is still in the log beside it (as a
// phone leaves it when the app was not closed): the rows in the log are read too, the file and its
// log stay as they were, and no copy of either remains.
TEST_F(KelvoFileTest, RowsStillInTheWriteAheadLogAreRead) {
  const QString file = path("wal.db");
  {
    Sql writer(path("writer.db").toStdString());
    writer.select("PRAGMA journal_mode = WAL");
    // Without this, SQLite could move the later rows into the main file by itself.
    writer.execute("PRAGMA wal_autocheckpoint = 0");
    writer.executeScript(std::string(kKelvoTables) +
                         "INSERT INTO Customer VALUES (1, 'Ahmad', NULL, NULL);");
    // Puts the tables and customer 1 into the main file and empties the log, so that what follows
    // exists in the log only.
    writer.select("PRAGMA wal_checkpoint(TRUNCATE)");
    writer.executeScript(
        "INSERT INTO Customer VALUES (2, 'Bashir', NULL, NULL);"
        "INSERT INTO Transactions VALUES (1, 2, 'debit', 100, '2024-01-01', NULL, 'rice');");
    // Copied while the writer is open, because closing the last connection would merge the log
    // into the database and delete it.
    ASSERT_TRUE(QFile::copy(path("writer.db"), file));
    ASSERT_TRUE(QFile::copy(path("writer.db-wal"), file + "-wal"));
  }
  const QByteArray before = fileBytes(file);
  const QByteArray logBefore = fileBytes(file + "-wal");
  ASSERT_GT(logBefore.size(), 0);

  const KelvoFile read = readKelvoFile(file);
  ASSERT_EQ(read.customers.size(), 2u);
  EXPECT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(fileBytes(file), before);
  EXPECT_EQ(fileBytes(file + "-wal"), logBefore);
  EXPECT_FALSE(QFile::exists(file + "-shm"));
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();

  // A log of garbage beside the file adds nothing and harms nothing.
  writeBytes(file + "-wal", QByteArray(4096, 'x'));
  // Only customer 1 is in the main file, so one customer shows that the log was ignored and the
  // file still read.
  EXPECT_EQ(readKelvoFile(file).customers.size(), 1u);
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

// A copy that a crash left in the scratch folder goes at the next start.
TEST_F(KelvoFileTest, ACopyLeftByACrashGoesAtTheNextStart) {
  const QString left = QDir(scratchFolder()).filePath("kelvo-1765860000000000.db");
  QFile file(left);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("SQLite format 3");
  file.close();
  const AppStartup started = runToCompletion(startApplication(path("books.sqlite").toStdString()));
  // Closed before the fixture removes the folder that holds the database.
  started.database->close();
  EXPECT_FALSE(QFile::exists(left));
  EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
}

}  // namespace quenvar::backup_test
