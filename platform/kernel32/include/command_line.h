// Windows command lines: one string, split into arguments by the receiving
// program's own rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k32 {

// The arguments of a command line by the C runtime's rules: blanks and tabs
// separate; "..." groups; 2n backslashes before a quote give n and the quote
// toggles grouping, 2n+1 give n and a literal quote; "" inside a group is a
// literal quote. The program name (the first argument) ends at the first
// blank outside quotes and takes no backslash escapes.
std::vector<std::string> split_command_line(std::string_view line);

// One argument quoted so that split_command_line gives it back unchanged.
std::string quote_argument(std::string_view arg);
std::string join_command_line(const std::vector<std::string>& args);

// What a WinMain receives as lpCmdLine: the line after its first token (up
// to the first blank, or a quoted text up to its closing quote) and the
// blanks that follow it.
std::string_view command_line_arguments(std::string_view line);

}  // namespace k32
