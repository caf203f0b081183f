/*
 * Routes each record to the keyring, to a private JSON file or to memory. Each read, write or
 * remove first awaits decideOnce, which probes the keyring and records the outcome in the shared
 * State; once made, that decision holds for as long as the State lives. Finding a keyring also
 * moves the file's records into it. The file is loaded anew for each operation that needs it,
 * changed in memory and replaced as a whole.
 */
#include "core/fallback_secure_store.h"

#include "core/device_identity.h"
#include "core/single_flight.h"
#include "platform/channels.h"
#include "platform/json_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenvar {

namespace {

using Json = nlohmann::ordered_json;
using Values = std::map<std::string, std::string>;

constexpr const char* kLockPinKey = "lock.pin";
// A file of exactly 65536 bytes is still accepted; one byte more is refused before its content is
// read.
constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// A folder needs the execute bit as well, or its owner could not reach the files inside.
constexpr auto kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Qt's bits of the group's and the others' permissions.
constexpr int kGroupAndOthers = 0x0077;

[[noreturn]] void fileFailure(const std::string& what, const QString& path) {
  throw ChannelException(secure_storage::kFailed,
                         what + " " + QDir::toNativeSeparators(path).toStdString());
}

// What the file holds: the records kept without a keyring, and whether the keyring holds a PIN.
struct FileContent {
  Values values;
  bool lockInKeyring = false;
};

// A missing file is the normal first start and gives empty content with no mark. A file that
// exists must be wholly valid: a single value that is not a string fails the load rather than
// being dropped.
FileContent loadFile(const QString& path) {
  FileContent content;
  QFile file(path);
  if (!file.exists()) return content;
  // Made by an earlier build or copied in: only the user may read it.
  if ((int(file.permissions()) & kGroupAndOthers) != 0) {
    file.setPermissions(kOwnerOnly);
  }
  if (file.size() > kMaxFileBytes) fileFailure("The secure-storage file is too large:", path);
  if (!file.open(QIODevice::ReadOnly)) fileFailure("Could not read", path);
  Json document;
  try {
    document = json::parse(file.readAll().toStdString());
  } catch (const json::JsonReadError&) {
    fileFailure("The secure-storage file cannot be read:", path);
  }
  if (!document.is_object() || !document.contains("values") || !document["values"].is_object()) {
    fileFailure("The secure-storage file cannot be read:", path);
  }
  for (const auto& [key, value] : document["values"].items()) {
    if (!value.is_string()) fileFailure("The secure-storage file cannot be read:", path);
    content.values[key] = value.get<std::string>();
  }
  const auto marker = document.find("lockInKeyring");
  // A missing mark, or one that is not a boolean, counts as false.
  content.lockInKeyring = marker != document.end() && marker->is_boolean() && marker->get<bool>();
  return content;
}

// Expects a flushed file, since fsync reaches only what has left QFile's own buffer. On Windows it
// just closes the file.
void syncAndClose(QFile& file) {
#ifndef _WIN32
  if (::fsync(file.handle()) != 0) {
    file.close();
    fileFailure("Could not sync", file.fileName());
  }
#endif
  file.close();
}

void makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) fileFailure("Could not make the folder", folder);
  if (!QFile::setPermissions(folder, kOwnerOnlyFolder)) {
    fileFailure("Could not make the folder private:", folder);
  }
}

// Written under a temporary name, synced, then renamed over the file.
void saveFile(const QString& path, const FileContent& content) {
  makePrivateFolder(QFileInfo(path).absolutePath());
  Json json = Json::object();
  json["v"] = 1;
  json["lockInKeyring"] = content.lockInKeyring;
  json["values"] = Json::object();
  for (const auto& [key, value] : content.values) json["values"][key] = value;
  const QByteArray bytes = QByteArray::fromStdString(json.dump());
  const QString temporary = path + QStringLiteral(".part");
  // NewOnly refuses an existing file, so a leftover from an interrupted save has to go first.
  QFile::remove(temporary);
  QFile file(temporary);
  // The permissions are given at creation, so the records are at no moment in a file with wider
  // access.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
    fileFailure("Could not write", temporary);
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.close();
    QFile::remove(temporary);
    fileFailure("Could not write", temporary);
  }
  syncAndClose(file);
  std::error_code error;
  // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. Until
  // it succeeds, the old file stays complete under its name.
  std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                          QFile::encodeName(path).toStdString(), error);
  if (error) {
    QFile::remove(temporary);
    fileFailure("Could not replace", path);
  }
}

