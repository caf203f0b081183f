// The default file layer of SQLite, with every write handed down in pieces its Unix layer takes
// whole (see sqlite_setup.h).
#include "platform/sqlite_setup.h"

#include <sqlite3.h>

#include <algorithm>

namespace quenvar {

namespace {

// SQLite's Unix layer writes at most 128 KiB at once: it cuts a longer write to the low 17 bits of
// its length and takes the short write for a full disk. A journal that outgrows its memory is
// written to its file a block at a time, as large as that memory.
constexpr int kLargestWrite = 64 * 1024;

sqlite3_vfs* below = nullptr;  // the layer this one hands everything to

// A file of this layer: the file of the layer below follows it in the same block.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

int closeFile(sqlite3_file* file) {
  sqlite3_file* r = real(file);
  return r->pMethods != nullptr ? r->pMethods->xClose(r) : SQLITE_OK;
}
int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* r = real(file);
  return r->pMethods->xRead(r, buffer, amount, offset);
}
int writeFile(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  sqlite3_file* r = real(file);
  const auto* bytes = static_cast<const char*>(buffer);
  do {
    const int piece = std::min(amount, kLargestWrite);
    if (const int rc = r->pMethods->xWrite(r, bytes, piece, offset); rc != SQLITE_OK) return rc;
    bytes += piece;
    offset += piece;
    amount -= piece;
  } while (amount > 0);
  return SQLITE_OK;
}
int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* r = real(file);
  return r->pMethods->xTruncate(r, size);
}
int syncFile(sqlite3_file* file, int flags) {
  sqlite3_file* r = real(file);
  return r->pMethods->xSync(r, flags);
}
int sizeOfFile(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* r = real(file);
  return r->pMethods->xFileSize(r, size);
}
int lockFile(sqlite3_file* file, int level) {
  sqlite3_file* r = real(file);
  return r->pMethods->xLock(r, level);
}
int unlockFile(sqlite3_file* file, int level) {
  sqlite3_file* r = real(file);
  return r->pMethods->xUnlock(r, level);
}
int checkReservedLock(sqlite3_file* file, int* out) {
  sqlite3_file* r = real(file);
  return r->pMethods->xCheckReservedLock(r, out);
}
int fileControl(sqlite3_file* file, int op, void* argument) {
  sqlite3_file* r = real(file);
  return r->pMethods->xFileControl(r, op, argument);
}
int sectorSize(sqlite3_file* file) {
  sqlite3_file* r = real(file);
  return r->pMethods->xSectorSize(r);
}
int deviceCharacteristics(sqlite3_file* file) {
  sqlite3_file* r = real(file);
  return r->pMethods->xDeviceCharacteristics(r);
}
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  sqlite3_file* r = real(file);
  return r->pMethods->xShmMap(r, region, size, extend, out);
}
int shmLock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* r = real(file);
  return r->pMethods->xShmLock(r, offset, count, flags);
}
void shmBarrier(sqlite3_file* file) {
  sqlite3_file* r = real(file);
  r->pMethods->xShmBarrier(r);
}
int shmUnmap(sqlite3_file* file, int deleteFlag) {
  sqlite3_file* r = real(file);
  return r->pMethods->xShmUnmap(r, deleteFlag);
}
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  sqlite3_file* r = real(file);
  return r->pMethods->xFetch(r, offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
  sqlite3_file* r = real(file);
  return r->pMethods->xUnfetch(r, offset, pointer);
}

// The methods of a file whose file below has methods of `version` (1 to 3): only those it has.
const sqlite3_io_methods* methodsOf(int version) {
  static const sqlite3_io_methods versions[] = {
      {1, closeFile, readFile, writeFile, truncateFile, syncFile, sizeOfFile, lockFile, unlockFile,
       checkReservedLock, fileControl, sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr,
       nullptr, nullptr, nullptr},
      {2, closeFile, readFile, writeFile, truncateFile, syncFile, sizeOfFile, lockFile, unlockFile,
       checkReservedLock, fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock,
       shmBarrier, shmUnmap, nullptr, nullptr},
      {3, closeFile, readFile, writeFile, truncateFile, syncFile, sizeOfFile, lockFile, unlockFile,
       checkReservedLock, fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock,
       shmBarrier, shmUnmap, fetch, unfetch},
  };
  return &versions[std::clamp(version, 1, 3) - 1];
}

int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* own = reinterpret_cast<File*>(file);
  own->real = reinterpret_cast<sqlite3_file*>(own + 1);
  own->real->pMethods = nullptr;
  const int rc = below->xOpen(below, name, own->real, flags, outFlags);
  // Without methods below (a failed open) the file has none either: SQLite then closes nothing.
  own->base.pMethods =
      own->real->pMethods != nullptr ? methodsOf(own->real->pMethods->iVersion) : nullptr;
  return rc;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDirectory) {
  return below->xDelete(below, name, syncDirectory);
}
int accessFile(sqlite3_vfs*, const char* name, int flags, int* out) {
  return below->xAccess(below, name, flags, out);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return below->xFullPathname(below, name, size, out);
}
void* dlOpen(sqlite3_vfs*, const char* name) { return below->xDlOpen(below, name); }
void dlError(sqlite3_vfs*, int size, char* out) { below->xDlError(below, size, out); }
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return below->xDlSym(below, handle, symbol);
}
void dlClose(sqlite3_vfs*, void* handle) { below->xDlClose(below, handle); }
int randomness(sqlite3_vfs*, int size, char* out) { return below->xRandomness(below, size, out); }
int sleepFor(sqlite3_vfs*, int microseconds) { return below->xSleep(below, microseconds); }
int currentTime(sqlite3_vfs*, double* out) { return below->xCurrentTime(below, out); }
int lastError(sqlite3_vfs*, int size, char* out) {
  return below->xGetLastError != nullptr ? below->xGetLastError(below, size, out) : 0;
}
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return below->xCurrentTimeInt64(below, out);
}

}  // namespace

void registerWholeWrites() {
  below = sqlite3_vfs_find(nullptr);
  if (below == nullptr) return;
  static sqlite3_vfs layer{};
  layer.iVersion = 2;
  layer.szOsFile = static_cast<int>(sizeof(File)) + below->szOsFile;
  layer.mxPathname = below->mxPathname;
  layer.zName = "quenvar-whole-writes";
  layer.xOpen = openFile;
  layer.xDelete = deleteFile;
  layer.xAccess = accessFile;
  layer.xFullPathname = fullPathname;
  layer.xDlOpen = dlOpen;
  layer.xDlError = dlError;
  layer.xDlSym = dlSym;
  layer.xDlClose = dlClose;
  layer.xRandomness = randomness;
  layer.xSleep = sleepFor;
  layer.xCurrentTime = currentTime;
  layer.xGetLastError = lastError;
  layer.xCurrentTimeInt64 = below->iVersion >= 2 ? currentTimeInt64 : nullptr;
  sqlite3_vfs_register(&layer, 1);
}

}  // namespace quenvar
