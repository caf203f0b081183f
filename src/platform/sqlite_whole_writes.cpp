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

// A method of the file below, called with the arguments given to this layer's.
template <auto Method>
struct ToFile;
template <typename R, typename... Args, R (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
struct ToFile<Method> {
  static R call(sqlite3_file* file, Args... args) {
    sqlite3_file* r = real(file);
    return (r->pMethods->*Method)(r, args...);
  }
};

int closeFile(sqlite3_file* file) {
  sqlite3_file* r = real(file);
  return r->pMethods != nullptr ? r->pMethods->xClose(r) : SQLITE_OK;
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

// The methods of a file whose file below has methods of `version` (1 to 3): only those it has.
const sqlite3_io_methods* methodsOf(int version) {
  constexpr auto read = &ToFile<&sqlite3_io_methods::xRead>::call;
  constexpr auto truncate = &ToFile<&sqlite3_io_methods::xTruncate>::call;
  constexpr auto sync = &ToFile<&sqlite3_io_methods::xSync>::call;
  constexpr auto size = &ToFile<&sqlite3_io_methods::xFileSize>::call;
  constexpr auto lock = &ToFile<&sqlite3_io_methods::xLock>::call;
  constexpr auto unlock = &ToFile<&sqlite3_io_methods::xUnlock>::call;
  constexpr auto reserved = &ToFile<&sqlite3_io_methods::xCheckReservedLock>::call;
  constexpr auto control = &ToFile<&sqlite3_io_methods::xFileControl>::call;
  constexpr auto sector = &ToFile<&sqlite3_io_methods::xSectorSize>::call;
  constexpr auto device = &ToFile<&sqlite3_io_methods::xDeviceCharacteristics>::call;
  constexpr auto shmMap = &ToFile<&sqlite3_io_methods::xShmMap>::call;
  constexpr auto shmLock = &ToFile<&sqlite3_io_methods::xShmLock>::call;
  constexpr auto shmBarrier = &ToFile<&sqlite3_io_methods::xShmBarrier>::call;
  constexpr auto shmUnmap = &ToFile<&sqlite3_io_methods::xShmUnmap>::call;
  constexpr auto fetch = &ToFile<&sqlite3_io_methods::xFetch>::call;
  constexpr auto unfetch = &ToFile<&sqlite3_io_methods::xUnfetch>::call;
  static const sqlite3_io_methods versions[] = {
      {1, closeFile, read, writeFile, truncate, sync, size, lock, unlock, reserved, control, sector,
       device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {2, closeFile, read, writeFile, truncate, sync, size, lock, unlock, reserved, control, sector,
       device, shmMap, shmLock, shmBarrier, shmUnmap, nullptr, nullptr},
      {3, closeFile, read, writeFile, truncate, sync, size, lock, unlock, reserved, control, sector,
       device, shmMap, shmLock, shmBarrier, shmUnmap, fetch, unfetch},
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

// A method of the layer below, called with the arguments given to this layer's.
template <auto Method>
struct ToLayer;
template <typename R, typename... Args, R (*sqlite3_vfs::*Method)(sqlite3_vfs*, Args...)>
struct ToLayer<Method> {
  static R call(sqlite3_vfs*, Args... args) { return (below->*Method)(below, args...); }
};

int lastError(sqlite3_vfs*, int size, char* out) {
  return below->xGetLastError != nullptr ? below->xGetLastError(below, size, out) : 0;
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
  layer.xDelete = &ToLayer<&sqlite3_vfs::xDelete>::call;
  layer.xAccess = &ToLayer<&sqlite3_vfs::xAccess>::call;
  layer.xFullPathname = &ToLayer<&sqlite3_vfs::xFullPathname>::call;
  layer.xDlOpen = &ToLayer<&sqlite3_vfs::xDlOpen>::call;
  layer.xDlError = &ToLayer<&sqlite3_vfs::xDlError>::call;
  layer.xDlSym = &ToLayer<&sqlite3_vfs::xDlSym>::call;
  layer.xDlClose = &ToLayer<&sqlite3_vfs::xDlClose>::call;
  layer.xRandomness = &ToLayer<&sqlite3_vfs::xRandomness>::call;
  layer.xSleep = &ToLayer<&sqlite3_vfs::xSleep>::call;
  layer.xCurrentTime = &ToLayer<&sqlite3_vfs::xCurrentTime>::call;
  layer.xGetLastError = lastError;
  layer.xCurrentTimeInt64 =
      below->iVersion >= 2 ? &ToLayer<&sqlite3_vfs::xCurrentTimeInt64>::call : nullptr;
  sqlite3_vfs_register(&layer, 1);
}

}  // namespace quenvar
