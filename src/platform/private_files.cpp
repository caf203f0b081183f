/*
 * Creates files and folders for their owner alone and narrows the rights of existing ones. On
 * POSIX systems the creating call itself carries the mode, so a new file has no moment with wider
 * rights. Existing paths are examined with lstat, which sees a symbolic link itself rather than
 * its target. The creating functions throw or return false on failure, while keepPrivate only
 * logs.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenvar {

namespace {

[[noreturn]] void refuse(const QString& what, const QString& path, const std::string& why) {
  throw std::runtime_error((what + " " + QDir::toNativeSeparators(path)).toStdString() + ": " +
                           why);
}

#ifndef _WIN32
std::string lastError() { return std::strerror(errno); }
#endif

}  // namespace

void makePrivateFolder(const QString& folder) {
  const QString parent = QFileInfo(folder).absolutePath();
  if (!QDir().mkpath(parent)) refuse("Could not create", parent, "the folder");
#ifdef _WIN32
  if (!QDir().mkpath(folder)) refuse("Could not create", folder, "the folder");
#else
  const QByteArray path = QFile::encodeName(folder);
  // EEXIST is let through because the folder may be there from before; the checks below decide
  // whether it may be used.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    refuse("Could not create", folder, lastError());
  }
  struct stat status {};
  if (::lstat(path.constData(), &status) != 0) refuse("Could not read", folder, lastError());
  if (!S_ISDIR(status.st_mode)) refuse("Refused the folder", folder, "it is not a folder");
  if (status.st_uid != ::geteuid()) {
    refuse("Refused the folder", folder, "it belongs to another user");
  }
  // The mask includes the set-id and sticky bits, and a umask may have narrowed a new folder:
  // 02700 and 0500 both end as 0700.
  if ((status.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
    refuse("Could not protect", folder, lastError());
  }
#endif
}

bool createPrivateFile(const QString& path) {
#ifdef _WIN32
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
  if (QFile::exists(path)) return false;
  refuse("Could not create", path, file.errorString().toStdString());
#else
  // O_EXCL makes the check and the creation one step, so of two callers racing for a path only one
  // gets true.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  refuse("Could not create", path, lastError());
#endif
}

void keepPrivate(const QString& path) {
#ifndef _WIN32
  const QByteArray name = QFile::encodeName(path);
  struct stat status {};
  if (::lstat(name.constData(), &status) != 0) return;  // not there: nothing to keep
  const QString shown = QDir::toNativeSeparators(path);
  if (S_ISLNK(status.st_mode)) {
    qWarning("Left %s as it is: it is a symbolic link", qUtf8Printable(shown));
    return;
  }
  // Tested before the owner, so another user's path that is already closed to others gives no
  // warning.
  if ((status.st_mode & 077) == 0) return;
  if (status.st_uid != ::geteuid()) {
    qWarning("Left %s as it is: it belongs to another user, and others may read it",
             qUtf8Printable(shown));
    return;
  }
  // The mask only takes rights away: 0444 becomes 0400, not 0600.
  if (::chmod(name.constData(), status.st_mode & 0700) != 0) {
    qWarning("Could not make %s private: %s", qUtf8Printable(shown), lastError().c_str());
  }
#else
  (void)path;
#endif
}

bool openPrivateFile(QFile& file) {
  return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace quenvar
