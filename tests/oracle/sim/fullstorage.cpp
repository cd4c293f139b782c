/*
 * Wraps SQLite's default file layer so a test can make the disk look full. The constructor copies
 * the default VFS, swaps in its own open and registers the copy as the new default. Each file
 * opened through it keeps the real file right behind a small header, and every I/O call is passed
 * down to that real file. While the shared flag set by fill is on, writes return SQLITE_FULL
 * instead. Memory-mapped access is refused so all reads and writes pass through these calls, and
 * the destructor clears the flag and puts the real layer back as default.
 */
#include "fullstorage.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace simtest {

namespace {

// Read on every write and set by fill and the destructor; atomic so that setting it on one thread
// and reading it on another stays well defined.
std::atomic<bool> full{false};
sqlite3_vfs* real = nullptr;
// A copy of the real VFS with only the name, the per-file size and xOpen changed, so every other
// VFS call goes straight to the real implementation.
sqlite3_vfs layer;

// A file of the layer: the real file follows it in the same allocation.
struct File {
    sqlite3_file base;
    // this + 1 is the first byte after the header, which is only valid because szOsFile reserves
    // room for the real file there.
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }

int xClose(sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return inner(f)->pMethods->xRead(inner(f), b, n, at); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 at)
{
    // The flag is checked on each call, so fill(true) also hits files that are already open, while
    // reads, syncs and truncates still reach the real file.
    return full ? SQLITE_FULL : inner(f)->pMethods->xWrite(inner(f), b, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); }
int xSync(sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int xLock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int xUnlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
{
    return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int xShmUnmap(sqlite3_file* f, int remove) { return inner(f)->pMethods->xShmUnmap(inner(f), remove); }

// Memory-mapped reads stay off: the layer sees every access.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** p)
{
    *p = nullptr;
    // A null page with SQLITE_OK makes SQLite fall back to xRead for that range.
    return SQLITE_OK;
}
// xFetch never maps anything, so there is nothing to release.
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// Version 3 tells SQLite that the table also holds the shared-memory and fetch entries, which it
// reads only from versions 2 and 3 on.
const sqlite3_io_methods methods = {3,         xClose,     xRead,      xWrite,      xTruncate,    xSync,
                                    xFileSize, xLock,      xUnlock,    xCheckReservedLock, xFileControl,
                                    xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
                                    xShmUnmap, xFetch,     xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    // Left null until the real open has set its methods: SQLite calls xClose only on a file whose
    // pMethods is set, so a real file that never opened is never closed through this layer.
    file->base.pMethods = nullptr;
    const int rc = real->xOpen(real, name, file->inner(), flags, outFlags);
    // Gated on the real file's methods rather than on rc, so a real file that set its methods and
    // still failed is closed through the layer too.
    if (file->inner()->pMethods)
        file->base.pMethods = &methods;
    return rc;
}

}  // namespace

FullStorage::FullStorage()
{
    real = sqlite3_vfs_find(nullptr);
    layer = *real;
    layer.zName = "plsqled-full";
    // Each open file gets the header followed by the real file, e.g. a real size of 120 bytes with
    // an 8-byte sqlite3_file gives 128, with the real file starting at offset 8.
    layer.szOsFile = int(sizeof(File)) + real->szOsFile;
    layer.xOpen = xOpen;
    // The 1 makes this the default VFS, so databases opened afterwards without naming a VFS go
    // through the layer.
    sqlite3_vfs_register(&layer, 1);
}

FullStorage::~FullStorage()
{
    full = false;
    // The real layer becomes the default again before the copy is unregistered, so later opens use
    // it directly.
    sqlite3_vfs_register(real, 1);
    sqlite3_vfs_unregister(&layer);
}

void FullStorage::fill(bool on) { full = on; }

}  // namespace simtest
