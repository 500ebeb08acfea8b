// Answers a test gives the boxes that would wait for a person on a headless
// machine: message boxes and the file dialogs. The answers are lines of the
// machine's file run/answers.txt, taken in order by the box of their kind
// (processes of the machine share the file; each answer is taken once):
//
//   messagebox IDYES          (a button by name or number; "wait" keeps the box up)
//   open C:\presets\a.prs     (the open dialog's file; "cancel" cancels it)
//   save C:\presets\b.prs     (the save dialog's file; "cancel" cancels it)
//
// Blank lines and lines starting with '#' are passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace user32 {

// The first answer of `kind` (the rest of its line, trimmed), removed from
// the file; nullopt when there is none.
std::optional<std::string> take_answer(std::string_view kind);

// Adds an answer at the end (for simpc and for tests).
bool add_answer(std::string_view kind, std::string_view answer);

}  // namespace user32
