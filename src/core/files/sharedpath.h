#pragma once

#include <QString>

#include <sys/types.h>

namespace vx {

// What lies in the shared program folder is outside input: any clerk may have
// put a link, a FIFO or a plain file where the program keeps its own. Folders
// the program writes in are reached by descriptors, one name at a time, never
// through a link a clerk could have made.

// A folder held open by its descriptor.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(FolderHandle&& other) noexcept : fd_(other.release()) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    int fd() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// Opens folder to write in it. Each folder on the way from the program folder
// down must be a folder, or a link the installation made: one owned by root or
// by the program folder's owner. A folder elsewhere (one the user chose) is
// taken as it is found. With make, missing folders are made, each shared like
// the one holding it, and never through a link put in place of a new one.
// On failure, problem (when given) says why, and blocked whether a link or
// file is in the way.
FolderHandle OpenSharedFolder(const QString& folder, bool make, QString* problem = nullptr,
                              bool* blocked = nullptr);
// OpenSharedFolder for a program folder given, before the shared state is set.
FolderHandle OpenFolderOfProgram(const QString& programFolder, const QString& folder, bool make,
                                 QString* problem = nullptr, bool* blocked = nullptr);

// Why no file may be written in place of name in the opened folder (shown as
// path): a link, or anything but a regular file, is there. Empty when there is
// a regular file or nothing.
QString SharedFileProblem(int folderFd, const QString& name, const QString& path);
// The same for a path, with its folder opened as OpenSharedFolder does: a
// link or file in the folder's way is named too; a folder that is missing is
// no problem here.
QString SharedFileProblem(const QString& path);

// Makes path as a new empty file for an engine that writes by path (a copy by
// VACUUM INTO takes an empty file): refused, with problem set, when anything is
// there already, a link included, or its folder is not reached as
// OpenSharedFolder reaches it.
bool CreateNewSharedFile(const QString& path, QString* problem);

// Opens path to read it only when it is a regular file: a FIFO or a device in
// its place cannot hang or flood the reader. -1 with problem set otherwise.
int OpenRegularFileToRead(const QString& path, QString* problem);

// A path that reaches name in the opened folder through the descriptor, for
// libraries that take only paths: a link swapped in for a folder above cannot
// lead them elsewhere.
QString PathThroughFolder(int folderFd, const QString& name);

// text with every path through a held folder ("/proc/self/fd/N") told as
// shownFolder, the folder's name as the clerk knows it: never the way the
// program holds it.
QString ShownWithFolderName(QString text, const QString& shownFolder);

// A message of the program's: the Thai text first, the English after it.
QString ThaiThenEnglish(const QString& thai, const QString& english);
// path is a link to target, which the program does not write through.
QString LinkInTheWayText(const QString& path, const QString& target);
// path is something other than a regular file; kind (a stat mode) names what
// it is ("... is a FIFO") where known.
QString NotARegularFileText(const QString& path, mode_t kind = 0);
// path is a file where the program keeps a folder.
QString NotAFolderText(const QString& path);

}  // namespace vx
