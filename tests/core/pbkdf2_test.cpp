#include "core/pbkdf2.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "backup/backup_crypto.h"
#include "security/app_lock.h"

namespace {

using namespace quenvar;

TEST(Pbkdf2, KnownAnswerAndOneRoutineForPinAndBackup) {
  // The published PBKDF2-HMAC-SHA-256 vector: "password", "salt", one round, 32 bytes.
  const std::string salt = "salt";
  std::vector<std::uint8_t> out(32);
  ASSERT_TRUE(pbkdf2Sha256(
      "password", {reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()}, 1, out));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), 32).toHex(),
            "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
  EXPECT_FALSE(pbkdf2Sha256("password", {}, 0, out));  // no rounds is no derivation

  // The PIN hash and the backup key are the same derivation.
  const std::vector<std::uint8_t> pinSalt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::vector<std::uint8_t> pin = AppLockService::deriveKey("2580", pinSalt, 1000);
  const QByteArray backup = BackupCrypto::key(
      "2580", QByteArray(reinterpret_cast<const char*>(pinSalt.data()), 16), 1000);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pin.data()), 32), backup);
}

}  // namespace
