// BackupCrypto: the encrypted backup file, its key derivation and its checks.
//
// Layout (integers big-endian):
//   0   10  magic "VUREDERAV1"
//   10   4  PBKDF2 iteration count (200000 when written here)
//   14  16  salt, random for every file
//   30  12  nonce (the GCM initialisation vector), random for every file
//   42   n  AES-256-GCM ciphertext of the n plain bytes (a whole SQLite file)
//   42+n 16 GCM tag; the associated data is the magic
// The key is PBKDF2-HMAC-SHA-256 of the password's UTF-8 bytes with the file's salt and count,
// 32 bytes. Salt and nonce come from OpenSSL's secure random source.
//
// decrypt refuses, in this order: data that does not start with the magic or is shorter than 58
// bytes (BackupFormatError "not a QUENVAR backup"); an iteration count outside 1000..10000000
// (BackupFormatError "bad backup header": the bound also bounds the time a restore can spend on the
// key); a tag that does not verify (BackupPasswordException). Nothing is kept on failure.
//
// The cipher runs over streams, a chunk at a time (encryptStream, decryptStream): a book of any
// size is encrypted or decrypted with a few megabytes of memory. The one tag covers the whole
// stream, so decryptStream writes plaintext it has not verified yet; its caller writes into a
// private scratch file and removes it when the tag fails (decryptBackupFile, backup_files_io.h,
// does). encrypt and decrypt are the same over bytes in memory.
//
// All members are pure functions and thread-safe; the screens run the file forms on a short-lived
// worker (runInBackground). key() derives through pbkdf2Sha256 (core/pbkdf2.h), the one PBKDF2
// routine of the program, which the app lock also hashes its PIN with.
#pragma once

#include "backup/stream_progress.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class QIODevice;

namespace quenvar {

class BackupCrypto {
 public:
  static constexpr std::uint32_t kIterations = 200000;
  static constexpr std::uint32_t kMinIterations = 1000;
  static constexpr std::uint32_t kMaxIterations = 10000000;
  static constexpr int kSaltLength = 16;
  static constexpr int kNonceLength = 12;
  static constexpr int kTagLength = 16;
  static constexpr int kHeaderLength = 42;    // magic, iterations, salt, nonce
  static constexpr int kSmallestFile = 58;    // header and tag around an empty ciphertext

  // The ten magic bytes.
  static const QByteArray& magic();

  // True when the data is longer than the magic and starts with it.
  static bool isEncrypted(const QByteArray& data);
  // A complete encrypted file; the password must not be empty (the caller writes a plain copy
  // then). Throws std::runtime_error only when the crypto library itself fails.
  static QByteArray encrypt(const QByteArray& plain, std::string_view password);
  // The plain bytes; see the refusals above.
  static QByteArray decrypt(const QByteArray& file, std::string_view password);
  // The header checks of decrypt without the key, on the file's first bytes (at least 14 of them
  // when it starts with the magic) and its whole size: gives the file's iteration count.
  static std::uint32_t checkHeader(const QByteArray& head, qint64 fileSize);

  // The streams: `in` is read from its current position to its end, `out` is written. Write
  // failures throw std::runtime_error; decryptStream refuses as decrypt does.
  static void encryptStream(QIODevice& in, QIODevice& out, std::string_view password,
                            StreamProgress* progress = nullptr);
  static void decryptStream(QIODevice& in, QIODevice& out, std::string_view password,
                            StreamProgress* progress = nullptr);
  // Whether the file at `path` starts as an encrypted backup (isEncrypted of its first bytes).
  static bool isEncryptedFile(const QString& path);
  // PBKDF2-HMAC-SHA-256, 32 bytes.
  static QByteArray key(std::string_view password, const QByteArray& salt,
                        std::uint32_t iterations);

  // For tests: a file with the given header fields around `plain`, encrypted with the key of
  // (password, salt, iterations).
  static QByteArray encryptWith(const QByteArray& plain, std::string_view password,
                                const QByteArray& salt, const QByteArray& nonce,
                                std::uint32_t iterations);

 private:
  static void encryptStreamWith(QIODevice& in, QIODevice& out, std::string_view password,
                                const QByteArray& salt, const QByteArray& nonce,
                                std::uint32_t iterations, StreamProgress* progress);
};

}  // namespace quenvar
