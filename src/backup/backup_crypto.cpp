#include "backup/backup_crypto.h"

#include "backup/backup_errors.h"
#include "core/pbkdf2.h"
#include "platform/async.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace quenvar {

namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

[[noreturn]] void cryptoFailure(const char* step) {
  throw std::runtime_error(std::string("The backup cipher failed: ") + step);
}

QByteArray randomBytes(int length) {
  QByteArray bytes(length, '\0');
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
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
  }
};

void putUint32(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>((value >> 24) & 0xff));
  out.append(static_cast<char>((value >> 16) & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
  out.append(static_cast<char>(value & 0xff));
}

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
  const QByteArray salt = randomBytes(kSaltLength);
  const QByteArray nonce = randomBytes(kNonceLength);
  return encryptWith(plain, password, salt, nonce, kIterations);
}

QByteArray BackupCrypto::encryptWith(const QByteArray& plain, std::string_view password,
                                     const QByteArray& salt, const QByteArray& nonce,
                                     std::uint32_t iterations) {
  if (plain.size() > std::numeric_limits<int>::max() - kSmallestFile) {
    throw std::length_error("The data is too large for one backup file");
  }
  Wiped key{BackupCrypto::key(password, salt, iterations)};
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) cryptoFailure("no context");
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), bytesOf(nonce)) !=
          1) {
    cryptoFailure("set-up");
  }
  int length = 0;
  if (EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(magic()),
                        static_cast<int>(magic().size())) != 1) {
    cryptoFailure("associated data");
  }

  QByteArray out;
  out.reserve(kHeaderLength + plain.size() + kTagLength);
  out.append(magic());
  putUint32(out, iterations);
  out.append(salt);
  out.append(nonce);
  out.resize(kHeaderLength + plain.size() + kTagLength);
  auto* cipher = reinterpret_cast<unsigned char*>(out.data()) + kHeaderLength;
  if (!plain.isEmpty() && EVP_EncryptUpdate(context.get(), cipher, &length, bytesOf(plain),
                                            static_cast<int>(plain.size())) != 1) {
    cryptoFailure("encryption");
  }
  int tail = 0;
  if (EVP_EncryptFinal_ex(context.get(), cipher + plain.size(), &tail) != 1) {
    cryptoFailure("final block");
  }
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength,
                          cipher + plain.size()) != 1) {
    cryptoFailure("tag");
  }
  return out;
}

std::uint32_t BackupCrypto::checkHeader(const QByteArray& file) {
  if (!isEncrypted(file) || file.size() < kSmallestFile) {
    throw BackupFormatError("not a QUENVAR backup");
  }
  const std::uint32_t iterations = readUint32(file, 10);
  if (iterations < kMinIterations || iterations > kMaxIterations) {
    throw BackupFormatError("bad backup header");
  }
  return iterations;
}

QByteArray BackupCrypto::decrypt(const QByteArray& file, std::string_view password) {
  const std::uint32_t iterations = checkHeader(file);
  const QByteArray salt = file.mid(14, kSaltLength);
  const QByteArray nonce = file.mid(30, kNonceLength);
  if (file.size() > std::numeric_limits<int>::max()) throw BackupFormatError("not a QUENVAR backup");
  const qsizetype cipherLength = file.size() - kSmallestFile;
  Wiped key{BackupCrypto::key(password, salt, iterations)};

  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) cryptoFailure("no context");
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
      EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes), bytesOf(nonce)) !=
          1) {
    cryptoFailure("set-up");
  }
  int length = 0;
  if (EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(magic()),
                        static_cast<int>(magic().size())) != 1) {
    cryptoFailure("associated data");
  }
  QByteArray plain(cipherLength, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (cipherLength > 0 &&
      EVP_DecryptUpdate(context.get(), out, &length, bytesOf(file) + kHeaderLength,
                        static_cast<int>(cipherLength)) != 1) {
    cryptoFailure("decryption");
  }
  QByteArray tag = file.right(kTagLength);
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1) {
    cryptoFailure("tag");
  }
  int tail = 0;
  if (EVP_DecryptFinal_ex(context.get(), out + cipherLength, &tail) != 1) {
    // Nothing of an unverified plaintext leaves this function.
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    throw BackupPasswordException();
  }
  return plain;
}

QCoro::Task<QByteArray> BackupCrypto::encryptInBackground(QByteArray plain, std::string password) {
  QCoro::Task<QByteArray> running = runInBackground(
      [plain = std::move(plain), password = std::move(password)] { return encrypt(plain, password); });
  co_return co_await std::move(running);
}

QCoro::Task<QByteArray> BackupCrypto::decryptInBackground(QByteArray file, std::string password) {
  QCoro::Task<QByteArray> running = runInBackground(
      [file = std::move(file), password = std::move(password)] { return decrypt(file, password); });
  co_return co_await std::move(running);
}

}  // namespace quenvar
