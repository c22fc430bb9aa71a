// The copy's files as SQLite sees them, through a VFS of their own: the copy
// itself is the descriptor its name hands over; whatever else SQLite opens for
// it (its rollback journal) lives in memory, since a copy that fails midway is
// thrown away whole and never rolled back.

#include "qor/tessiv/engine/database/sqlite/PrivateCopy.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "qor/independent/WriteTarget.hpp"

namespace qor::tessiv::engine::database::sqlite {

namespace {

constexpr char kVfsName[] = "qor-descriptor";
constexpr char kNamePrefix[] = "descriptor-";

struct CopyFile {
  sqlite3_file base;  // first: SQLite hands out the address of this member
  int descriptor;     // a duplicate of the copy's descriptor; -1 in memory
  std::string* memory;
};

CopyFile& _file(sqlite3_file* file) { return *reinterpret_cast<CopyFile*>(file); }

sqlite3_vfs& _underlying(sqlite3_vfs* vfs) { return *static_cast<sqlite3_vfs*>(vfs->pAppData); }

// The descriptor that a name "descriptor-<number>" hands over, when it is a
// regular file of this user that nobody else may read (what PrivateCopy
// makes); -1 for any other name or file.
int _descriptorOf(char const* name) {
  constexpr std::size_t prefixLength = sizeof(kNamePrefix) - 1;
  if (name == nullptr || std::strncmp(name, kNamePrefix, prefixLength) != 0) return -1;
  char const* const digits = name + prefixLength;
  if (*digits < '0' || *digits > '9') return -1;
  char* end = nullptr;
  errno = 0;
  long const value = std::strtol(digits, &end, 10);
  if (*end != '\0' || errno != 0 || value > INT_MAX) return -1;
  struct stat found {};
  if (::fstat(static_cast<int>(value), &found) != 0) return -1;
  if (!S_ISREG(found.st_mode) || found.st_uid != ::geteuid() || (found.st_mode & 077) != 0) {
    return -1;
  }
  return static_cast<int>(value);
}

// ---- what both kinds of file share

int _close(sqlite3_file* file) {
  CopyFile& copy = _file(file);
  if (copy.descriptor >= 0) ::close(copy.descriptor);
  delete copy.memory;
  return SQLITE_OK;
}

// Nobody else opens the copy while it is written.
int _lock(sqlite3_file*, int) { return SQLITE_OK; }
int _checkReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;
  return SQLITE_OK;
}
int _fileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int _sectorSize(sqlite3_file*) { return 4096; }
int _deviceCharacteristics(sqlite3_file*) { return 0; }

// What a read past the end gives: the missing bytes as zeros.
int _shortRead(char* bytes, std::size_t done, std::size_t amount) {
  if (done == amount) return SQLITE_OK;
  std::memset(bytes + done, 0, amount - done);
  return SQLITE_IOERR_SHORT_READ;
}

// ---- the copy itself, through its descriptor

int _readDescriptor(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* const bytes = static_cast<char*>(buffer);
  std::size_t const wanted = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < wanted) {
    ssize_t const got = ::pread(_file(file).descriptor, bytes + done, wanted - done,
                                static_cast<off_t>(offset + static_cast<sqlite3_int64>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SQLITE_IOERR_READ;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return _shortRead(bytes, done, wanted);
}

int _writeDescriptor(sqlite3_file* file, void const* buffer, int amount, sqlite3_int64 offset) {
  auto const* const bytes = static_cast<char const*>(buffer);
  std::size_t const wanted = static_cast<std::size_t>(amount);
  std::size_t done = 0;
  while (done < wanted) {
    ssize_t const put = ::pwrite(_file(file).descriptor, bytes + done, wanted - done,
                                 static_cast<off_t>(offset + static_cast<sqlite3_int64>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == ENOSPC) return SQLITE_FULL;
    if (put <= 0) return SQLITE_IOERR_WRITE;
    done += static_cast<std::size_t>(put);
  }
  return SQLITE_OK;
}

int _truncateDescriptor(sqlite3_file* file, sqlite3_int64 size) {
  return ::ftruncate(_file(file).descriptor, static_cast<off_t>(size)) == 0 ? SQLITE_OK
                                                                            : SQLITE_IOERR_TRUNCATE;
}

int _syncDescriptor(sqlite3_file* file, int) {
  return ::fsync(_file(file).descriptor) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int _sizeDescriptor(sqlite3_file* file, sqlite3_int64* size) {
  struct stat found {};
  if (::fstat(_file(file).descriptor, &found) != 0) return SQLITE_IOERR_FSTAT;
  *size = static_cast<sqlite3_int64>(found.st_size);
  return SQLITE_OK;
}

// ---- the rest, in memory

int _readMemory(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  std::string const& data = *_file(file).memory;
  auto* const bytes = static_cast<char*>(buffer);
  std::size_t const wanted = static_cast<std::size_t>(amount);
  std::size_t const start = static_cast<std::size_t>(offset);
  std::size_t const done = start < data.size() ? std::min(wanted, data.size() - start) : 0;
  if (done > 0) std::memcpy(bytes, data.data() + start, done);
  return _shortRead(bytes, done, wanted);
}

int _writeMemory(sqlite3_file* file, void const* buffer, int amount, sqlite3_int64 offset) {
  std::string& data = *_file(file).memory;
  std::size_t const start = static_cast<std::size_t>(offset);
  std::size_t const length = static_cast<std::size_t>(amount);
  try {
    if (data.size() < start + length) data.resize(start + length);
  } catch (std::bad_alloc const&) {
    return SQLITE_IOERR_NOMEM;
  }
  std::memcpy(data.data() + start, buffer, length);
  return SQLITE_OK;
}

int _truncateMemory(sqlite3_file* file, sqlite3_int64 size) {
  std::string& data = *_file(file).memory;
  if (static_cast<std::size_t>(size) < data.size()) data.resize(static_cast<std::size_t>(size));
  return SQLITE_OK;
}

int _syncMemory(sqlite3_file*, int) { return SQLITE_OK; }

int _sizeMemory(sqlite3_file* file, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(_file(file).memory->size());
  return SQLITE_OK;
}

// The methods of a file kind: its own reads, writes and sizes, the rest
// shared. Version 1: no shared memory (so no WAL) and no memory mapping.
constexpr sqlite3_io_methods _methods(int (*read)(sqlite3_file*, void*, int, sqlite3_int64),
                                      int (*write)(sqlite3_file*, void const*, int, sqlite3_int64),
                                      int (*truncate)(sqlite3_file*, sqlite3_int64),
                                      int (*sync)(sqlite3_file*, int),
                                      int (*size)(sqlite3_file*, sqlite3_int64*)) {
  return {
      .iVersion = 1,
      .xClose = &_close,
      .xRead = read,
      .xWrite = write,
      .xTruncate = truncate,
      .xSync = sync,
      .xFileSize = size,
      .xLock = &_lock,
      .xUnlock = &_lock,
      .xCheckReservedLock = &_checkReservedLock,
      .xFileControl = &_fileControl,
      .xSectorSize = &_sectorSize,
      .xDeviceCharacteristics = &_deviceCharacteristics,
      .xShmMap = nullptr,
      .xShmLock = nullptr,
      .xShmBarrier = nullptr,
      .xShmUnmap = nullptr,
      .xFetch = nullptr,
      .xUnfetch = nullptr,
  };
}

constexpr sqlite3_io_methods kDescriptorMethods = _methods(
    &_readDescriptor, &_writeDescriptor, &_truncateDescriptor, &_syncDescriptor, &_sizeDescriptor);
constexpr sqlite3_io_methods kMemoryMethods =
    _methods(&_readMemory, &_writeMemory, &_truncateMemory, &_syncMemory, &_sizeMemory);

// ---- the VFS

int _open(sqlite3_vfs*, char const* name, sqlite3_file* file, int flags, int* openedFlags) {
  CopyFile& copy = _file(file);
  copy.base.pMethods = nullptr;
  copy.descriptor = -1;
  copy.memory = nullptr;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    int const given = _descriptorOf(name);
    if (given < 0) return SQLITE_CANTOPEN;
    copy.descriptor = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
    if (copy.descriptor < 0) return SQLITE_CANTOPEN;
    copy.base.pMethods = &kDescriptorMethods;
  } else {
    copy.memory = new (std::nothrow) std::string;
    if (copy.memory == nullptr) return SQLITE_NOMEM;
    copy.base.pMethods = &kMemoryMethods;
  }
  if (openedFlags != nullptr) *openedFlags = flags;
  return SQLITE_OK;
}

// No name of this VFS is ever a file on disk: nothing to delete, nothing
// left over from an earlier run (no hot journal).
int _delete(sqlite3_vfs*, char const*, int) { return SQLITE_OK; }
int _access(sqlite3_vfs*, char const*, int, int* result) {
  *result = 0;
  return SQLITE_OK;
}
int _fullPathname(sqlite3_vfs*, char const* name, int size, char* out) {
  sqlite3_snprintf(size, out, "%s", name);
  return SQLITE_OK;
}

void* _dlOpen(sqlite3_vfs* vfs, char const* name) {
  return _underlying(vfs).xDlOpen(&_underlying(vfs), name);
}
void _dlError(sqlite3_vfs* vfs, int size, char* out) {
  _underlying(vfs).xDlError(&_underlying(vfs), size, out);
}
void (*_dlSym(sqlite3_vfs* vfs, void* library, char const* symbol))() {
  return _underlying(vfs).xDlSym(&_underlying(vfs), library, symbol);
}
void _dlClose(sqlite3_vfs* vfs, void* library) {
  _underlying(vfs).xDlClose(&_underlying(vfs), library);
}
int _randomness(sqlite3_vfs* vfs, int size, char* out) {
  return _underlying(vfs).xRandomness(&_underlying(vfs), size, out);
}
int _sleep(sqlite3_vfs* vfs, int microseconds) {
  return _underlying(vfs).xSleep(&_underlying(vfs), microseconds);
}
int _currentTime(sqlite3_vfs* vfs, double* now) {
  return _underlying(vfs).xCurrentTime(&_underlying(vfs), now);
}
int _lastError(sqlite3_vfs* vfs, int size, char* out) {
  return _underlying(vfs).xGetLastError(&_underlying(vfs), size, out);
}
int _currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  return _underlying(vfs).xCurrentTimeInt64(&_underlying(vfs), now);
}

// Every library that carries this code (the engine's and the server's
// programs each link one) registers its own copy under the same name; they
// keep no state, so it does not matter which one SQLite finds.
void _registerVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* const underlying = sqlite3_vfs_find(nullptr);
    if (underlying == nullptr || underlying->iVersion < 2) return;
    static sqlite3_vfs vfs = {
        .iVersion = 2,
        .szOsFile = sizeof(CopyFile),
        .mxPathname = underlying->mxPathname,
        .pNext = nullptr,
        .zName = kVfsName,
        .pAppData = underlying,
        .xOpen = &_open,
        .xDelete = &_delete,
        .xAccess = &_access,
        .xFullPathname = &_fullPathname,
        .xDlOpen = &_dlOpen,
        .xDlError = &_dlError,
        .xDlSym = &_dlSym,
        .xDlClose = &_dlClose,
        .xRandomness = &_randomness,
        .xSleep = &_sleep,
        .xCurrentTime = &_currentTime,
        .xGetLastError = &_lastError,
        .xCurrentTimeInt64 = &_currentTimeInt64,
        .xSetSystemCall = nullptr,
        .xGetSystemCall = nullptr,
        .xNextSystemCall = nullptr,
    };
    sqlite3_vfs_register(&vfs, /*makeDflt=*/0);
  });
}

}  // namespace

PrivateCopy::PrivateCopy(std::string path)
    : path_(std::move(path)), descriptor_(independent::openPrivateFile(path_)) {}

PrivateCopy::~PrivateCopy() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string PrivateCopy::vacuumTarget() const {
  if (descriptor_ < 0) return {};
  _registerVfs();
  return std::string("file:") + kNamePrefix + std::to_string(descriptor_) + "?vfs=" + kVfsName;
}

}  // namespace qor::tessiv::engine::database::sqlite
