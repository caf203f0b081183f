// FallbackSecureStore: the secure store the application uses. It passes every call to the
// desktop's keyring (a PlatformSecureStore) and, only where no keyring exists at all, keeps the
// few records that the program needs to run without one.
//
// Where the values go, decided on the first call (and again after a call that failed):
//   keyring  the keyring answered: every key goes to it.
//   file     the keyring answered "secure_storage_unavailable" (no Secret Service on the session
//            bus, no bus): the records that hold no secret (the lock's record, which keeps the PIN
//            only as a salted hash, its failure count, lock-out end and fingerprint switch, and
//            the installation id) go to a file of the program's own, 0600 in a folder made 0700;
//            every other key (the signed-in session with its tokens) lives in memory only and is
//            gone at the next start. No token is ever written to the file.
// A keyring that exists but fails ("secure_storage_failed": locked, a refused prompt) is never
// replaced by the file: its failure is raised unchanged, so the lock fails closed.
//
// The lock must not open because the keyring went away: while the keyring holds a PIN, the file
// says so ("lockInKeyring"), and a start without a keyring then fails every call with
// "secure_storage_failed" instead of running from the file. Records kept in the file while there
// was no keyring move into the keyring when one answers (the lock stays on, the device keeps its
// id). A file that cannot be read or parsed fails the call ("secure_storage_failed"), never reads
// as empty.
//
// Single-threaded: used on the thread of the coroutines; the file is small and read and written
// synchronously (write to a temporary name, sync, rename).
#pragma once

#include "core/secure_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace quenvar {

class FallbackSecureStore : public SecureStore {
 public:
  enum class Where { unknown, keyring, file };

  // `filePath` is the file used without a keyring; its folder is made (0700) when needed.
  FallbackSecureStore(std::shared_ptr<SecureStore> keyring, std::string filePath);
  ~FallbackSecureStore() override;

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<void> write(std::string key, std::string value) override;
  QCoro::Task<void> remove(std::string key) override;

  // Where the values go; unknown before the first call that reached a decision.
  Where where() const;
  // Decides where the values go when that is not known yet; true when there is no keyring and
  // the file and memory are in use. A failure of the keyring is raised.
  QCoro::Task<bool> withoutKeyring();

  // Whether `key` is kept in the file when there is no keyring.
  static bool keptInFile(const std::string& key);
  // The file in the application-support folder: <folder>/private/secure-store.json.
  static std::string defaultPath(const std::string& applicationSupportFolder);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quenvar
