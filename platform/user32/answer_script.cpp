/*
 * Keeps scripted answers in a text file that several processes share. Each call opens the file,
 * waits for an exclusive lock, reads the whole text and writes the whole text back if it changes;
 * the lock is held throughout, so two processes cannot take the same line. With no machine root or
 * no file to open, taking gives nullopt and adding gives false.
 */
#include "answer_script.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "machine.h"

namespace user32 {
namespace {

constexpr size_t kMaxFile = 1u << 20;

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// The answers file, opened and locked for the life of the object.
class LockedFile {
 public:
  explicit LockedFile(bool create) {
    std::filesystem::path root = machine::root();
    if (root.empty()) return;
    // Only adding creates the file; looking for an answer leaves nothing behind on a machine that
    // has none.
    if (create) {
      std::error_code ec;
      std::filesystem::create_directories(machine::run_dir(), ec);
    }
    std::string path = (machine::run_dir() / "answers.txt").string();
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      // Makes ok() false and keeps the destructor from closing the descriptor a second time.
      fd_ = -1;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::string read_all() {
    std::string text;
    char buffer[4096];
    ::lseek(fd_, 0, SEEK_SET);
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0 || text.size() > kMaxFile) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  bool write_all(const std::string& text) {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
    size_t done = 0;
    while (done < text.size()) {
      // One write may take only part of the text, so the loop goes on from where it stopped.
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::optional<std::string> take_answer(std::string_view kind) {
  LockedFile file(false);
  if (!file.ok()) return std::nullopt;
  std::string text = file.read_all();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    std::string word = line.substr(0, space);
    if (!machine::iequals(word, kind)) continue;
    // "open C:\a b.prs" gives the answer "C:\a b.prs", inner space kept. A kind alone on its line
    // gives an empty answer, which is not the same as nullopt.
    std::string answer = space == std::string::npos ? std::string() : trim(line.substr(space));
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(i));
    std::string rest;
    for (const std::string& l : lines) rest += l + "\n";
    file.write_all(rest);
    return answer;
  }
  return std::nullopt;
}

bool add_answer(std::string_view kind, std::string_view answer) {
  // A blank in the kind would be read back as the start of the answer, and a line break would make
  // two entries.
  if (kind.find_first_of(" \t\r\n") != std::string_view::npos || answer.find_first_of("\r\n") != std::string_view::npos)
    return false;
  LockedFile file(true);
  if (!file.ok()) return false;
  std::string text = file.read_all();
  // Without this, a last line lacking its newline would run together with the new one.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += std::string(kind) + " " + std::string(answer) + "\n";
  return file.write_all(text);
}

}  // namespace user32
