// Private files: the book and every copy of it (snapshots, inspections, imports, safety and daily
// copies) belong to the user alone.
//
//   makePrivateFolder(folder)   makes the folder (and its parents) when missing and gives it mode
//                               0700. A path that is a symbolic link, not a folder, or a folder of
//                               another user is refused: nothing is written into it.
//   createPrivateFile(path)     creates an empty file with mode 0600; false when a file is there
//                               already (it is left as it is). SQLite fills an empty file as a new
//                               database and gives its journal and log the file's mode.
//   openPrivateFile(file)       opens a new file for writing with mode 0600; an existing file is
//                               refused (false, like QFile::open).
//   keepPrivate(path)           for a file or folder that exists already (made by an earlier build
//                               or under another umask): takes the group's and the others' rights
//                               away (a book of 0644 becomes 0600, its folder of 0755 0700). A
//                               path of another user, or a symbolic link, is left as it is and
//                               said in the log; a missing path is nothing to do. Never throws.
//
// Failures throw std::runtime_error naming the path. On Windows the files live in the user's own
// profile, whose access list is already private: the modes are not applied there.
#pragma once

#include <QFile>
#include <QString>

namespace quenvar {

void makePrivateFolder(const QString& folder);
bool createPrivateFile(const QString& path);
bool openPrivateFile(QFile& file);
void keepPrivate(const QString& path);

}  // namespace quenvar
