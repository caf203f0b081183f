/*
 * Encrypts and decrypts backups as streams: a header, then the ciphertext in chunks of up to
 * kChunk bytes, then one GCM tag. Both directions derive the key from the password and the
 * header's salt and count, set the cipher up through startCipher and loop over the input. The
 * in-memory forms wrap their arrays in QBuffer and run the same stream code. The order of steps is
 * fixed, since the header fields make the key and the nonce, and the tag can be made or checked
 * only after the last chunk.
 */
#include "backup/backup_crypto.h"

#include "backup/backup_errors.h"
#include "core/pbkdf2.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quenvar {

namespace {

// The deleter that lets a unique_ptr own the OpenSSL context, so it is also freed when a later
// step throws.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

[[noreturn]] void cryptoFailure(const char* step) {
  throw std::runtime_error(std::string("The backup cipher failed: ") + step);
}

QByteArray randomBytes(int length) {
  QByteArray bytes(length, '\0');
  // RAND_bytes reports success with 1 only; on anything else the zero-filled array must not be
  // used as a salt or nonce, so this throws.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), length) != 1) {
    cryptoFailure("no random bytes");
  }
  return bytes;
}

const unsigned char* bytesOf(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}

// The wipe of key material once it is no longer needed.
struct Wiped {
  QByteArray bytes;
  ~Wiped() {
    // data() detaches a QByteArray that is still shared, and the wipe would then hit a fresh copy.
    // Keep the key in this one owner and do not copy `bytes` around.
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
  }
};

// Most significant byte first, the order readUint32 expects: 200000 is 0x00030D40 and is written
// as 00 03 0D 40.
void putUint32(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>((value >> 24) & 0xff));
  out.append(static_cast<char>((value >> 16) & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
  out.append(static_cast<char>(value & 0xff));
}

// One chunk of a stream: the memory a cipher pass holds, whatever the size of the book.
constexpr qint64 kChunk = qint64{1} << 20;

void writeAll(QIODevice& out, const char* data, qint64 length) {
  // A short write counts as a failure. Length 0 is passed over, which the final cipher step relies
  // on, since GCM has no bytes left to give there.
  if (length > 0 && out.write(data, length) != length) {
    throw std::runtime_error("Could not write the backup: " + out.errorString().toStdString());
  }
}

// AES-256-GCM set up with the key, the nonce and the magic as associated data.
CipherContext startCipher(bool encrypting, const QByteArray& key, const QByteArray& nonce) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) cryptoFailure("no context");
  const auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  // The order matters: the cipher is chosen first, then the nonce length is set, and only then are
  // key and nonce read, because the nonce is taken at the length set before.
  if (init(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, BackupCrypto::kNonceLength,
                          nullptr) != 1 ||
      init(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1) {
    cryptoFailure("set-up");
  }
  int length = 0;
  const auto update = encrypting ? EVP_EncryptUpdate : EVP_DecryptUpdate;
  // A null output buffer tells OpenSSL that these bytes are associated data: covered by the tag
  // but not encrypted. They have to go in before the first chunk, and in both directions alike, or
  // the tag will not verify.
  if (update(context.get(), nullptr, &length, bytesOf(BackupCrypto::magic()),
             static_cast<int>(BackupCrypto::magic().size())) != 1) {
    cryptoFailure("associated data");
  }
  return context;
}

