/*
 * Checks the password-protected backup format through both of its interfaces, byte arrays held in
 * memory and files on disk. Two builders make small inputs, a complete file or a header followed
 * by zeros, and two probes turn a thrown exception into a short string that tables can compare. A
 * file holds the magic (10 bytes), iteration count (4), salt (16), nonce (12), ciphertext and tag
 * (16), which gives the 58 bytes of overhead asserted below.
 */
#include "backup/backup_crypto.h"

#include "backup/backup_errors.h"
#include "backup/backup_files_io.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace quenvar::backup_test {

using Crypto = BackupCrypto;

// A small password for tests of the header (the count written in a file is honoured).
QByteArray fileWithIterations(std::uint32_t iterations, const QByteArray& plain = "plain") {
  return Crypto::encryptWith(plain, "secret", QByteArray(16, 's'), QByteArray(12, 'n'), iterations);
}

// A header with the count and no real cipher text (for the checks that come before the key).
QByteArray headerWithIterations(std::uint32_t iterations) {
  QByteArray file = Crypto::magic();
  // The count is stored with its most significant byte first: 1000 is 0x3E8 and becomes 00 00 03
  // E8.
  for (int shift = 24; shift >= 0; shift -= 8) file.append(static_cast<char>(iterations >> shift));
  // 44 zeros fill the places of salt, nonce and tag (16 + 12 + 16). With the 14 bytes before them
  // the file reaches the minimum length of 58, so only its count can be refused.
  return file + QByteArray(44, '\0');
}

// No password is involved, so a count of ten million can be tried without running that many
// iterations.
std::string headerMessage(const QByteArray& file) {
  try {
    Crypto::checkHeader(file, file.size());
  } catch (const BackupFormatError& e) {
    return e.what();
  }
  return "accepted";
}

// Keeps a malformed header apart from a failed password check. An exception of another type
// escapes and fails the calling test.
std::string formatMessage(const QByteArray& file) {
  try {
    Crypto::decrypt(file, "secret");
  } catch (const BackupFormatError& e) {
    return e.what();
  } catch (const BackupPasswordException&) {
    return "password";
  }
  return "opened";
}

TEST(BackupCryptoTest, LayoutAndRoundTrip) {
  const QByteArray plain = QByteArray("SQLite format 3") + QByteArray(500, '\x07');
  const QByteArray file = Crypto::encrypt(plain, "s3cret-پسورد");
  EXPECT_EQ(file.size(), plain.size() + 58);
  EXPECT_EQ(file.left(10), QByteArray("VUREDERAV1"));
  // 0x00030D40 is 200000, the count that encrypt() writes when the caller gives none.
  EXPECT_EQ(file.mid(10, 4), QByteArray::fromHex("00030D40"));
  EXPECT_TRUE(Crypto::isEncrypted(file));
  EXPECT_EQ(Crypto::decrypt(file, "s3cret-پسورد"), plain);

  // Salt, nonce, ciphertext and tag are new for every file.
  const QByteArray again = Crypto::encrypt(plain, "s3cret-پسورد");
  EXPECT_NE(again.mid(14, 16), file.mid(14, 16));
  EXPECT_NE(again.mid(30, 12), file.mid(30, 12));
  EXPECT_NE(again.mid(42), file.mid(42));

  // The added trailing space makes this a different password: input is not trimmed.
  EXPECT_THROW(Crypto::decrypt(file, "s3cret-پسورد "), BackupPasswordException);
  EXPECT_THROW(Crypto::decrypt(file, ""), BackupPasswordException);
}

TEST(BackupCryptoTest, EveryChangedByteAfterTheMagicIsRefused) {
  // 1000 is the lowest accepted count, which keeps each of the loop's 88 attempts cheap (98 bytes
  // less the magic).
  const QByteArray file = fileWithIterations(1000, QByteArray(40, 'p'));
  ASSERT_EQ(formatMessage(file), "opened");
  for (int i = 10; i < file.size(); ++i) {
    QByteArray changed = file;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    const std::string outcome = formatMessage(changed);
    // Flipping the lowest bit of a count byte gives 16778216 at byte 10 and 744 at byte 12, both
    // out of range. Bytes 11 and 13 give 66536 and 1001, which are valid counts, so there the
    // wrong count must surface as a password failure.
    if (i >= 10 && i <= 13 && outcome == "bad backup header") continue;  // count out of range
    EXPECT_EQ(outcome, "password") << "byte " << i;
  }
}

