// Writes to the registry of the machine in SIMPC_ROOT for the registry tests.
//   registry_child count-up KEY          sets REG_DWORD "vNNNNNN" = N for N = 0, 1, ...
//                                        and prints N once the call has returned, until killed
//   registry_child hammer TAG THREADS N  THREADS threads each set N values "TAG-t-i" = i
//                                        under HKLM\Software\Hammer
//   registry_child delete-in-transaction KEY NAME
//                                        deletes NAME of KEY through a transaction, prints
//                                        "deleted" and waits to be killed before its commit
#include <unistd.h>
#include <windows.h>

#include <ktmw32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int count_up(const char* path) {
  HKEY key;
  LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (e) {
    std::fprintf(stderr, "create %s: %ld\n", path, static_cast<long>(e));
    return 1;
  }
  for (DWORD n = 0;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "v%06u", n);
    e = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    if (e) {
      std::fprintf(stderr, "set %s: %ld\n", name, static_cast<long>(e));
      return 1;
    }
    std::printf("%u\n", n);
    std::fflush(stdout);
  }
}

int hammer(const std::string& tag, int threads, int count) {
  std::vector<std::thread> workers;
  std::vector<LONG> errors(threads, ERROR_SUCCESS);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      HKEY key;
      // Every writer creates the same key at once: all must end up with it.
      LONG e = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Hammer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr);
      for (int i = 0; i < count && e == ERROR_SUCCESS; ++i) {
        std::string name = tag + "-" + std::to_string(t) + "-" + std::to_string(i);
        DWORD v = static_cast<DWORD>(i);
        e = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
      }
      errors[t] = e;
      RegCloseKey(key);
    });
  }
  for (auto& w : workers) w.join();
  for (LONG e : errors)
    if (e) {
      std::fprintf(stderr, "hammer %s: error %ld\n", tag.c_str(), static_cast<long>(e));
      return 1;
    }
  return 0;
}

int delete_in_transaction(const char* path, const char* name) {
  HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  HKEY key = nullptr;
  LONG e = RegOpenKeyTransactedA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key, transaction, nullptr);
  if (e == ERROR_SUCCESS) e = RegDeleteValueA(key, name);
  if (e) {
    std::fprintf(stderr, "delete %s: %ld\n", name, static_cast<long>(e));
    return 1;
  }
  std::printf("deleted\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "count-up") == 0) return count_up(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "hammer") == 0) return hammer(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 4 && std::strcmp(argv[1], "delete-in-transaction") == 0) return delete_in_transaction(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: registry_child count-up KEY | hammer TAG THREADS COUNT | delete-in-transaction KEY NAME\n");
  return 2;
}