// Reads through unsigned bytes, so a byte of 0x80 or more is not sign-extended. The caller makes
// sure that four bytes exist from `offset` on.
std::uint32_t readUint32(const QByteArray& data, int offset) {
  const auto* p = bytesOf(data) + offset;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

const QByteArray& BackupCrypto::magic() {
  static const QByteArray bytes = QByteArrayLiteral("VUREDERAV1");
  return bytes;
}

bool BackupCrypto::isEncrypted(const QByteArray& data) {
  // The magic alone is not enough; at least one byte has to follow it.
  return data.size() > magic().size() && data.startsWith(magic());
}

QByteArray BackupCrypto::key(std::string_view password, const QByteArray& salt,
                             std::uint32_t iterations) {
  QByteArray out(32, '\0');
  const std::span<const std::uint8_t> saltBytes(bytesOf(salt), static_cast<std::size_t>(salt.size()));
  const std::span<std::uint8_t> outBytes(reinterpret_cast<std::uint8_t*>(out.data()),
                                         static_cast<std::size_t>(out.size()));
  if (!pbkdf2Sha256(password, saltBytes, iterations, outBytes)) cryptoFailure("key derivation");
  return out;
}

QByteArray BackupCrypto::encrypt(const QByteArray& plain, std::string_view password) {
  // Salt and nonce are drawn anew on each call: using a nonce twice under one key would break GCM,
  // and a new salt also gives a new key for the same password.
  const QByteArray salt = randomBytes(kSaltLength);
  const QByteArray nonce = randomBytes(kNonceLength);
  return encryptWith(plain, password, salt, nonce, kIterations);
}

QByteArray BackupCrypto::encryptWith(const QByteArray& plain, std::string_view password,
                                     const QByteArray& salt, const QByteArray& nonce,
                                     std::uint32_t iterations) {
  QBuffer in;
  in.setData(plain);
  in.open(QIODevice::ReadOnly);
  QByteArray file;
  // Room for the exact result: GCM ciphertext is as long as the plaintext, so n plain bytes make n
  // + 58.
  file.reserve(plain.size() + kSmallestFile);
  QBuffer out(&file);
  out.open(QIODevice::WriteOnly);
  encryptStreamWith(in, out, password, salt, nonce, iterations, nullptr);
  return file;
}

void BackupCrypto::encryptStream(QIODevice& in, QIODevice& out, std::string_view password,
                                 StreamProgress* progress) {
  const QByteArray salt = randomBytes(kSaltLength);
  const QByteArray nonce = randomBytes(kNonceLength);
  encryptStreamWith(in, out, password, salt, nonce, kIterations, progress);
}

void BackupCrypto::encryptStreamWith(QIODevice& in, QIODevice& out, std::string_view password,
                                     const QByteArray& salt, const QByteArray& nonce,
                                     std::uint32_t iterations, StreamProgress* progress) {
  // Held in Wiped so that the key is erased on every way out, exceptions included.
  Wiped key{BackupCrypto::key(password, salt, iterations)};
  CipherContext context = startCipher(true, key.bytes, nonce);
  QByteArray header;
  header.append(magic());
  putUint32(header, iterations);
  header.append(salt);
  header.append(nonce);
  writeAll(out, header.constData(), header.size());

  // Used for progress only; the loop ends when a read gives 0 bytes, not when this total is
  // reached.
  const qint64 total = in.size() - in.pos();
  if (progress) progress->total = total;
  std::vector<unsigned char> plain(kChunk);
  std::vector<unsigned char> cipher(kChunk + kTagLength);
  qint64 done = 0;
  for (;;) {
    const qint64 got = in.read(reinterpret_cast<char*>(plain.data()), kChunk);
    if (got < 0) throw std::runtime_error("The data to encrypt could not be read.");
    if (got == 0) break;
    int length = 0;
    if (EVP_EncryptUpdate(context.get(), cipher.data(), &length, plain.data(),
                          static_cast<int>(got)) != 1) {
      cryptoFailure("encryption");
    }
    writeAll(out, reinterpret_cast<const char*>(cipher.data()), length);
    done += got;
    if (progress) progress->done = done;
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  int tail = 0;
  // Finishes the tag computation, so it has to come before the tag is fetched.
  if (EVP_EncryptFinal_ex(context.get(), cipher.data(), &tail) != 1) cryptoFailure("final block");
  writeAll(out, reinterpret_cast<const char*>(cipher.data()), tail);
  unsigned char tag[kTagLength];
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag) != 1) {
    cryptoFailure("tag");
  }
  writeAll(out, reinterpret_cast<const char*>(tag), kTagLength);
}

