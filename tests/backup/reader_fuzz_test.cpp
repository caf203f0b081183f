// Seeded mutation loops over the readers of files that come from elsewhere: every mutated file
// either reads or fails with the reader's own clear error, never a crash, a hang or another
// failure (AddressSanitizer and UBSan watch the loops in the test build).
#include "backup/backup_crypto.h"
#include "backup/backup_errors.h"
#include "backup/backup_files_io.h"
#include "backup/kelvo_reader_io.h"
#include "backup_fixture.h"

#include <random>

namespace quenvar::backup_test {

// Flips, overwrites, truncates or repeats bytes; `from` keeps the first bytes as they are.
QByteArray mutate(QByteArray data, std::mt19937& random, int from = 0) {
  std::uniform_int_distribution<int> kind(0, 4);
  const int edits = 1 + static_cast<int>(random() % 8);
  for (int e = 0; e < edits && data.size() > from; ++e) {
    std::uniform_int_distribution<int> at(from, static_cast<int>(data.size()) - 1);
    switch (kind(random)) {
      case 0:
        data[at(random)] ^= static_cast<char>(1 << (random() % 8));
        break;
      case 1:
        data[at(random)] = static_cast<char>(random() % 256);
        break;
      case 2:
        data.truncate(at(random) + 1);
        break;
      case 3: {
        const int start = at(random);
        for (int i = start; i < std::min<int>(start + 64, static_cast<int>(data.size())); ++i) {
          data[i] = static_cast<char>(random() % 256);
        }
        break;
      }
      default: {
        const int start = at(random);
        data.insert(start, data.mid(start, 1 + static_cast<int>(random() % 32)));
        break;
      }
    }
  }
  return data;
}

class ReaderFuzzTest : public BackupFolderTest {};

TEST_F(ReaderFuzzTest, BackupReaderGivesAClearErrorForEveryMutation) {
  const QByteArray plain = books(path("books.sqlite"), {"Shop"}, 3);
  const QByteArray encrypted = BackupCrypto::encryptWith(plain, "secret", QByteArray(16, 's'),
                                                         QByteArray(12, 'n'), 1000);
  std::mt19937 random(20261214);
  int read = 0;
  for (int round = 0; round < 1200; ++round) {
    // Plain files are mutated anywhere; encrypted ones after the iteration count (a count of
    // millions is allowed and would only make the loop slow).
    const bool useEncrypted = round % 5 == 0;
    const QByteArray input = useEncrypted ? mutate(encrypted, random, 14)
                                          : mutate(plain, random, round % 3 == 0 ? 0 : 16);
    try {
      const QByteArray bytes =
          BackupCrypto::isEncrypted(input) ? BackupCrypto::decrypt(input, "secret") : input;
      inspect(bytes);
      ++read;
    } catch (const BackupException&) {
    } catch (const BackupFormatError&) {
    } catch (const BackupPasswordException&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << typeid(e).name() << ": " << e.what();
    }
  }
  EXPECT_LT(read, 1200);
  EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ReaderFuzzTest, KelvoReaderGivesAClearErrorForEveryMutation) {
  const QByteArray kelvo = sqliteFile(
      path("k.db"),
      "CREATE TABLE Customer(customer_id INTEGER, name TEXT, phone TEXT, currency TEXT);"
      "CREATE TABLE Transactions(transaction_id INTEGER, customer_id INTEGER, type TEXT, amount,"
      " created TEXT, currency TEXT, details TEXT);"
      "CREATE TABLE Income(income_id INTEGER, amount, created TEXT, currency TEXT, details TEXT,"
      " catagory TEXT);"
      "INSERT INTO Customer VALUES (1, 'Ahmad', '0700123456', 'Afghani'), (2, 'Karim', NULL, "
      "NULL);"
      "INSERT INTO Transactions VALUES (1, 1, 'debit', 100, '1402-05-07', NULL, 'rice'),"
      " (2, 2, 'credit', '12.345', '2024-01-01', 'Dollar', NULL), (3, 9, 'x', -1, NULL, NULL, "
      "NULL);"
      "INSERT INTO Income VALUES (1, 50.5, '2024-02-02', NULL, NULL, 'office_rent');");
  std::mt19937 random(1214);
  for (int round = 0; round < 1200; ++round) {
    const QByteArray input = mutate(kelvo, random, round % 3 == 0 ? 0 : 16);
    try {
      readKelvo(input);
    } catch (const KelvoException&) {
    } catch (const std::invalid_argument&) {
      // a row that breaks the rules of the tables
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << typeid(e).name() << ": " << e.what();
    }
  }
  EXPECT_TRUE(tempFiles().isEmpty());
}

}  // namespace quenvar::backup_test
