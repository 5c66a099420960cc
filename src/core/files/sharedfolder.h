#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace vx {

// A hospital's clerks each log in as a user of their own, of one group, and
// share the program folder. What the program makes or replaces there is read
// and written by everyone who may write the folder where it lies, whatever the
// umask of the clerk who made it (the engine's own new files are 0644 under
// any umask).

// Gives a folder this user made the group, the setgid bit and the permission
// bits of the folder that holds it; its owner keeps full access.
bool ShareFolderLikeParent(const QString& folder);
// Makes folder and every missing folder above it, each new one shared like
// its parent. True when folder is a folder afterwards, reached as
// OpenSharedFolder reaches it; otherwise problem names what is in the way.
bool MakeSharedFolder(const QString& folder, QString* problem = nullptr);
// ShareFolderLikeParent and ShareNewFile for opened folders and files.
bool ShareOpenedFolder(int parentFd, int folderFd);
bool ShareOpenedFile(int folderFd, int fileFd);
// Gives a file this user made the group of its folder, and read and write for
// every class of user that may write the folder (never execute).
bool ShareNewFile(const QString& file);

// What a file taking target's place must have: the mode and group (and, for
// root, the owner) of the file there, or where there is none, what
// ShareNewFile gives a new file of target's folder. Read before the
// replacement is written, given to it before or after it takes the name. A
// link in target's place is not followed: it is no file to replace.
class ReplacementShare {
public:
    explicit ReplacementShare(const QString& target);
    // target as name in an opened folder, which must stay open while used.
    ReplacementShare(int folderFd, const QString& name);
    bool applyTo(const QString& file) const;
    bool applyTo(int fileFd) const;

private:
    void take(const struct stat& replaced);

    int folderFd_ = -1;
    bool replaces_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    QString folder_;
};

// ReplacementShare(target).applyTo(replacement).
bool ShareAsReplacement(const QString& replacement, const QString& target);

}  // namespace vx
