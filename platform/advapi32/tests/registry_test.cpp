// What the registry calls do, call by call, as Windows does it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>
#include <ktmw32.h>

#include <climits>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"
#include "registry_store.h"

// Passed to posix_spawn so that the helper process gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// What one query gave. After an error in the size query, data is empty.
struct Read {
  LONG error;
  DWORD type;
  std::string data;
};

// Stores exactly the bytes of the string and adds no NUL; a test that wants one stored writes it,
// as in "hello\0"s.
LONG put(HKEY key, const char* name, DWORD type, const std::string& data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

LONG put_dword(HKEY key, const char* name, DWORD v) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// Asks for the size first, then for the data. An error in the first call is returned at once, so
// tests can use this for expected failures too.
Read get(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  LONG e = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (e) return {e, type, {}};
  std::string data(size, '\0');
  e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  // Cut to the size the second call reported, so a comparison sees the bytes delivered and no
  // padding.
  data.resize(size);
  return {e, type, data};
}

std::vector<std::string> value_names(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // Room on the way in, length of the name on the way out, so it is set again for each value.
    DWORD count = sizeof name;
    LONG e = RegEnumValueA(key, i, name, &count, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(e, ERROR_SUCCESS);
    // EXPECT_EQ notes the failure but carries on; without this break an error that persists would
    // loop for ever.
    if (e) break;
    names.emplace_back(name, count);
  }
  return names;
}

std::vector<std::string> subkey_names(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // RegEnumKeyA takes the room by value and reports no length, so the name is read up to its
    // NUL.
    LONG e = RegEnumKeyA(key, i, name, sizeof name);
    if (e == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(e, ERROR_SUCCESS);
    if (e) break;
    names.emplace_back(name);
  }
  return names;
}

// Looks beside the test program itself, so the helper is found from whatever directory the tests
// are run.
fs::path helper(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path() / name; }

// Each test gets a machine of its own, with a fresh registry.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a literal pointer, because mkdtemp writes the real name over the X's.
    char dir[] = "/tmp/registry-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    root_ = dir;
    std::ofstream(root_ / "machine.ini") << "[machine]\n";
    // Comes last, when the directory and its machine.ini exist. From here on the registry calls
    // work on this machine.
    machine::set_root(root_);
  }
  void TearDown() override {
    // The keys are closed before their machine's directory goes.
    for (HKEY k : opened_) RegCloseKey(k);
    fs::remove_all(root_);
  }

  // The key is closed by TearDown, so a test need not do it. On failure the test goes on with the
  // null handle.
  HKEY create(const char* path, HKEY from = HKEY_LOCAL_MACHINE) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(from, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS)
        << path;
    opened_.push_back(key);
    return key;
  }
  // What RegCreateKeyExA says it did to `path`: REG_CREATED_NEW_KEY or
  // REG_OPENED_EXISTING_KEY (0 when it failed). The key is closed again.
  DWORD create_disposition(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key, &disposition),
              ERROR_SUCCESS)
        << path;
    if (key) RegCloseKey(key);
    return disposition;
  }

  HKEY open(const char* path, HKEY from = HKEY_LOCAL_MACHINE, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(from, path, 0, access, &key), ERROR_SUCCESS) << path;
    opened_.push_back(key);
    return key;
  }

  fs::path root_;
  std::vector<HKEY> opened_;
};

