// The database archive: a ZIP file holding a consistent copy of the program
// database and "informacje.txt" describing it. The SQLite copy is made with the
// online backup, so the program (and others) may go on writing meanwhile. Used by
// the database configuration dialog's "Archiwizuj".
#pragma once

#include "db/connection_info.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>

// Writes the archive: the source file as entry `entryName`, then the information
// text as "informacje.txt". The ZIP is built under a temporary name beside the
// target and renamed onto it only when complete, so a failure leaves neither a
// partial archive nor a changed old one.
// A full disk is told with the room to free (a disk out of inodes as one where no
// new file can be made), a read-only disk or a folder the user may not write with
// the folder named, any other failure with its cause.
bool WriteZipArchive(const wxString& sourceFile, const wxString& entryName, const wxString& archivePath,
                     const wxString& information, wxString* error);

// Makes the archive's file refuse, with ENOSPC, every byte past the first `bytes`, as
// a disk with only that room would; negative (as the program runs) lifts the limit.
// For tests, where no small file system may be mounted.
void LimitArchiveRoom(long long bytes);

// Archives a SQLite database file through a backup copy in a private temporary
// folder, which is removed whatever happens. A file another program holds in a
// write transaction is waited for as long as any other action on it waits (the
// row-lock bound of SQLData::ScreenWaits), whileWaiting being called between the
// tries, then told as in use; nothing is archived then. A temporary folder without
// room is told as a full disk, one where no folder can be made is named with the cause.
bool BackupSqliteToTemp(const wxString& sqliteFile, const wxString& archivePath, const wxString& information,
                        wxString* error, const std::function<void()>& whileWaiting = {});

// The archive's database entry for a SQLite file: its own file name, "baza.db" without one.
wxString SqliteArchiveEntryName(const wxString& sqliteFile);

// Trimmed, each of \ / : * ? " < > | replaced by "_", "baza" when nothing is left.
wxString SafeFileNamePart(const wxString& text);

// "<base>_<YYYY-MM-DD_HH-MM-SS>_<engine>.zip"; base is the SQLite file's name
// without folder and extension, or the server database's name.
wxString DefaultArchiveFileName(const DbConnectionInfo& info, const wxDateTime& now);

// The six lines of "informacje.txt".
wxString ArchiveInformationText(const DbConnectionInfo& info, const wxDateTime& now);

// The path the archive is written to: the chosen path with the extension "zip".
wxString ArchivePathWithZipExtension(const wxString& chosenPath);
