// Local and global memory blocks, and the interlocked operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

namespace {

// Checks the local and global heap calls for zeroing, for refusing pointers that are not live
// blocks, and for the last error they set. A second test checks the return values of the
// interlocked calls, then their atomicity across threads.
TEST(Memory, BlocksAreZeroedOnRequestAndFreedOnce) {
  auto* local = static_cast<unsigned char*>(LocalAlloc(LPTR, 1 << 20));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local[0], 0);
  EXPECT_EQ(local[(1 << 20) - 1], 0);
  EXPECT_EQ(LocalFree(local), nullptr);
  SetLastError(0);
  EXPECT_EQ(LocalFree(local), local) << "a second free is refused";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LocalFree(nullptr), nullptr);

  HGLOBAL global = GlobalAlloc(GHND, 16);
  ASSERT_NE(global, nullptr);
  auto* p = static_cast<char*>(GlobalLock(global));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  // FALSE here means that the lock count fell to 0, one lock and one unlock; NO_ERROR is what sets
  // it apart from a failure.
  EXPECT_FALSE(GlobalUnlock(global));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR)) << "unlocked, not failed";
  EXPECT_EQ(GlobalFree(global), nullptr);
  int on_stack = 0;
  EXPECT_EQ(GlobalLock(&on_stack), nullptr) << "not a block";
  EXPECT_EQ(GlobalFree(&on_stack), &on_stack);
}

TEST(Memory, TheProcessHeapHandsOutZeroedBlocksAndRefusesForeignOnes) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap) << "one heap per process";
  auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[4095], 0);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_FALSE(HeapFree(heap, 0, p)) << "a second free is refused";
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  int other = 0;
  EXPECT_EQ(HeapAlloc(&other, 0, 16), nullptr) << "not a heap";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Memory, InterlockedOperations) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  // The new value comes before the comparand: 9 is not 8, so 1 is not stored.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9) << "no match: unchanged";
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);

  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) InterlockedIncrement(&counter);
    });
  // The counter is read only after all joins; a lost update would leave it below 4 * 100000.
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 400000);
}

}  // namespace
