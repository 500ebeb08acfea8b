// quenrunonce's two jobs: running the outside installer's uninstall program
// and waiting for it ("/f PROGRAM /l ARGUMENTS"), and, at the next logon,
// deleting the package's files from the system folder and its drivers
// folder, which cannot be deleted while the system runs them.
#pragma once

#include <vector>

#include "afx.h"

struct RunCommand {
  CString program;    // the program's path, trailing blanks taken off
  CString arguments;  // its whole command line
};

// Splits the argument text. A "/f" still in front (started from a command
// prompt) is dropped with the blank after it; the program is the text before
// the " /l" (a "/l" after a blank, or at the very start), the arguments the
// text after "/l" and one blank. False when there is no "/l" or no program:
// then nothing is run.
bool ParseRunCommand(const CString& text, RunCommand* out);

// Runs the program (as the application name: no search) with the argument
// text as its command line, in a new process group, and waits for its end.
// False when it cannot be started.
bool RunAndWait(const RunCommand& command);

// The package's files, in the order they are deleted: the system folder's,
// then those of its "drivers" folder (full paths).
std::vector<CString> PackageFiles(const CString& system_folder);

// Whether the package is still removed: its service key is gone or disabled
// ("Start" = 4). A package installed again since the uninstall keeps its files.
bool PackageStillRemoved();

// Deletes the files, read-only ones included; files that are not there are skipped.
void DeletePackageFiles(const CString& system_folder);
