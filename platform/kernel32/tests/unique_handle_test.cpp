#include "unique_handle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "handles.h"

namespace {

HANDLE new_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

TEST(UniqueHandle, ClosesWhatItHoldsOnceWhereverTheHandleEndsUp) {
  const size_t before = k32::handle_count();
  {
    k32::UniqueHandle event(new_event());
    ASSERT_TRUE(event);
    EXPECT_EQ(k32::handle_count(), before + 1);

    k32::UniqueHandle moved(std::move(event));  // the new holder closes it, the old one holds nothing
    EXPECT_FALSE(event);
    EXPECT_TRUE(moved);

    std::vector<k32::UniqueHandle> held;
    held.push_back(std::move(moved));
    held.emplace_back(new_event());
    EXPECT_EQ(k32::handle_count(), before + 2);

    held[1] = std::move(held[0]);  // the one it replaced is closed at once
    EXPECT_EQ(k32::handle_count(), before + 1);
    EXPECT_EQ(WaitForSingleObject(held[1].get(), 0), WAIT_TIMEOUT);  // still an open event
  }
  EXPECT_EQ(k32::handle_count(), before);

  // Given away, it is the caller's to close.
  HANDLE given = k32::UniqueHandle(new_event()).release();
  EXPECT_EQ(k32::handle_count(), before + 1);
  EXPECT_TRUE(CloseHandle(given));

  // What a failed CreateFileA gives counts as none: nothing is closed for it.
  k32::UniqueHandle missing(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(missing);
  SetLastError(ERROR_FILE_NOT_FOUND);
  missing.reset();
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  EXPECT_EQ(k32::handle_count(), before);
}

TEST(UniqueView, UnmapsItsViewOnceWhenItGoes) {
  k32::UniqueHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(mapping);
  auto map = [&] { return static_cast<volatile uint32_t*>(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0)); };

  volatile uint32_t* shown = nullptr;
  {
    k32::UniqueView<volatile uint32_t> view(map());
    ASSERT_TRUE(view);
    shown = view.get();
    k32::UniqueView<volatile uint32_t> moved(std::move(view));
    EXPECT_FALSE(view);
    moved.get()[0] = 7;
  }
  // Unmapped by the holder it ended up in, and by no other: a second unmap finds no view there.
  EXPECT_FALSE(UnmapViewOfFile(const_cast<uint32_t*>(shown)));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_ADDRESS});

  volatile uint32_t* given = k32::UniqueView<volatile uint32_t>(map()).release();
  EXPECT_EQ(given[0], 7u);  // the same memory, still mapped
  EXPECT_TRUE(UnmapViewOfFile(const_cast<uint32_t*>(given)));
}

}  // namespace
