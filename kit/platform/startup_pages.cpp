#include "kit/platform/startup_pages.h"

#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// /proc/self/pagemap: one 64-bit entry per virtual page.
constexpr uint64_t kPresent = uint64_t{1} << 63;
constexpr uint64_t kFileOrShared = uint64_t{1} << 61;

struct Release {
  int pagemap;
  uintptr_t pageSize;
};

// Unmaps [lo, hi) but for the pages the process holds a private copy of.
void DropRange(const Release& r, uintptr_t lo, uintptr_t hi) {
  size_t pages = (hi - lo) / r.pageSize;
  std::vector<uint64_t> entries(pages);
  off_t at = static_cast<off_t>(lo / r.pageSize * sizeof(uint64_t));
  ssize_t want = static_cast<ssize_t>(pages * sizeof(uint64_t));
  if (::pread(r.pagemap, entries.data(), static_cast<size_t>(want), at) != want) return;
  size_t start = 0;
  for (size_t i = 0; i <= pages; ++i) {
    bool keep = i == pages || ((entries[i] & kPresent) && !(entries[i] & kFileOrShared));
    if (!keep) continue;
    if (i > start)
      ::madvise(reinterpret_cast<void*>(lo + start * r.pageSize), (i - start) * r.pageSize,
                MADV_DONTNEED);
    start = i + 1;
  }
}

// Collects the program's segments that hold only what its file holds.
int FindReadOnly(dl_phdr_info* info, size_t, void* data) {
  auto& ranges = *static_cast<std::vector<std::pair<uintptr_t, uintptr_t>>*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    // Writable segments hold the program's data, and its relocated
    // read-only part (RELRO) lies inside them.
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
    ranges.emplace_back(info->dlpi_addr + ph.p_vaddr, ph.p_memsz);
  }
  return 1;  // the first object is the program itself; the libraries are shared
}

}  // namespace

void ReleaseStartupPages() {
  int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap >= 0) {
    // The segments are found first and dropped after: the program headers
    // that name them lie in the first one.
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    ::dl_iterate_phdr(FindReadOnly, &ranges);
    Release r{pagemap, static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE))};
    for (auto [start, size] : ranges) {
      uintptr_t lo = start & ~(r.pageSize - 1);
      uintptr_t hi = (start + size + r.pageSize - 1) & ~(r.pageSize - 1);
      DropRange(r, lo, hi);
    }
    ::close(pagemap);
  }
  ::malloc_trim(0);
}

}  // namespace vantrel
