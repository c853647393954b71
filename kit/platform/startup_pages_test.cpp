#include "kit/platform/startup_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel {
namespace {

bool PagemapReadable() {
  return access("/proc/self/pagemap", R_OK) == 0;
}

bool Present(const volatile void* address) {
  int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  uint64_t entry = 0;
  off_t at = static_cast<off_t>(reinterpret_cast<uintptr_t>(address) / 4096 * sizeof entry);
  if (fd >= 0 && pread(fd, &entry, sizeof entry, at) != sizeof entry) entry = 0;
  if (fd >= 0) close(fd);
  return (entry >> 63) & 1;
}

// A file of eight pages, each filled with its own number, mapped as the
// program's code is: private and read-only.
class MappedFile {
 public:
  static constexpr size_t kPages = 8;
  MappedFile() {
    std::string bytes;
    for (size_t p = 0; p < kPages; ++p) bytes += std::string(4096, static_cast<char>('a' + p));
    int fd = open(dir_.Write("pages", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    void* at = mmap(nullptr, kPages * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    EXPECT_NE(at, MAP_FAILED);
    base_ = at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
  }
  ~MappedFile() {
    if (base_) munmap(base_, kPages * 4096);
  }
  unsigned char* Page(size_t p) const { return base_ + p * 4096; }
  unsigned char Read(size_t p, size_t at = 0) const {
    return *reinterpret_cast<volatile unsigned char*>(Page(p) + at);
  }
  // The process's own copy of page p, with one byte changed.
  void CopyPrivately(size_t p) const {
    ASSERT_EQ(mprotect(Page(p), 4096, PROT_READ | PROT_WRITE), 0);
    Page(p)[10] = '!';
    ASSERT_EQ(mprotect(Page(p), 4096, PROT_READ), 0);
  }

 private:
  testing::TempDir dir_;
  unsigned char* base_ = nullptr;
};

TEST(StartupPagesTest, FilePagesGoAndComeBackAsTheFileHoldsThem) {
  if (!PagemapReadable()) GTEST_SKIP() << "no /proc/self/pagemap";
  MappedFile file;
  for (size_t p = 0; p < MappedFile::kPages; ++p) ASSERT_EQ(file.Read(p), 'a' + p);
  file.CopyPrivately(5);
  ASSERT_TRUE(DropFilePages(file.Page(0), MappedFile::kPages * 4096));
  // A private copy (as a debugger's breakpoint is) is not the file's: it
  // stays. (Looked at before any read: a read maps its neighbours too.)
  for (size_t p = 0; p < MappedFile::kPages; ++p)
    EXPECT_EQ(Present(file.Page(p)), p == 5) << "page " << p;
  for (size_t p = 0; p < MappedFile::kPages; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(file.Read(p), 'a' + p);
    EXPECT_EQ(file.Read(p, 10), p == 5 ? '!' : 'a' + p);
    EXPECT_EQ(file.Read(p, 4095), 'a' + p);
  }
}

TEST(StartupPagesTest, PartOfAMappingLeavesTheRestMapped) {
  if (!PagemapReadable()) GTEST_SKIP() << "no /proc/self/pagemap";
  MappedFile file;
  for (size_t p = 0; p < MappedFile::kPages; ++p) ASSERT_EQ(file.Read(p), 'a' + p);
  // From inside page 2 to inside page 4: the pages it touches go.
  ASSERT_TRUE(DropFilePages(file.Page(2) + 100, 2 * 4096));
  for (size_t p = 0; p < MappedFile::kPages; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Present(file.Page(p)), p < 2 || p > 4);
  }
}

// Constant data of the test program itself, on pages of its own.
constexpr size_t kWords = 64 * 1024 / sizeof(uint64_t);
constexpr uint64_t Word(size_t i) {
  return i * 0x9e3779b97f4a7c15u + 1;
}
constexpr std::array<uint64_t, kWords> MakeWords() {
  std::array<uint64_t, kWords> a{};
  for (size_t i = 0; i < kWords; ++i) a[i] = Word(i);
  return a;
}
alignas(4096) constexpr std::array<uint64_t, kWords> kWordsOfTheProgram = MakeWords();

uint64_t ProgramWord(size_t i) {
  return *static_cast<const volatile uint64_t*>(&kWordsOfTheProgram[i]);
}

TEST(StartupPagesTest, TheProgramRunsOnAndKeepsItsPrivateCopies) {
  // Whether a page of the program is mapped again at once is the kernel's
  // choice (it may map a large block of the file for any fault near it), so
  // this checks what the program sees: its code and constants as they were,
  // and its own copy of a page (a breakpoint) kept.
  if (!PagemapReadable()) GTEST_SKIP() << "no /proc/self/pagemap";
  const size_t copied = kWords / 2;
  auto* page = reinterpret_cast<unsigned char*>(
      reinterpret_cast<uintptr_t>(&kWordsOfTheProgram[copied]) & ~uintptr_t{4095});
  ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
  reinterpret_cast<uint64_t*>(page)[0] = 42;
  ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
  size_t pageWord =
      static_cast<size_t>(reinterpret_cast<uint64_t*>(page) - kWordsOfTheProgram.data());
  ReleaseStartupPages();
  ReleaseStartupPages();  // the code that ran the first still runs
  for (size_t i = 0; i < kWords; ++i) {
    uint64_t want = i == pageWord ? 42 : Word(i);
    ASSERT_EQ(ProgramWord(i), want) << "word " << i;
  }
  ASSERT_EQ(mprotect(page, 4096, PROT_READ | PROT_WRITE), 0);
  reinterpret_cast<uint64_t*>(page)[0] = Word(pageWord);
  ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
}

}  // namespace
}  // namespace vantrel