TEST_F(Registry, EveryTypeRoundTripsByteForByte) {
  // The s suffix keeps NULs inside a literal: "one\0two\0\0"s is 9 bytes, where a plain literal
  // would end after "one". Type 0x1234 is no known type and must come back unchanged, and the
  // value with the empty name is the key's default value.
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"String", REG_SZ, "hello\0"s},
      {"Unterminated", REG_SZ, "0000000A"},  // read back as the 8 bytes stored, no NUL added
      {"Expand", REG_EXPAND_SZ, "%SystemRoot%\\system32\0"s},
      {"Multi", REG_MULTI_SZ, "one\0two\0\0"s},
      {"Dword", REG_DWORD, "\x07\x00\x00\x00"s},
      {"Binary", REG_BINARY, "\x00\xff\x00\x10"s},
      {"Empty", REG_BINARY, ""},
      {"Qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {"Odd", 0x1234, "any"},
      {"", REG_SZ, "default\0"s},
  };
  HKEY key = create("Software\\Types");
  for (const auto& c : cases) ASSERT_EQ(put(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
  // Read back through a second handle, opened with another spelling, so the data must come from
  // the registry and not from the handle that wrote it.
  HKEY again = open("SOFTWARE\\TYPES");
  for (const auto& c : cases) {
    Read r = get(again, c.name);
    EXPECT_EQ(r.error, ERROR_SUCCESS) << c.name;
    EXPECT_EQ(r.type, c.type) << c.name;
    EXPECT_EQ(r.data, c.data) << c.name;
  }
  EXPECT_EQ(get(again, nullptr).data, "default\0"s);  // NULL names the default value too
}

TEST_F(Registry, NamesMatchInAnyCaseAndKeepTheCaseTheyWereWrittenIn) {
  HKEY key = create("Software\\Quenalto\\card 0\\controls");
  // Differs from the created path in case and by a closing backslash, and must still name the same
  // key.
  HKEY same = open("SOFTWARE\\QUENALTO\\Card 0\\Controls\\");
  ASSERT_EQ(put_dword(key, "Level", 1), ERROR_SUCCESS);
  ASSERT_EQ(put_dword(same, "LEVEL", 2), ERROR_SUCCESS);
  Read r = get(key, "level");
  EXPECT_EQ(r.error, ERROR_SUCCESS);
  EXPECT_EQ(r.data, "\x02\x00\x00\x00"s);
  // One value, not two: the second write changed the data but kept the name as first written.
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"Level"}));
  // "Classes" was not made by this test; a fresh registry already has it.
  EXPECT_EQ(subkey_names(open("software")), (std::vector<std::string>{"Classes", "Quenalto"}));

  EXPECT_EQ(create_disposition("software\\quenalto", KEY_READ), static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
}

