// The resource compiler's script language and the hooks its statements use.
//
// A script is a list of statements, one per line (a statement may run over
// several lines inside { }); "//" starts a comment. Each statement begins
// with a keyword; the statements of this folder are
//
//   bitmap NAME "file.bmp"
//   icon NAME "file.ico"          (or a .bmp: an icon with no transparent pixels)
//   cursor NAME "file.cur"        (or: cursor NAME "file.bmp" HOTX HOTY)
//   string ID "text"              (one string of the string table)
//   data NAME "file"              (the file's bytes, as RT_RCDATA)
//   include "resource.h"          (the #define NAME NUMBER lines of a header)
//   define NAME VALUE
//
// NAME is an id (a number or a defined name, 1..65535) or a quoted string;
// file names are relative to the script's folder. Strings take the escapes
// \n \t \r \\ \" \0 and \xHH. Numbers are decimal or 0x hex and combine
// with | and + (styles: WS_CHILD | WS_VISIBLE).
//
// More statements (dialog templates, menus, accelerators) register
// themselves from their own files with a StatementRegistrar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "resource_format.h"

namespace rescomp {

struct Token {
  enum Kind { kWord, kNumber, kString, kPunct, kNewline, kEnd } kind = kEnd;
  std::string text;       // words, punctuation, and the decoded text of strings
  long long number = 0;   // numbers
  int line = 0;
};

// A script error: "file:line: what".
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a run of the compiler builds: the block, the names defined so far and
// every file read (for the build's dependency file).
struct Compilation {
  resources::Writer block;
  std::map<std::string, long long> symbols;
  std::vector<std::filesystem::path> inputs;
};

// Reads one script (or included header) token by token.
class Parser {
 public:
  Parser(const std::filesystem::path& file, Compilation& out);

  Compilation& out() { return out_; }
  const std::filesystem::path& file() const { return file_; }

  const Token& peek() const { return tokens_[pos_]; }
  Token next();
  bool at_end() const { return peek().kind == Token::kEnd; }
  bool at_line_end() const { return peek().kind == Token::kNewline || peek().kind == Token::kEnd; }
  void expect_line_end();
  void skip_newlines();
  bool accept(const std::string& punct_or_word);  // takes the token when it is this one
  void expect(const std::string& punct_or_word);

  // A number expression: terms (numbers or defined names) joined by | or +.
  long long number();
  // An id or a quoted string name.
  resources::Name name();
  std::string word();
  std::string string();
  // A quoted file name, resolved against the script's folder, recorded as an input.
  std::filesystem::path input_file();

  // Adds a resource; a second one of the same type and name is an error.
  void add(uint16_t type, const resources::Name& name, std::vector<uint8_t> data);

  [[noreturn]] void error(const std::string& what) const;
  [[noreturn]] void error_at(const Token& t, const std::string& what) const;

 private:
  std::filesystem::path file_;
  Compilation& out_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// Runs the statements of a script into `out`.
void compile_script(const std::filesystem::path& file, Compilation& out);

using Statement = void (*)(Parser& parser);
void register_statement(const std::string& keyword, Statement statement);

struct StatementRegistrar {
  StatementRegistrar(const char* keyword, Statement statement) { register_statement(keyword, statement); }
};

// The whole file's bytes; an error names the file.
std::vector<uint8_t> read_file(const Parser& parser, const std::filesystem::path& file);

}  // namespace rescomp
