// Named file mappings backed by the paging file, and their views.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "objects_fixture.h"

using objects_test::Child;
using objects_test::kLongWait;
using objects_test::TempMachine;

namespace {

// Exercises shared memory that has no file behind it, which CreateFileMappingA makes when it is
// passed INVALID_HANDLE_VALUE. The usual path is to create a mapping, perhaps open it again by
// name, map views, then compare what one view writes with what another reads. Handles and views
// each keep a mapping and its name alive, so the order of closing and unmapping matters in several
// tests. Protection is checked against the kernel's own list of mapped ranges, and failures
// through the last error.
class Mapping : public ::testing::Test {
 protected:
  TempMachine machine_;
};

// The permissions /proc/self/maps shows for the page holding `p` ("rw-s", "r--s", ...).
std::string permissions_of(const void* p) {
  std::ifstream maps("/proc/self/maps");
  auto a = reinterpret_cast<uintptr_t>(p);
  for (std::string line; std::getline(maps, line);) {
    uintptr_t from = 0, to = 0;
    char perms[5] = {};
    // Each range includes its start but not its end. The four permission letters and the
    // terminator just fill perms. An address in no range, such as a null view, gives "", so a
    // failed mapping fails the comparison.
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 && a >= from && a < to) return perms;
  }
  return "";
}

TEST_F(Mapping, ViewsShareMemoryBelow4GiB) {
  // The size is split into a high and a low half: 0 and 196608 bytes, three grains of 64 KiB, so
  // that a view can begin at the second one.
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, "block");
  ASSERT_NE(m, nullptr);
  HANDLE again = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "block");
  ASSERT_NE(again, nullptr);
  // A length of 0 maps everything from the offset to the end.
  auto* whole = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  // Starts at 65536, so tail[0] and whole[65536] are the same byte seen at two addresses.
  auto* tail = static_cast<char*>(MapViewOfFile(again, FILE_MAP_ALL_ACCESS, 0, 65536, 100));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(tail, nullptr);
  // Checks the end of the view, not just its start, so every address in it fits a 32-bit pointer.
  EXPECT_LT(reinterpret_cast<uintptr_t>(whole) + 3 * 65536, uintptr_t{1} << 32);
  EXPECT_LT(reinterpret_cast<uintptr_t>(tail), uintptr_t{1} << 32);
  EXPECT_EQ(whole[0], 0) << "a new mapping is zeroed";
  std::strcpy(whole + 65536, "seen through the other view");
  EXPECT_STREQ(tail, "seen through the other view");
  tail[0] = 'S';
  EXPECT_EQ(whole[65536], 'S');
  EXPECT_TRUE(UnmapViewOfFile(tail));
  EXPECT_TRUE(UnmapViewOfFile(whole));
  CloseHandle(again);
  CloseHandle(m);
}

// Both views come from one read-write mapping, so the difference in protection comes from the
// access asked for in MapViewOfFile. The final "s" shows that they are shared, not private.
TEST_F(Mapping, ReadViewIsReadOnly) {
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  void* read = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
  void* write = MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0);
  EXPECT_EQ(permissions_of(read), "r--s");
  EXPECT_EQ(permissions_of(write), "rw-s");
  UnmapViewOfFile(read);
  UnmapViewOfFile(write);
  CloseHandle(m);
}

