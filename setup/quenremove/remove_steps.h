// The steps of QuenRemove, each usable on its own: where the package was
// installed, the INF files its device installation left, the multimedia
// driver's registrations, the service and kernel-driver keys, and the hand
// over of the package's files to the run-once file remover.
#pragma once

#include "afx.h"

struct Installation {
  CString system_folder;       // GetSystemDirectoryA
  CString helper_folder;       // where the run-once remover is copied to
  CString installation_folder; // from the uninstall entry, else <drive>\Program Files\Quenalto
  CString uninstall_command;   // "<folder>\UNWISE.EXE ", empty without a usable entry
  CString log_path;            // "<folder>\Install.log", empty without a usable entry
};

// Derives the installation from an "UninstallString" (nullptr: no entry).
// The folder is the upper-cased string up to the backslash before
// "QUENREMOVE", else "UNWISE", else "QUENRE~1"; a leading quote is dropped.
// No marker, or one at the very start, gives no uninstall command.
void DeriveInstallation(const char* uninstall_string, Installation* out);
// The same from the machine: its uninstall entry and folders.
Installation LocateInstallation();

// True when a line of the text file (read 500 bytes a line at most) holds `text`.
bool FileContainsText(const CString& path, const CString& text);
// Deletes every "<folder>\<pattern>.inf" holding `text`, with its .pnf.
void DeleteMatchingInfFiles(const CString& folder, const CString& pattern, const CString& text);
// Removes the registrations of "quenlink.dll"; the error of a key that
// cannot be opened, which ends the walk.
LONG RemoveMmeDriverEntries();
// Deletes the service and kernel-driver keys, or disables what is left.
// False when they could neither be deleted nor disabled.
bool RemoveServiceKeys();
// Writes the run-once value: the helper's path, quoted.
bool SetRunOnceEntry(const CString& path);
// Starts the helper with "/f <command> /l <log>", not waiting for it.
bool StartRunOnceHelper(const CString& helper, const Installation& where);
// Copies quenrunonce.exe from the uninstaller's own folder into the helper
// folder; the copy's path, or empty when it could not be made.
CString CopyRunOnceHelper(const Installation& where);
