#include "kit/platform/startup_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace vantrel {
namespace {

// Read-only data of the program on pages of its own, large enough that the
// pages looked at below are mapped only for it (the kernel maps 64 kB around
// each fault).
constexpr size_t kBigSize = 256 * 1024;
constexpr size_t kWords = kBigSize / sizeof(uint64_t);
constexpr uint64_t Word(size_t i) {
  return i * 0x9e3779b97f4a7c15u + 1;
}
constexpr std::array<uint64_t, kWords> MakeBig() {
  std::array<uint64_t, kWords> a{};
  for (size_t i = 0; i < kWords; ++i) a[i] = Word(i);
  return a;
}
alignas(4096) constexpr std::array<uint64_t, kWords> kBig = MakeBig();

const volatile uint64_t* At(size_t word) {
  return &kBig[word];
}

uint64_t PagemapEntry(const volatile void* address) {
  int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  uint64_t entry = 0;
  off_t at = static_cast<off_t>(reinterpret_cast<uintptr_t>(address) / 4096 * sizeof entry);
  if (fd >= 0 && pread(fd, &entry, sizeof entry, at) != sizeof entry) entry = 0;
  if (fd >= 0) close(fd);
  return entry;
}

bool Present(const volatile void* address) {
  return (PagemapEntry(address) >> 63) & 1;
}

TEST(StartupPagesTest, TheProgramsReadOnlyPagesGoAndComeBackWhole) {
  if (access("/proc/self/pagemap", R_OK) != 0) GTEST_SKIP() << "no /proc/self/pagemap";
  const size_t middle = kWords / 2;
  ASSERT_EQ(*At(middle), Word(middle));  // a read maps it
  ASSERT_TRUE(Present(At(middle)));
  ReleaseStartupPages();
  EXPECT_FALSE(Present(At(middle))) << "the page was not given back";
  // Read again, the page comes back from the file as it was.
  for (size_t i = 0; i < kWords; i += 509) ASSERT_EQ(*At(i), Word(i)) << "at " << i;
  // The code that ran the release still runs.
  ReleaseStartupPages();
  EXPECT_EQ(*At(middle), Word(middle));
}

TEST(StartupPagesTest, APrivateCopyOfAPageIsKept) {
  // As a debugger's breakpoint is: the process's own copy of a page of the
  // program, which the file does not hold. Losing it would change the code.
  if (access("/proc/self/pagemap", R_OK) != 0) GTEST_SKIP() << "no /proc/self/pagemap";
  const size_t offset = kWords / 4;
  auto* page = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(
      reinterpret_cast<uintptr_t>(At(offset)) & ~uintptr_t{4095}));
  ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
  unsigned char was = page[10];
  page[10] = static_cast<unsigned char>(was ^ 0xff);
  ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
  ReleaseStartupPages();
  EXPECT_EQ(*reinterpret_cast<volatile unsigned char*>(page + 10),
            static_cast<unsigned char>(was ^ 0xff));
  ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
  page[10] = was;
  ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
}

}  // namespace
}  // namespace vantrel
