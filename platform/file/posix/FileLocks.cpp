// platform/file/posix/FileLocks.cpp — the exclusive locks of the file service: the
// timed flock, the process's registry of the locks it holds, and the wait
// every writer of the INI engine and the container allows another holder.
//
// The registry knows each lock by the identity (device, inode) of the file
// or folder locked. A thread that already holds a folder's lock for one
// absent file uses the same lock for another absent file of that folder (a
// second flock on the folder would wait for itself forever); the lock is
// released when its last user ends. A thread asking again for the lock it
// holds on the very same file, or on the same absent file, gets
// ZO_FILE_BUSY at once instead of waiting for itself. Other threads and
// processes take the flock of their own and wait as before.
#include <errno.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "FileImpl.h"
#include "SeamState.h"
#include "SysPosix.h"

namespace {

// Takes an exclusive flock on fd, waiting until the deadline.
int sfnLock(int fd, const CLockDeadline& deadline) {
  if (deadline.m_bForever) return zoSysFlock(fd, LOCK_EX) == 0 ? ZO_FILE_OK : ZO_FILE_IO;
  for (;;) {
    if (zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0) return ZO_FILE_OK;
    if (errno != EWOULDBLOCK && errno != EAGAIN) return ZO_FILE_IO;
    std::chrono::steady_clock::time_point tNow = std::chrono::steady_clock::now();
    if (tNow >= deadline.m_tEnd) return ZO_FILE_BUSY;
    long nNs = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.m_tEnd - tNow).count());
    struct timespec ts = {0, nNs < 2000000L ? nNs : 2000000L};
    nanosleep(&ts, NULL);
  }
}

// The locks of this process, guarded by g_mutexLocks.
std::mutex g_mutexLocks;
CLockMap g_mapLocks;

bool sfnOwnedHere(const CHeldLock& held) {
  return held.m_nPid == getpid() && held.m_idOwner == std::this_thread::get_id();
}

}  // namespace

int zoTakeLock(int fd, bool bFolder, const std::string& strName, const CLockDeadline& deadline, CLockKey* pKey,
               int* pfdHeld) {
  struct stat st;
  if (zoSysFstat(fd, &st) != 0) return ZO_FILE_IO;
  *pKey = CLockKey(st.st_dev, st.st_ino);
  {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CLockMap::iterator it = g_mapLocks.find(*pKey);
    if (it != g_mapLocks.end() && sfnOwnedHere(it->second)) {
      CHeldLock& held = it->second;
      if (!bFolder || std::find(held.m_arrNames.begin(), held.m_arrNames.end(), strName) != held.m_arrNames.end()) {
        zoSysNoteFailure(ZO_SYS_LOCK, EDEADLK, NULL);  // it would wait for itself
        return ZO_FILE_BUSY;
      }
      held.m_arrNames.push_back(strName);
      held.m_nUsers++;
      *pfdHeld = held.m_fd;
      return ZO_FILE_OK;
    }
  }
  int nResult = sfnLock(fd, deadline);
  if (nResult != ZO_FILE_OK) return nResult;
  try {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CHeldLock& held = g_mapLocks[*pKey];
    held = CHeldLock{fd, getpid(), std::this_thread::get_id(), 1, {}};
    if (bFolder) held.m_arrNames.push_back(strName);
  } catch (std::bad_alloc&) {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CLockMap::iterator it = g_mapLocks.find(*pKey);
    if (it != g_mapLocks.end() && it->second.m_fd == fd) g_mapLocks.erase(it);
    throw;  // the caller closes fd, which drops the flock
  }
  *pfdHeld = fd;
  return ZO_FILE_OK;
}

void zoDropLock(const CLockKey& key, bool bFolder, const std::string& strName) {
  std::lock_guard<std::mutex> guard(g_mutexLocks);
  CLockMap::iterator it = g_mapLocks.find(key);
  if (it == g_mapLocks.end()) return;
  CHeldLock& held = it->second;
  if (bFolder) {
    std::vector<std::string>::iterator itName = std::find(held.m_arrNames.begin(), held.m_arrNames.end(), strName);
    if (itName != held.m_arrNames.end()) held.m_arrNames.erase(itName);
  }
  if (--held.m_nUsers > 0) return;
  zoSysClose(held.m_fd);
  g_mapLocks.erase(it);
}

void zoAdoptLock(CLockMap& mapSpare, int fd, const struct stat& st) {
  CLockMap::node_type node = mapSpare.extract(mapSpare.begin());
  node.key() = CLockKey(st.st_dev, st.st_ino);
  node.mapped().m_fd = fd;
  node.mapped().m_nPid = getpid();
  node.mapped().m_idOwner = std::this_thread::get_id();
  node.mapped().m_nUsers = 1;
  std::lock_guard<std::mutex> guard(g_mutexLocks);
  CLockMap::iterator it = g_mapLocks.find(node.key());
  if (it != g_mapLocks.end()) g_mapLocks.erase(it);  // a stale entry: the inode was new
  g_mapLocks.insert(std::move(node));
}
