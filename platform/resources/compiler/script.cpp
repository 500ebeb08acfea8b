#include "script.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace rescomp {
namespace {

namespace fs = std::filesystem;

// The table is made on first use because registrars in other files may run during static
// initialization, in an order the language does not fix between files.
std::map<std::string, Statement>& statements() {
  static std::map<std::string, Statement> table;
  return table;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Lexer {
 public:
  Lexer(std::string text, const fs::path& file) : text_(std::move(text)), file_(file) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    while (i_ < text_.size()) {
      char c = text_[i_];
      if (c == '\n') {
        push(out, Token::kNewline, "\n");
        ++i_;
        ++line_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && peek(1) == '/') {
        while (i_ < text_.size() && text_[i_] != '\n') ++i_;
      } else if (c == '"') {
        out.push_back(quoted());
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        out.push_back(numeral());
      } else if (word_start(c)) {
        size_t start = i_;
        while (i_ < text_.size() && word_char(text_[i_])) ++i_;
        push(out, Token::kWord, text_.substr(start, i_ - start));
      } else if (std::string("{}(),|+-=").find(c) != std::string::npos) {
        push(out, Token::kPunct, std::string(1, c));
        ++i_;
      } else {
        fail("unexpected character '" + std::string(1, c) + "'");
      }
    }
    // The list ends with a newline and kEnd, so a last line without a line break still ends its
    // statement and next() has a place to stop.
    push(out, Token::kNewline, "\n");
    push(out, Token::kEnd, "");
    return out;
  }

 private:
  std::string text_;
  fs::path file_;
  size_t i_ = 0;
  int line_ = 1;

  char peek(size_t ahead) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : 0; }
  [[noreturn]] void fail(const std::string& what) const {
    throw Error(file_.string() + ":" + std::to_string(line_) + ": " + what);
  }
  void push(std::vector<Token>& out, Token::Kind kind, std::string text) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    t.line = line_;
    out.push_back(std::move(t));
  }

  // Decimal numbers gather hex digits too, so 12ab reaches stoll whole, which uses 2 of its 4
  // characters, and is refused. L and U suffixes are dropped, and 010 is ten, as base 8 is not
  // used.
  Token numeral() {
    size_t start = i_;
    int base = 10;
    if (text_[i_] == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      base = 16;
      i_ += 2;
    }
    while (i_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[i_]))) ++i_;
    std::string digits = text_.substr(start, i_ - start);
    while (i_ < text_.size() && (text_[i_] == 'L' || text_[i_] == 'l' || text_[i_] == 'U' || text_[i_] == 'u')) ++i_;
    if (i_ < text_.size() && word_char(text_[i_])) fail("bad number " + text_.substr(start, i_ - start + 1));
    Token t;
    t.kind = Token::kNumber;
    t.text = digits;
    t.line = line_;
    try {
      size_t used = 0;
      t.number = std::stoll(digits, &used, base);
      // A bare 0x has just 2 characters and is refused here. The Error thrown is a runtime_error,
      // so the catch below, which handles stoll's invalid_argument and out_of_range, lets it
      // through.
      if (used != digits.size() || (base == 16 && digits.size() <= 2)) fail("bad number " + digits);
    } catch (const std::logic_error&) {
      fail("bad number " + digits);
    }
    return t;
  }

  Token quoted() {
    Token t;
    t.kind = Token::kString;
    t.line = line_;
    ++i_;
    for (;;) {
      if (i_ >= text_.size() || text_[i_] == '\n') fail("a string runs to the end of its line");
      char c = text_[i_++];
      if (c == '"') break;
      if (c != '\\') {
        t.text.push_back(c);
        continue;
      }
      if (i_ >= text_.size()) fail("a string ends in a backslash");
      char e = text_[i_++];
      switch (e) {
        case 'n': t.text.push_back('\n'); break;
        case 't': t.text.push_back('\t'); break;
        case 'r': t.text.push_back('\r'); break;
        case '0': t.text.push_back('\0'); break;
        case '\\': t.text.push_back('\\'); break;
        case '"': t.text.push_back('"'); break;
        // At most two hex digits are taken, unlike in C: \x41B is the letter A followed by B.
        case 'x': {
          int v = 0, digits = 0;
          while (digits < 2 && i_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[i_]))) {
            v = v * 16 + std::stoi(std::string(1, text_[i_++]), nullptr, 16);
            ++digits;
          }
          if (digits == 0) fail("\\x needs hex digits");
          t.text.push_back(static_cast<char>(v));
          break;
        }
        default:
          fail(std::string("unknown escape \\") + e);
      }
    }
    return t;
  }
};

// The bytes of a file; nothing for one that cannot be read or is no plain
// file (a folder opens, but reading it throws).
std::optional<std::string> file_bytes(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string slurp(const fs::path& file) {
  auto bytes = file_bytes(file);
  if (!bytes) throw Error(file.string() + ": cannot be read");
  return std::move(*bytes);
}

}  // namespace