std::uint32_t BackupCrypto::checkHeader(const QByteArray& head, qint64 fileSize) {
  // The test on head.size() guards the read below, which takes bytes 10 to 13. A file of 57 bytes
  // is refused, while one of 58 is a valid size and holds an empty plaintext.
  if (!isEncrypted(head) || fileSize < kSmallestFile || head.size() < 14) {
    throw BackupFormatError("not a QUENVAR backup");
  }
  const std::uint32_t iterations = readUint32(head, 10);
  // Checked before any key is derived, because the count comes straight from the file and sets how
  // long the derivation runs.
  if (iterations < kMinIterations || iterations > kMaxIterations) {
    throw BackupFormatError("bad backup header");
  }
  return iterations;
}

QByteArray BackupCrypto::decrypt(const QByteArray& file, std::string_view password) {
  QBuffer in;
  in.setData(file);
  in.open(QIODevice::ReadOnly);
  QByteArray plain;
  // A file shorter than 58 bytes would make this negative; it is refused later, in decryptStream.
  plain.reserve(std::max<qsizetype>(0, file.size() - kSmallestFile));
  QBuffer out(&plain);
  out.open(QIODevice::WriteOnly);
  try {
    decryptStream(in, out, password);
  } catch (...) {
    // Nothing of an unverified plaintext leaves this function.
    if (!plain.isEmpty()) OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    throw;
  }
  return plain;
}

void BackupCrypto::decryptStream(QIODevice& in, QIODevice& out, std::string_view password,
                                 StreamProgress* progress) {
  // Measured before the header is read, because reading moves the position.
  const qint64 size = in.size() - in.pos();
  const QByteArray header = in.read(kHeaderLength);
  const std::uint32_t iterations = checkHeader(header, size);
  // checkHeader is content with 14 bytes, but the salt and nonce cut out below need all 42.
  if (header.size() != kHeaderLength) throw BackupFormatError("not a QUENVAR backup");
  const QByteArray salt = header.mid(14, kSaltLength);
  const QByteArray nonce = header.mid(30, kNonceLength);
  Wiped key{BackupCrypto::key(password, salt, iterations)};
  CipherContext context = startCipher(false, key.bytes, nonce);

  // Leaves out the header and the tag, so the loop never feeds tag bytes to the cipher. A file of
  // 1500058 bytes has 1500000 of ciphertext, read as 1048576 and then 451424.
  const qint64 cipherLength = size - kSmallestFile;
  if (progress) progress->total = cipherLength;
  std::vector<unsigned char> cipher(kChunk);
  std::vector<unsigned char> plain(kChunk + kTagLength);
  qint64 done = 0;
  while (done < cipherLength) {
    const qint64 want = std::min<qint64>(kChunk, cipherLength - done);
    const qint64 got = in.read(reinterpret_cast<char*>(cipher.data()), want);
    // The length is known here, so even an end of file (0) is an error, for instance when the file
    // shrank during the read.
    if (got <= 0) throw std::runtime_error("The backup file could not be read to its end.");
    int length = 0;
    if (EVP_DecryptUpdate(context.get(), plain.data(), &length, cipher.data(),
                          static_cast<int>(got)) != 1) {
      cryptoFailure("decryption");
    }
    writeAll(out, reinterpret_cast<const char*>(plain.data()), length);
    done += got;
    if (progress) progress->done = done;
  }
  QByteArray tag = in.read(kTagLength);
  if (tag.size() != kTagLength)
    throw std::runtime_error("The backup file could not be read to its end.");
  // The expected tag has to be set before the final call, which compares it with the computed one.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1) {
    cryptoFailure("tag");
  }
  int tail = 0;
  const bool verified = EVP_DecryptFinal_ex(context.get(), plain.data(), &tail) == 1;
  // Wiped before the verdict is acted on, so a tag that fails leaves no plaintext in this buffer
  // either.
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!verified) throw BackupPasswordException();
}

bool BackupCrypto::isEncryptedFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Could not read " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  }
  // One byte more than the magic, because isEncrypted wants data longer than the magic.
  return isEncrypted(file.read(magic().size() + 1));
}

}  // namespace quenvar
