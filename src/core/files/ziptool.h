#pragma once

#include <QString>

namespace vx {

inline const QString kZipAdd = QStringLiteral("-add");
inline const QString kZipExtract = QStringLiteral("-extract");

// The zip runner. Mode kZipAdd (any case) puts the file target into zipFile
// under its bare file name (deflated at the fastest level), creating the zip
// when needed; mode kZipExtract extracts zipFile into the folder target,
// creating it when needed. overwrite
// allows replacing an entry of the same name or an existing file; without it
// such a clash fails the call and changes nothing. The input (target for
// kZipAdd, zipFile otherwise) is awaited with WaitForFile first.
//
// The work is done before the call returns, and true means it succeeded. An
// extraction checks every entry before it writes anything and refuses the
// whole zip when an entry is a link or would land outside the target folder
// (absolute path, drive letter, ".."). Every file is written whole or not at
// all: the zip through a temporary file renamed into place, each extracted
// file through SharedFileWriter; neither follows a link in the file's place. A zip that cannot be
// read (damaged, cut short, not a zip) or holds no file fails. On failure error, when given,
// receives the reason with the file concerned, fit to show the user.
bool RunZipTool(const QString& mode, bool overwrite, const QString& zipFile, const QString& target,
                QString* error = nullptr);

// Extracts the single entry entryName (a bare file name at the top of the
// zip) into folder under the name entryName, ignoring every other entry. The
// entry of exactly that name is taken; without one, the one entry whose name
// differs only in case. False when the zip cannot be read, the entry is
// missing, ambiguous (two candidates) or is a link, or the file exists and
// overwrite is false.
//
// Both extractions refuse, before writing, an entry larger than the limit
// (ZipEntryLimitBytes) or than the free space of the target's disk, and stop
// an entry whose data runs past its declared size; a full disk is reported as
// DiskFullText. Nothing half-written is left behind.
bool ExtractZipEntry(const QString& zipFile, const QString& entryName, const QString& folder,
                     bool overwrite = true, QString* error = nullptr);

// Both extractions refuse a zip that holds two entries of one name, naming
// it: which of the two is meant cannot be told. For a reader of its own: the
// text that says so for zipFile, or empty when no name is held twice.
QString RepeatedZipEntryText(const QString& zipFile);

// The largest entry an extraction writes: System.ini's [System] MaxZipEntryMB,
// in megabytes, when set; otherwise the default, several times the largest
// year file the program makes.
inline constexpr qint64 kDefaultZipEntryLimitMB = 2048;
qint64 ZipEntryLimitBytes(const QString& iniFile);

// "The disk is full" in the current language.
QString DiskFullText();

}  // namespace vx