// The whole file is tokenized first, so a bad character on its last line stops the script before
// any statement runs.
Parser::Parser(const fs::path& file, Compilation& out) : file_(file), out_(out) {
  tokens_ = Lexer(slurp(file), file).run();
}

// kEnd is not stepped over, so pos_ stays a valid index however often this is called at the end.
Token Parser::next() {
  Token t = tokens_[pos_];
  if (t.kind != Token::kEnd) ++pos_;
  return t;
}

void Parser::expect_line_end() {
  if (!at_line_end()) error_at(peek(), "unexpected '" + peek().text + "' at the end of the statement");
  if (peek().kind == Token::kNewline) next();
}

void Parser::skip_newlines() {
  while (peek().kind == Token::kNewline) next();
}

bool Parser::accept(const std::string& text) {
  const Token& t = peek();
  if ((t.kind == Token::kPunct || t.kind == Token::kWord) && t.text == text) {
    next();
    return true;
  }
  return false;
}

void Parser::expect(const std::string& text) {
  if (!accept(text)) error_at(peek(), "expected '" + text + "'");
}

// Terms are joined left to right with | and + of equal rank, so 1 | 1 + 1 gives 2, where C gives
// 3. A minus belongs to one term and does not join two: 10 -3 yields 10 and leaves -3 for the next
// call. Parentheses recurse, so -(1 + 2) is -3.
long long Parser::number() {
  auto term = [&]() -> long long {
    bool negative = accept("-");
    Token t = next();
    long long v = 0;
    if (t.kind == Token::kNumber) {
      v = t.number;
    } else if (t.kind == Token::kWord) {
      auto it = out_.symbols.find(t.text);
      if (it == out_.symbols.end()) error_at(t, "'" + t.text + "' is not defined");
      v = it->second;
    } else if (t.kind == Token::kPunct && t.text == "(") {
      v = number();
      expect(")");
    } else {
      error_at(t, "expected a number");
    }
    return negative ? -v : v;
  };
  long long v = term();
  for (;;) {
    if (accept("|"))
      v |= term();
    else if (accept("+"))
      v += term();
    else
      return v;
  }
}

resources::Name Parser::name() {
  if (peek().kind == Token::kString) {
    Token t = next();
    if (t.text.empty() || t.text.size() > resources::kMaxNameLength || t.text.find('\0') != std::string::npos)
      error_at(t, "a resource name is 1 to 255 characters");
    return resources::Name::string(t.text);
  }
  Token at = peek();
  long long id = number();
  if (id < 1 || id > 65535) error_at(at, "a resource id is 1 to 65535, not " + std::to_string(id));
  return resources::Name::id(static_cast<uint16_t>(id));
}

std::string Parser::word() {
  Token t = next();
  if (t.kind != Token::kWord) error_at(t, "expected a name");
  return t.text;
}

std::string Parser::string() {
  Token t = next();
  if (t.kind != Token::kString) error_at(t, "expected a quoted string");
  return t.text;
}

fs::path Parser::input_file() {
  Token t = peek();
  std::string name = string();
  if (name.empty()) error_at(t, "an empty file name");
  // The base is the folder of the file this Parser reads, so a header with its own Parser resolves
  // names from the header's folder.
  fs::path p = fs::path(name).is_absolute() ? fs::path(name) : file_.parent_path() / name;
  out_.inputs.push_back(p);
  return p;
}

void Parser::add(uint16_t type, const resources::Name& name, std::vector<uint8_t> data) {
  std::string why;
  if (!out_.block.add(type, name, std::move(data), &why)) error(why);
}

// Points at the token last taken, not the next one, so a failure noticed after the arguments is
// still reported on their line.
void Parser::error(const std::string& what) const {
  const Token& t = tokens_[pos_ > 0 ? pos_ - 1 : 0];
  error_at(t, what);
}

void Parser::error_at(const Token& t, const std::string& what) const {
  throw Error(file_.string() + ":" + std::to_string(t.line) + ": " + what);
}

std::vector<uint8_t> read_file(const Parser& parser, const fs::path& file) {
  auto bytes = file_bytes(file);
  if (!bytes) parser.error("cannot read " + file.string());
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

// Keywords are stored and looked up in lower case, so BITMAP and bitmap are the same; registering
// a keyword again replaces its function.
void register_statement(const std::string& keyword, Statement statement) { statements()[lower(keyword)] = statement; }

void compile_script(const fs::path& file, Compilation& out) {
  out.inputs.push_back(file);
  Parser p(file, out);
  for (;;) {
    p.skip_newlines();
    if (p.at_end()) return;
    Token t = p.next();
    if (t.kind != Token::kWord) p.error_at(t, "a statement starts with a keyword");
    auto it = statements().find(lower(t.text));
    if (it == statements().end()) p.error_at(t, "unknown statement '" + t.text + "'");
    // The function starts just after the keyword and must leave the closing newline untaken;
    // expect_line_end consumes it and refuses leftovers such as an extra argument.
    it->second(p);
    p.expect_line_end();
  }
}

}  // namespace rescomp
