// rescomp: compiles a resource script into a resource block and the C++
// source that builds the block into a program or library.
//
//   rescomp SCRIPT --block OUT.res --source OUT.cpp --name NAME [--depfile OUT.d]
//
// NAME (letters, digits and '_') keeps the block's symbols apart from those
// of other blocks linked into the same program.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script.h"

namespace {

namespace fs = std::filesystem;

// An empty field means the argument was not given; parse lets only depfile stay empty.
struct Options {
  fs::path script, block, source, depfile;
  std::string name;
};

void usage() {
  std::fprintf(stderr, "usage: rescomp SCRIPT --block OUT.res --source OUT.cpp --name NAME [--depfile OUT.d]\n");
}

// Options and the script may come in any order, and a repeated option keeps its last value. A
// false result can leave o partly filled.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](fs::path& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--block") {
      if (!value(o.block)) return false;
    } else if (a == "--source") {
      if (!value(o.source)) return false;
    } else if (a == "--depfile") {
      if (!value(o.depfile)) return false;
    } else if (a == "--name") {
      if (i + 1 >= argc) return false;
      o.name = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      return false;
    }
  }
  if (o.script.empty() || o.block.empty() || o.source.empty() || o.name.empty()) return false;
  // NAME goes into assembler symbols and C++ identifiers in source_text, where other characters
  // would break the generated code. It may begin with a digit because "rescomp_" stands before it.
  for (char c : o.name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Written beside the target, then moved over it, so a failed run leaves no half file.
void write_file(const fs::path& file, const std::string& bytes) {
  fs::path temporary = file;
  // This extends the file name itself, so out.res is written as out.res.tmp in the same folder and
  // the rename stays within one directory.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw rescomp::Error(file.string() + ": cannot be written");
  }
  fs::rename(temporary, file);
}

std::string assembler_string(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The generated source places the block's bytes between two hidden symbols, takes their distance
// as the size, and registers them from a static object's constructor, so during static
// initialization.
std::string source_text(const Options& o) {
  std::string start = "rescomp_" + o.name + "_start", end = "rescomp_" + o.name + "_end";
  // The path is escaped here for the assembler's string and again below for the C++ literal around
  // it: a quote becomes \" and then \\\". It is absolute so that .incbin does not depend on the
  // assembler's working directory.
  std::string block = assembler_string(fs::absolute(o.block).string());
  return "// Written by rescomp from " + o.script.filename().string() + ": the resources of " + o.name + ".\n" +
         "#include <cstddef>\n\n"
         "extern \"C\" void resources_register_block(const void* block, std::size_t size);\n\n"
         "__asm__(\".pushsection .rodata\\n\"\n"
         "        \".balign 16\\n\"\n"
         "        \".globl " + start + "\\n\"\n"
         "        \".hidden " + start + "\\n\"\n"
         "        \".globl " + end + "\\n\"\n"
         "        \".hidden " + end + "\\n\"\n"
         "        \"" + start + ":\\n\"\n"
         "        \".incbin \\\"" + assembler_string(block) + "\\\"\\n\"\n"
         "        \"" + end + ":\\n\"\n"
         "        \".popsection\\n\");\n\n"
         "extern \"C\" const unsigned char " + start + "[], " + end + "[];\n\n"
         "namespace {\n"
         "struct RegisterBlock {\n"
         "  RegisterBlock() { resources_register_block(" + start + ", static_cast<std::size_t>(" + end + " - " + start + ")); }\n"
         "} const register_block;\n"
         "}  // namespace\n";
}

std::string make_escaped(const fs::path& p) {
  std::string out;
  for (char c : p.string()) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    usage();
    return 2;
  }
  try {
    rescomp::Compilation c;
    rescomp::compile_script(o.script, c);
    // Nothing is written until the whole script has compiled, so a script error leaves earlier
    // outputs as they were.
    std::vector<uint8_t> block = c.block.finish();
    write_file(o.block, std::string(block.begin(), block.end()));
    write_file(o.source, source_text(o));
    if (!o.depfile.empty()) {
      // The rule's target is the block's path as given on the command line, while the inputs are
      // made absolute; the script is the first of them.
      std::string deps = make_escaped(o.block) + ":";
      for (const fs::path& in : c.inputs) deps += " \\\n  " + make_escaped(fs::absolute(in));
      write_file(o.depfile, deps + "\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rescomp: %s\n", e.what());
    return 1;
  }
  return 0;
}
