#pragma once

#include "core/files/sharedpath.h"

#include <QByteArray>
#include <QString>

namespace vx {

// Writes a whole file in a shared folder as QSaveFile does (aside, then one
// rename into place), but never through a link: the folder is reached as
// OpenSharedFolder reaches it, a link or special file in the file's place is
// refused, and the new file takes the mode and group of the regular file it
// replaces (ReplacementShare), or is shared as a new file of its folder.
class SharedFileWriter {
public:
    explicit SharedFileWriter(const QString& path);
    ~SharedFileWriter();
    SharedFileWriter(const SharedFileWriter&) = delete;
    SharedFileWriter& operator=(const SharedFileWriter&) = delete;

    // With make, missing folders are made as MakeSharedFolder makes them.
    bool open(bool make = false);
    bool isOpen() const { return fd_ >= 0; }
    qint64 write(const char* data, qint64 size);
    qint64 write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the file in place; false (the old file untouched) after any failed
    // write or cancelWriting.
    bool commit();
    void cancelWriting();

    QString fileName() const { return path_; }
    // Why open, write or commit failed, naming what is in the way.
    QString errorString() const { return error_; }
    // True when open was refused for a link or file in the way.
    bool refusedInTheWay() const { return inTheWay_; }

private:
    void discard();
    void failWith(const QString& action);

    QString path_;
    QString name_;
    QString temporary_;
    FolderHandle folder_;
    int fd_ = -1;
    bool failed_ = false;
    bool inTheWay_ = false;
    QString error_;
};

}  // namespace vx