TEST_F(Mapping, ViewKeepsTheMappingAliveAfterTheLastHandle) {
  HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "kept");
  auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(view, "still here");
  // This was the only handle. From here until the name is opened again, the view alone keeps the
  // mapping.
  CloseHandle(m);
  HANDLE reopened = OpenFileMappingA(FILE_MAP_READ, FALSE, "kept");
  ASSERT_NE(reopened, nullptr) << "the view holds the mapping";
  auto* second = static_cast<char*>(MapViewOfFile(reopened, FILE_MAP_READ, 0, 0, 0));
  EXPECT_STREQ(second, "still here");
  // Now only the two views are left; once both are unmapped, the name must be gone.
  CloseHandle(reopened);
  UnmapViewOfFile(second);
  UnmapViewOfFile(view);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "kept"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Mapping, AnotherProcessWritesWhatThisOneReads) {
  // Both events exist before the child starts, so their names are there for it to open.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "go");
  Child child({"create-and-exit", "notes", "written by the child", "ready", "go"});
  ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
  HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, "notes.map");
  ASSERT_NE(m, nullptr);
  // Mapped before "go" is set: after that the child may exit, and this handle and view must be
  // what keeps the memory. The text is compared only after the exit.
  auto* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  SetEvent(go);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_STREQ(view, "written by the child");
  UnmapViewOfFile(view);
  CloseHandle(m);
  CloseHandle(go);
  CloseHandle(ready);
}

TEST_F(Mapping, BadArguments) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE read_only = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100000, nullptr);
  ASSERT_NE(read_only, nullptr);
  ASSERT_NE(small, nullptr);
  struct Create {
    const char* what;
    HANDLE file;
    DWORD protect, high, low;
    const char* name;
    DWORD error;
  } creates[] = {
      {"size 0 without a name", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"size 0 of a missing name", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 0, "missing", ERROR_INVALID_PARAMETER},
      {"no protection", INVALID_HANDLE_VALUE, 0, 0, 4096, nullptr, ERROR_INVALID_PARAMETER},
      {"unknown protection", INVALID_HANDLE_VALUE, 0x300, 0, 4096, nullptr, ERROR_INVALID_PARAMETER},
      {"a null file handle", nullptr, PAGE_READWRITE, 0, 4096, nullptr, ERROR_INVALID_HANDLE},
      {"a file that is not a handle", reinterpret_cast<HANDLE>(0x7777770), PAGE_READWRITE, 0, 4096, nullptr,
       ERROR_INVALID_HANDLE},
      {"a real file", event, PAGE_READWRITE, 0, 4096, nullptr, ERROR_NOT_SUPPORTED},
      {"larger than the address space allows", INVALID_HANDLE_VALUE, PAGE_READWRITE, 1, 0, nullptr,
       ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Create& c : creates) {
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(c.file, nullptr, c.protect, c.high, c.low, c.name), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  struct Map {
    const char* what;
    HANDLE mapping;
    DWORD access, offset;
    SIZE_T bytes;
    DWORD error;
  } maps[] = {
      {"a write view of a read-only mapping", read_only, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"no access", small, 0, 0, 0, ERROR_INVALID_PARAMETER},
      {"an offset off the 64 KiB grain", small, FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"an offset past the end", small, FILE_MAP_READ, 2 * 65536, 0, ERROR_ACCESS_DENIED},
      {"a length past the end", small, FILE_MAP_READ, 65536, 65536, ERROR_ACCESS_DENIED},
      {"not a mapping", event, FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const Map& c : maps) {
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  void* copy = MapViewOfFile(read_only, FILE_MAP_COPY, 0, 0, 0);
  EXPECT_NE(copy, nullptr) << "a private copy of a read-only mapping may be written";
  static_cast<char*>(copy)[0] = 1;
  UnmapViewOfFile(copy);
  int local = 0;
  for (const void* address : {static_cast<const void*>(nullptr), static_cast<const void*>(&local)}) {
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(address));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  }
  CloseHandle(small);
  CloseHandle(read_only);
  CloseHandle(event);
}

// "Local\twice" and "twice" name the same object. The second create may pass size 0 because the
// name exists already; BadArguments shows the same size refused for a missing name.
TEST_F(Mapping, CreateOfAnExistingNameOpensIt) {
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Local\\twice");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "twice");
  // The handle is valid either way, so only the last error tells opening from creating.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_NE(b, nullptr);
  auto* va = static_cast<int*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  auto* vb = static_cast<int*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 0));
  *va = 42;
  EXPECT_EQ(*vb, 42);
  UnmapViewOfFile(va);
  UnmapViewOfFile(vb);
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