TEST(BackupCryptoTest, HeaderChecks) {
  struct Case {
    QByteArray file;
    const char* outcome;
  };
  const QByteArray tooShort = Crypto::magic() + QByteArray(47, '\0');  // 57 bytes
  const Case cases[] = {
      {fileWithIterations(999), "bad backup header"},
      {fileWithIterations(1000), "opened"},
      {tooShort, "not a QUENVAR backup"},
      {QByteArray("SQLite format 3") + QByteArray(100, '\0'), "not a QUENVAR backup"},
      {Crypto::magic(), "not a QUENVAR backup"},
      {QByteArray(), "not a QUENVAR backup"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatMessage(c.file), c.outcome) << c.file.left(16).toHex().toStdString();
  }
  // The upper bound is checked before the (long) key derivation.
  EXPECT_EQ(headerMessage(headerWithIterations(10000000)), "accepted");
  EXPECT_EQ(headerMessage(headerWithIterations(10000001)), "bad backup header");
  EXPECT_EQ(headerMessage(headerWithIterations(0)), "bad backup header");
  EXPECT_EQ(headerMessage(headerWithIterations(999)), "bad backup header");
  EXPECT_EQ(headerMessage(headerWithIterations(1000)), "accepted");
  EXPECT_THROW(Crypto::decrypt(headerWithIterations(10000001), "secret"), BackupFormatError);
  // 58 bytes: an empty plaintext.
  const QByteArray empty = Crypto::encryptWith({}, "secret", QByteArray(16, 's'),
                                               QByteArray(12, 'n'), 1000);
  ASSERT_EQ(empty.size(), 58);
  EXPECT_TRUE(Crypto::decrypt(empty, "secret").isEmpty());
  EXPECT_FALSE(Crypto::isEncrypted(Crypto::magic()));
  EXPECT_FALSE(Crypto::isEncrypted(QByteArray("SQLite format 3") + QByteArray(100, '\0')));
}

TEST(BackupCryptoTest, KeyIsPbkdf2HmacSha256OfTheUtf8Password) {
  // RFC 7914's PBKDF2-HMAC-SHA-256 vector: "passwd", salt "salt", 1 iteration.
  EXPECT_EQ(Crypto::key("passwd", "salt", 1).toHex().left(32),
            QByteArray("55ac046e56e3089fec1691c22544b605"));
  EXPECT_EQ(Crypto::key("رمز", "salt", 1000), Crypto::key("رمز", "salt", 1000));
}

// The file forms run a chunk at a time: across chunk boundaries they write what the byte forms
// read and read what they write, and a failed tag leaves no output file.
TEST(BackupCryptoTest, FileStreamsAgreeWithTheBytesAcrossChunks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray plain;
  // 2.5 MiB plus 7 bytes is an odd length, so the last chunk is a partial one for any even chunk
  // size. The unsigned product may wrap, which is well defined.
  for (unsigned i = 0; plain.size() < (5 << 19) + 7; ++i)
    plain.append(static_cast<char>((i * 7919u) >> 3));
  // The QFile closes when the lambda returns, so the bytes are flushed before a caller uses the
  // path. EXPECT is needed here because ASSERT works only in functions returning void.
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QString plainFile = write("plain.sqlite", plain);

  encryptBackupFile(plainFile, dir.filePath("out.quenvarbackup"), "secret");
  const QByteArray encrypted = read(dir.filePath("out.quenvarbackup"));
  EXPECT_EQ(encrypted.size(), plain.size() + 58);
  EXPECT_EQ(encrypted.mid(10, 4).toHex(), "00030d40");
  EXPECT_EQ(Crypto::decrypt(encrypted, "secret"), plain);

  // The opposite direction: sealed in memory, opened by the file form.
  const QString sealed = write("bytes.quenvarbackup", Crypto::encrypt(plain, "secret"));
  decryptBackupFile(sealed, dir.filePath("back.sqlite"), "secret");
  EXPECT_EQ(read(dir.filePath("back.sqlite")), plain);
  EXPECT_THROW(decryptBackupFile(sealed, dir.filePath("wrong.sqlite"), "other"),
               BackupPasswordException);
  EXPECT_FALSE(QFile::exists(dir.filePath("wrong.sqlite")));
  // The plain file lacks the magic, so it fails as a format error rather than a wrong password.
  EXPECT_THROW(decryptBackupFile(plainFile, dir.filePath("plain.out"), "secret"),
               BackupFormatError);
  EXPECT_FALSE(QFile::exists(dir.filePath("plain.out")));
}

}  // namespace quenvar::backup_test