// Needs a non-empty pointer. Only this one code permits the change to the file; other failures
// count as a keyring that exists.
bool isUnavailable(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ChannelException& e) {
    return e.code() == secure_storage::kUnavailable;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Held by shared_ptr and passed to each coroutine by value, so a suspended call keeps it alive
// even if the store object is destroyed.
struct FallbackSecureStore::State {
  std::shared_ptr<SecureStore> keyring;
  QString path;
  Where where = Where::unknown;
  Values memory;  // keys that are never written to the file, while there is no keyring
  SingleFlight<bool> deciding;
};

namespace {

using State = FallbackSecureStore::State;

// With a keyring the file holds nothing that the keyring needs: one that cannot be read is
// written afresh.
FileContent loadFileBesideKeyring(const QString& path) {
  try {
    return loadFile(path);
  } catch (const ChannelException&) {
    return {};
  }
}

void setLockInKeyring(State& state, bool inKeyring) {
  FileContent content = loadFileBesideKeyring(state.path);
  // Skips the save when nothing changes, so removing a PIN that was never set creates no file.
  if (content.lockInKeyring == inKeyring) return;
  content.lockInKeyring = inKeyring;
  saveFile(state.path, content);
}

// Records kept in the file while there was no keyring go into the keyring that answers now.
QCoro::Task<void> moveFileIntoKeyring(std::shared_ptr<State> state) {
  FileContent content = loadFileBesideKeyring(state->path);
  if (content.values.empty()) co_return;
  const bool hasPin = content.values.count(kLockPinKey) != 0;
  // Marked before the first write: if the move stops halfway, the file already says that the
  // keyring may hold the PIN.
  if (hasPin) setLockInKeyring(*state, true);
  for (const auto& [key, value] : content.values) {
    QCoro::Task<void> writing = state->keyring->write(key, value);
    co_await std::move(writing);
  }
  // Loaded again because the file may have changed while the writes were suspended. The records
  // are cleared only after every write succeeded; a failure earlier leaves them all for another
  // attempt.
  content = loadFileBesideKeyring(state->path);
  content.values.clear();
  content.lockInKeyring = content.lockInKeyring || hasPin;
  saveFile(state->path, content);
}

// Returns true for the file and false for the keyring. Any exception leaves `where` unknown, so
// the next call decides again.
QCoro::Task<bool> decide(std::shared_ptr<State> state) {
  if (state->where != FallbackSecureStore::Where::unknown) {
    co_return state->where == FallbackSecureStore::Where::file;
  }
  std::exception_ptr failure;
  try {
    // Only whether the read succeeds matters; its value is dropped, and a keyring without an
    // installation id has still answered.
    QCoro::Task<std::optional<std::string>> probing =
        state->keyring->read(DeviceIdentity::kInstallationIdKey);
    co_await std::move(probing);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // Stands outside the try, so a failed move is raised and not mistaken for a missing keyring.
    // `where` is set after it, which makes the next call repeat an unfinished move.
    QCoro::Task<void> moving = moveFileIntoKeyring(state);
    co_await std::move(moving);
    state->where = FallbackSecureStore::Where::keyring;
    co_return false;
  }
  if (!isUnavailable(failure)) std::rethrow_exception(failure);
  if (loadFile(state->path).lockInKeyring) {
    // Fail closed: the PIN is in a keyring that is not here now.
    throw ChannelException(secure_storage::kFailed,
                           "The keyring that holds the app lock cannot be reached");
  }
  state->where = FallbackSecureStore::Where::file;
  co_return true;
}

// Overlapping first calls share one probe and one move instead of each starting their own.
QCoro::Task<bool> decideOnce(std::shared_ptr<State> state) {
  // The factory is made outside the co_await: g++ frees a capturing temporary of a co_await
  // expression from the wrong place.
  SingleFlight<bool>::Factory start = [state] { return decide(state); };
  QCoro::Task<bool> deciding = state->deciding.run(std::move(start));
  co_return co_await std::move(deciding);
}

// The key is taken by value because the coroutine uses it after suspending, when a caller's string
// could be gone.
QCoro::Task<std::optional<std::string>> readFrom(std::shared_ptr<State> state, std::string key) {
  QCoro::Task<bool> deciding = decideOnce(state);
  if (!co_await std::move(deciding)) {
    QCoro::Task<std::optional<std::string>> reading = state->keyring->read(key);
    co_return co_await std::move(reading);
  }
  if (!FallbackSecureStore::keptInFile(key)) {
    const auto found = state->memory.find(key);
    if (found == state->memory.end()) co_return std::nullopt;
    co_return found->second;
  }
  FileContent content = loadFile(state->path);
  const auto found = content.values.find(key);
  if (found == content.values.end()) co_return std::nullopt;
  co_return found->second;
}

QCoro::Task<void> writeTo(std::shared_ptr<State> state, std::string key, std::string value) {
  QCoro::Task<bool> deciding = decideOnce(state);
  if (!co_await std::move(deciding)) {
    // The mark goes first: a keyring that holds a PIN is never taken for an empty file.
    if (key == kLockPinKey) setLockInKeyring(*state, true);
    QCoro::Task<void> writing = state->keyring->write(key, value);
    co_await std::move(writing);
    co_return;
  }
  if (!FallbackSecureStore::keptInFile(key)) {
    state->memory[key] = value;
    co_return;
  }
  FileContent content = loadFile(state->path);
  content.values[key] = value;
  saveFile(state->path, content);
}

QCoro::Task<void> removeFrom(std::shared_ptr<State> state, std::string key) {
  QCoro::Task<bool> deciding = decideOnce(state);
  if (!co_await std::move(deciding)) {
    // The reverse of the order in writeTo: the mark is cleared only once the PIN is out of the
    // keyring, so a failed removal leaves it standing.
    QCoro::Task<void> removing = state->keyring->remove(key);
    co_await std::move(removing);
    if (key == kLockPinKey) setLockInKeyring(*state, false);
    co_return;
  }
  if (!FallbackSecureStore::keptInFile(key)) {
    state->memory.erase(key);
    co_return;
  }
  FileContent content = loadFile(state->path);
  // An absent key leaves the file untouched.
  if (content.values.erase(key) == 0) co_return;
  saveFile(state->path, content);
}

}  // namespace

FallbackSecureStore::FallbackSecureStore(std::shared_ptr<SecureStore> keyring, std::string filePath)
    : state_(std::make_shared<State>()) {
  if (!keyring) throw std::invalid_argument("FallbackSecureStore needs a keyring store");
  state_->keyring = std::move(keyring);
  state_->path = QString::fromStdString(filePath);
}

FallbackSecureStore::~FallbackSecureStore() = default;

QCoro::Task<std::optional<std::string>> FallbackSecureStore::read(std::string key) {
  return readFrom(state_, std::move(key));
}

QCoro::Task<void> FallbackSecureStore::write(std::string key, std::string value) {
  return writeTo(state_, std::move(key), std::move(value));
}

QCoro::Task<void> FallbackSecureStore::remove(std::string key) {
  return removeFrom(state_, std::move(key));
}

FallbackSecureStore::Where FallbackSecureStore::where() const { return state_->where; }

QCoro::Task<bool> FallbackSecureStore::withoutKeyring() { return decideOnce(state_); }

// rfind with position 0 tests the prefix only: "lock.pin" matches, "clock.pin" does not.
bool FallbackSecureStore::keptInFile(const std::string& key) {
  return key.rfind("lock.", 0) == 0 || key == DeviceIdentity::kInstallationIdKey;
}

// The file gets a subfolder of its own because saving narrows the permissions of the folder that
// holds it. For "/data/app" the result on Linux is "/data/app/private/secure-store.json".
std::string FallbackSecureStore::defaultPath(const std::string& applicationSupportFolder) {
  const QString folder =
      QDir(QString::fromStdString(applicationSupportFolder)).filePath(QStringLiteral("private"));
  return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("secure-store.json")))
      .toStdString();
}

}  // namespace quenvar