TEST_F(Registry, EnumerationFollowsCreationOrderAndOverwritesKeepTheirPlace) {
  HKEY key = create("Software\\Order");
  for (const char* name : {"b", "a", "d", "c"}) ASSERT_EQ(put_dword(key, name, 0), ERROR_SUCCESS);
  // From b, a, d, c: writing "A" changes a in its place and keeps its spelling, while deleting b
  // and writing it again moves it to the end. That leaves a, d, c, b.
  ASSERT_EQ(put(key, "A", REG_SZ, "changed"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "b"), ERROR_SUCCESS);
  ASSERT_EQ(put_dword(key, "b", 1), ERROR_SUCCESS);
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"a", "d", "c", "b"}));
  EXPECT_EQ(get(key, "a").type, static_cast<DWORD>(REG_SZ));

  for (const char* name : {"Zeta", "alpha", "Mid"}) create(name, key);
  EXPECT_EQ(subkey_names(key), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));

  char name[8];
  DWORD count = sizeof name;
  // Four values have indexes 0 to 3 and three subkeys 0 to 2, so both calls ask for the first
  // index past the end.
  EXPECT_EQ(RegEnumValueA(key, 4, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyA(key, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
}

// A value deleted and written again through a transaction: until the commit
// nothing of it is in the registry (what a crash in between would leave),
// then both changes are there at once.
TEST_F(Registry, TransactedChangesHappenTogetherAtTheCommitOrNotAtAll) {
  HKEY key = create("Software\\Kept");
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(put(key, name, REG_SZ, "old"), ERROR_SUCCESS);

  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  ASSERT_NE(transaction, INVALID_HANDLE_VALUE);
  HKEY in = nullptr;
  ASSERT_EQ(RegOpenKeyTransactedA(HKEY_LOCAL_MACHINE, "Software\\Kept", 0, KEY_ALL_ACCESS, &in, transaction, nullptr),
            ERROR_SUCCESS);
  opened_.push_back(in);
  // A deletion is checked when it is made, so a missing value is reported here and not at the
  // commit.
  EXPECT_EQ(RegDeleteValueA(in, "missing"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegDeleteValueA(in, "a"), ERROR_SUCCESS);
  ASSERT_EQ(put(in, "a", REG_SZ, "new"), ERROR_SUCCESS);
  ASSERT_EQ(put(in, "n", REG_SZ, "made"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(in, "n"), ERROR_SUCCESS) << "a value the transaction wrote is there for it";
  // Needed again, as the line before took "n" back out; the commit is expected to leave it in
  // place.
  ASSERT_EQ(put(in, "n", REG_SZ, "made"), ERROR_SUCCESS);
  HKEY sub = nullptr;
  // Transactions cover values; making a key through one is refused outright.
  EXPECT_EQ(RegCreateKeyExA(in, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_NOT_SUPPORTED);

  // `key` is outside the transaction and must see the old data and the old order until the commit.
  EXPECT_EQ(get(key, "a").data, "old");
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(CommitTransaction(transaction));
  EXPECT_EQ(get(key, "a").data, "new");
  // "a" was deleted and written again, so it moves behind c, followed by the new "n".
  EXPECT_EQ(value_names(key), (std::vector<std::string>{"b", "c", "a", "n"}));
  // The handle is still open, but the transaction is over: it can be committed once.
  EXPECT_FALSE(CommitTransaction(transaction));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TRANSACTION_NOT_ACTIVE));
  // A key opened in a finished transaction must not fall back to writing directly.
  EXPECT_EQ(put(in, "b", REG_SZ, "late"), ERROR_TRANSACTION_NOT_ACTIVE);
  CloseHandle(transaction);

  // Rolled back or closed without a commit, nothing happens.
  for (bool roll_back : {true, false}) {
    HANDLE t = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
    HKEY k = nullptr;
    // A null path opens the key behind `key` itself, this time inside the transaction.
    ASSERT_EQ(RegOpenKeyTransactedA(key, nullptr, 0, KEY_ALL_ACCESS, &k, t, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(k, "b"), ERROR_SUCCESS);
    if (roll_back) {
      EXPECT_TRUE(RollbackTransaction(t));
    }
    // In the second round this close comes with no commit or rollback before it, and must drop the
    // deletion just the same.
    CloseHandle(t);
    RegCloseKey(k);
    EXPECT_EQ(get(key, "b").data, "old") << roll_back;
  }
}

TEST_F(Registry, ShortBuffersGetMoreDataAndTheSizeNeeded) {
  HKEY key = create("Software\\Buffers");
  ASSERT_EQ(put(key, "Name", REG_SZ, "12345678"), ERROR_SUCCESS);  // 8 bytes, no NUL
  create("Child1", key);

  // "Name" needs 5 characters with its NUL and the data is 8 bytes, so the cases lie just at and
  // just below those limits. Whether or not the data fits, the size reported afterwards must be
  // the full 8.
  struct Case {
    const char* what;
    DWORD name_room;  // RegEnumValueA's name buffer, in characters with the NUL
    DWORD data_room;  // bytes; ~0 passes no data buffer
    LONG error;
    DWORD size_after;
  } cases[] = {
      {"exact", 5, 8, ERROR_SUCCESS, 8},
      {"roomy", 64, 64, ERROR_SUCCESS, 8},
      {"size only", 5, ~0u, ERROR_SUCCESS, 8},
      {"data one short", 5, 7, ERROR_MORE_DATA, 8},
      {"no data room", 5, 0, ERROR_MORE_DATA, 8},
      {"name without room for NUL", 4, 8, ERROR_MORE_DATA, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char data[64] = {};
    char name[64] = {};
    // The size-only case passes no buffer and a size of 0, which must succeed, whereas a real
    // buffer with no room gives ERROR_MORE_DATA.
    DWORD size = c.data_room == ~0u ? 0 : c.data_room;
    BYTE* buffer = c.data_room == ~0u ? nullptr : reinterpret_cast<BYTE*>(data);
    DWORD count = c.name_room;
    DWORD type = 0;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &count, nullptr, &type, buffer, &size), c.error);
    // When even the name does not fit, only the error code is checked and not what the outputs
    // hold.
    if (c.error == ERROR_SUCCESS || c.name_room >= 5) {
      EXPECT_EQ(size, c.size_after);
      EXPECT_EQ(std::string(name), "Name");
      EXPECT_EQ(count, 4u);
    }
    // The same rule for RegQueryValueExA, wherever the name fits.
    if (c.name_room >= 5) {
      size = c.data_room == ~0u ? 0 : c.data_room;
      EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, buffer, &size), c.error);
      EXPECT_EQ(size, c.size_after);
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
      if (c.error == ERROR_SUCCESS && buffer) {
        EXPECT_EQ(std::string(data, 8), "12345678");
      }
    }
  }

  char sub[8];
  DWORD count = 6;  // "Child1" needs 7 with the NUL
  EXPECT_EQ(RegEnumKeyExA(key, 0, sub, &count, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // The two calls must agree on the room needed, though this one takes it by value.
  EXPECT_EQ(RegEnumKeyA(key, 0, sub, 6), ERROR_MORE_DATA);
  count = 7;
  EXPECT_EQ(RegEnumKeyExA(key, 0, sub, &count, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // Passed in as 7 with the NUL, given back as 6 without it.
  EXPECT_EQ(count, 6u);

  DWORD subkeys, max_sub, values, max_name, max_data;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr, &values, &max_name,
                             &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  // One subkey whose longest name is "Child1" (6), one value whose longest name is "Name" (4), and
  // at most 8 bytes of data. Name lengths leave out the NUL.
  EXPECT_EQ((std::vector<DWORD>{subkeys, max_sub, values, max_name, max_data}),
            (std::vector<DWORD>{1, 6, 1, 4, 8}));
}

TEST_F(Registry, CreateMakesMissingParentsAndRefusesBadNames) {
  // One call makes A, B and C; the closing backslash adds no empty name. The next line shows that
  // a parent made on the way is a real key.
  EXPECT_EQ(create_disposition("Software\\A\\B\\C\\"), static_cast<DWORD>(REG_CREATED_NEW_KEY));
  open("Software\\A\\B");

  HKEY key;
  // Each is one over its limit: 255 characters for a key name, 16383 for a value name.
  std::string long_key(256, 'k'), long_value(16384, 'v');
  struct Case {
    const char* what;
    std::string path;
    LONG error;
  } bad_keys[] = {
      {"leading backslash", "\\Software", ERROR_BAD_PATHNAME},
      {"empty name inside", "Software\\\\X", ERROR_BAD_PATHNAME},
      {"name over 255", "Software\\" + long_key, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : bad_keys) {
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              c.error)
        << c.what;
    // Opening must refuse a malformed path with the same error as creating, not just say that the
    // key is missing.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path.c_str(), 0, KEY_READ, &key), c.error) << c.what;
  }
  std::string longest_key(255, 'k');
  create(longest_key.c_str());

  HKEY values = create("Software\\Values");
  EXPECT_EQ(put_dword(values, long_value.c_str(), 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(get(values, long_value.c_str()).error, ERROR_INVALID_PARAMETER);
  // Without its first character the name has 16383 characters, the longest accepted.
  EXPECT_EQ(put_dword(values, long_value.substr(1).c_str(), 1), ERROR_SUCCESS);
  EXPECT_EQ(get(values, "missing").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // A null pointer together with a size of 4 has to be reported as an error, not read.
  EXPECT_EQ(RegSetValueExA(values, "x", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(Registry, DeleteKeyTakesOnlyLeavesAndOpenHandlesSeeTheKeyGone) {
  HKEY parent = create("Software\\Tree");
  // Makes Mid on the way, so the tree is Tree, Mid, Leaf.
  HKEY leaf = create("Software\\Tree\\Mid\\Leaf");
  ASSERT_EQ(put_dword(leaf, "v", 1), ERROR_SUCCESS);

  // Tree still holds Mid, and Mid holds Leaf. Both deletions are refused, and neither may remove a
  // part of the tree.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, "Mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, "Mid\\Leaf"), ERROR_SUCCESS);  // only the last name of the path goes
  // Mid stays, although it is empty now.
  EXPECT_EQ(subkey_names(parent), (std::vector<std::string>{"Mid"}));
  EXPECT_EQ(RegDeleteKeyA(parent, "Mid\\Leaf"), ERROR_FILE_NOT_FOUND);

  HKEY child;
  char name[16];
  DWORD count = sizeof name;
  // The handle is still open but its key is gone, which has an error of its own, different from
  // that of a closed handle.
  EXPECT_EQ(put_dword(leaf, "v", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(get(leaf, "v").error, ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValueA(leaf, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExA(leaf, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_KEY_DELETED);

  // A key made again under the same name is another key; the old handle stays dead.
  HKEY again = create("Software\\Tree\\Mid\\Leaf");
  // The new key starts empty: the value "v" of the deleted one does not come back.
  EXPECT_EQ(get(again, "v").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(get(leaf, "v").error, ERROR_KEY_DELETED);

  for (HKEY top : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG})
    EXPECT_EQ(RegDeleteKeyA(top, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, BadAndClosedHandlesAreRefused) {
  HKEY closed = create("Software\\Closed");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  // The one key recorded is closed already, so TearDown must not close it a second time.
  opened_.clear();
  // A closed handle, null, a number never handed out, a predefined key that is refused here, and a
  // value with its upper 32 bits set. Code that dropped the upper half would take the last one for
  // handle 4.
  const HKEY bad[] = {closed, nullptr, reinterpret_cast<HKEY>(0x12345678), HKEY_USERS,
                      reinterpret_cast<HKEY>(uintptr_t{0xFFFF'FFFF'0000'0004})};
  for (HKEY h : bad) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(h));
    HKEY out;
    char name[16];
    DWORD count = sizeof name;
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(put_dword(h, "v", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(get(h, "v").error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExA(h, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValueA(h, 0, name, &count, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyA(h, 0, name, sizeof name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(h, "v"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(h, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegFlushKey(h), ERROR_INVALID_HANDLE);
  }
  // The predefined keys also work after passing through a 32-bit word.
  HKEY truncated = reinterpret_cast<HKEY>(uintptr_t{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE))});
  HKEY out;
  ASSERT_EQ(RegOpenKeyExA(truncated, "Software\\Classes", 0, KEY_READ, &out), ERROR_SUCCESS);
  // Handles given out must fit in 32 bits too, so that they come through such a word unchanged.
  EXPECT_LE(reinterpret_cast<uintptr_t>(out), uintptr_t{0xFFFFFFFF});
  RegCloseKey(out);
}

TEST_F(Registry, HandlesGiveOnlyTheAccessAskedFor) {
  create("Software\\Rights");
  HKEY reader = open("Software\\Rights", HKEY_LOCAL_MACHINE, KEY_READ);
  HKEY writer = open("Software\\Rights", HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
  HKEY everything = open("Software\\Rights", HKEY_LOCAL_MACHINE, GENERIC_ALL);
  EXPECT_EQ(put_dword(reader, "v", 1), ERROR_ACCESS_DENIED);
  // "v" does not exist yet, so this also shows that the access is checked before the value is
  // looked up; otherwise the error would be ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegDeleteValueA(reader, "v"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(put_dword(writer, "v", 1), ERROR_SUCCESS);
  // The right to set values does not include reading them, not even the value this handle has just
  // written.
  EXPECT_EQ(get(writer, "v").error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(get(reader, "v").error, ERROR_SUCCESS);
  char name[8];
  // The key has no subkeys, so a missing access check would show up here as ERROR_NO_MORE_ITEMS.
  EXPECT_EQ(RegEnumKeyA(writer, 0, name, sizeof name), ERROR_ACCESS_DENIED);
  EXPECT_EQ(put_dword(everything, "w", 1), ERROR_SUCCESS);
}

TEST_F(Registry, ClassesRootAndCurrentConfigAreTheKeysWindowsLinksThemTo) {
  HKEY clsid = create("CLSID\\{0}", HKEY_CLASSES_ROOT);
  ASSERT_EQ(put(clsid, "", REG_SZ, "server\0"s), ERROR_SUCCESS);
  // Written through HKEY_CLASSES_ROOT and read under HKEY_LOCAL_MACHINE: both paths lead to one
  // key, with no copy in between.
  EXPECT_EQ(get(open("SOFTWARE\\Classes\\CLSID\\{0}"), "").data, "server\0"s);

  HKEY display = create("Display\\Settings", HKEY_CURRENT_CONFIG);
  ASSERT_EQ(put_dword(display, "BitsPerPixel", 32), ERROR_SUCCESS);
  HKEY same = open("System\\CurrentControlSet\\Hardware Profiles\\Current\\Display\\Settings");
  EXPECT_EQ(get(same, "BitsPerPixel").error, ERROR_SUCCESS);

  HKEY user = create("Software\\Quenalto", HKEY_CURRENT_USER);
  ASSERT_EQ(put_dword(user, "Mine", 1), ERROR_SUCCESS);
  HKEY machine_side = create("Software\\Quenalto");
  // The same path under the user's root and the machine's root names two separate keys, so the
  // value must not show here.
  EXPECT_EQ(get(machine_side, "Mine").error, ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, DamagedFileIsReportedNotCrashedOn) {
  {
    // The inner block closes the stream, so the damaged file is complete on disk before the first
    // registry call of this test reads it.
    std::ofstream f(root_ / "registry.db", std::ios::binary);
    f << std::string(8192, 'x');
  }
  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  // Creating must fail as well, instead of starting a new registry over the damaged one.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_REGISTRY_CORRUPT);
  std::string detail;
  EXPECT_EQ(reg::check_database(&detail), ERROR_REGISTRY_CORRUPT);
  EXPECT_FALSE(detail.empty());

  std::ifstream log(root_ / "log" / "registry.log");
  std::string line;
  // The first line of the log has to name the damaged file, so that the cause can be found outside
  // the program too.
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_NE(line.find("registry.db is damaged"), std::string::npos) << line;
}

TEST_F(Registry, WithoutAMachineTheRegistryLivesInMemory) {
  // Takes away the machine that SetUp chose; root_ still names its directory for the check at the
  // end.
  machine::set_root("");
  HKEY key = create("Software\\Scratch");
  ASSERT_EQ(put_dword(key, "v", 3), ERROR_SUCCESS);
  EXPECT_EQ(get(open("Software\\Scratch"), "v").data, "\x03\x00\x00\x00"s);
  // Flushing succeeds even though there is no file to write to.
  EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(root_ / "registry.db"));
}

TEST_F(Registry, KeysOfAnEarlierMachineAreNoLongerValid) {
  HKEY key = create("Software\\First");
  char other[] = "/tmp/registry-test.XXXXXX";
  ASSERT_NE(mkdtemp(other), nullptr);
  machine::set_root(other);
  // A handle belongs to the machine it was opened on. Writing through it must fail and not end up
  // in the new machine's registry.
  EXPECT_EQ(put_dword(key, "v", 1), ERROR_INVALID_HANDLE);
  HKEY missing;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\First", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  // TearDown removes only root_, so this second directory is removed here.
  fs::remove_all(other);
}

// Starts the helper with its stdout on a pipe; returns its pid.
pid_t spawn_child(const std::vector<std::string>& args, int* stdout_fd) {
  std::string program = helper("advapi32_registry_child").string();
  std::vector<char*> argv{program.data()};
  // posix_spawn wants pointers to writable strings, so argv points into these copies, which live
  // until the call has returned.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without a stdout_fd the child writes to the test's own output and no pipe is made.
  if (stdout_fd) {
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // After the dup2 the child needs neither original descriptor; its standard output is the one
    // write end it keeps.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  }
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (stdout_fd) {
    // The parent must give up its write end; otherwise reading the pipe would not come to an end
    // when the child dies.
    close(fds[1]);
    *stdout_fd = fds[0];
  }
  return rc == 0 ? pid : -1;
}

// Puts both ways of ending into one number, as shells do: the exit code itself, or 128 plus the
// signal, so SIGKILL (9) gives 137. -1 means that waiting failed.
int wait_exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Registry, WritesOfAProcessKilledRightAfterThemAreKept) {
  int out = -1;
  pid_t pid = spawn_child({"count-up", "Software\\Durable"}, &out);
  ASSERT_GT(pid, 0);
  FILE* lines = fdopen(out, "r");
  ASSERT_NE(lines, nullptr);
  // Stays -1 if the child prints nothing, so the check for 300 below fails instead of passing with
  // nothing tested.
  long last = -1;
  char line[32];
  while (last < 300 && std::fgets(line, sizeof line, lines)) last = std::strtol(line, nullptr, 10);
  kill(pid, SIGKILL);  // the child is somewhere inside its next write
  EXPECT_EQ(wait_exit(pid), 128 + SIGKILL);
  std::fclose(lines);
  ASSERT_GE(last, 300);

  HKEY key = open("Software\\Durable");
  // The child prints a number only after its write has returned, so all values from 0 to last must
  // be there. The one it was writing when killed may or may not be.
  for (DWORD n = 0; n <= static_cast<DWORD>(last); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "v%06u", n);
    Read r = get(key, name);
    ASSERT_EQ(r.error, ERROR_SUCCESS) << name;
    ASSERT_EQ(r.data, std::string(reinterpret_cast<const char*>(&n), 4)) << name;
  }
  // Being killed in the middle of a write must leave a database that still passes its check.
  EXPECT_EQ(reg::check_database(nullptr), ERROR_SUCCESS);
}

// A process killed between deleting a value and writing it again, as a
// crash would end it: the deletion waited in its transaction and is not made.
TEST_F(Registry, AProcessKilledInsideATransactionChangesNothing) {
  HKEY key = create("Software\\Kept");
  ASSERT_EQ(put(key, "a", REG_SZ, "old"), ERROR_SUCCESS);
  int out = -1;
  pid_t pid = spawn_child({"delete-in-transaction", "Software\\Kept", "a"}, &out);
  ASSERT_GT(pid, 0);
  FILE* lines = fdopen(out, "r");
  ASSERT_NE(lines, nullptr);
  char line[32] = {};
  // Reading the line waits until the deletion has been made in the transaction, so the kill falls
  // between it and a commit.
  const bool deleted = std::fgets(line, sizeof line, lines) != nullptr;
  // Killed before the result is asserted: the child pauses for ever, and a failed assertion first
  // would leave it running.
  kill(pid, SIGKILL);
  EXPECT_EQ(wait_exit(pid), 128 + SIGKILL);
  std::fclose(lines);
  ASSERT_TRUE(deleted) << "the child did not get to its deletion";
  EXPECT_EQ(get(key, "a").data, "old");
}

TEST_F(Registry, ProcessesAndThreadsWritingAtOnceLoseNothing) {
  constexpr int kThreads = 2, kCount = 2000;
  pid_t a = spawn_child({"hammer", "a", std::to_string(kThreads), std::to_string(kCount)}, nullptr);
  // Started before the first is waited for, so the two processes with two threads each write at
  // the same time.
  pid_t b = spawn_child({"hammer", "b", std::to_string(kThreads), std::to_string(kCount)}, nullptr);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // Exit code 0 means that no registry call of that process's threads reported an error.
  EXPECT_EQ(wait_exit(a), 0);
  EXPECT_EQ(wait_exit(b), 0);

  HKEY key = open("Software\\Hammer");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // 2 processes * 2 threads * 2000 values = 8000. Tag, thread and index make each name different,
  // so a smaller number means lost writes.
  EXPECT_EQ(values, 2u * kThreads * kCount);
  for (const char* tag : {"a", "b"})
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kCount; ++i) {
        std::string name = std::string(tag) + "-" + std::to_string(t) + "-" + std::to_string(i);
        DWORD v = static_cast<DWORD>(i);
        ASSERT_EQ(get(key, name.c_str()).data, std::string(reinterpret_cast<const char*>(&v), 4)) << name;
      }
  // Four threads raced to create the same key, and one "Hammer" must be the result.
  EXPECT_EQ(subkey_names(open("Software")), (std::vector<std::string>{"Classes", "Hammer"}));
}

}  // namespace
