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

using Ranges = std::vector<std::pair<const void*, size_t>>;

// Collects the program's segments that hold only what its file holds.
int FindReadOnly(dl_phdr_info* info, size_t, void* data) {
  Ranges& ranges = *static_cast<Ranges*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    // Writable segments hold the program's data, and its relocated
    // read-only part (RELRO) lies inside them.
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
    ranges.emplace_back(reinterpret_cast<const void*>(info->dlpi_addr + ph.p_vaddr), ph.p_memsz);
  }
  return 1;  // the first object is the program itself; the libraries are shared
}

}  // namespace

bool DropFilePages(const void* start, size_t length) {
  const uintptr_t pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t lo = reinterpret_cast<uintptr_t>(start) & ~(pageSize - 1);
  uintptr_t hi = (reinterpret_cast<uintptr_t>(start) + length + pageSize - 1) & ~(pageSize - 1);
  size_t pages = (hi - lo) / pageSize;
  std::vector<uint64_t> entries(pages);
  int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return false;
  off_t at = static_cast<off_t>(lo / pageSize * sizeof(uint64_t));
  ssize_t want = static_cast<ssize_t>(pages * sizeof(uint64_t));
  bool read = ::pread(pagemap, entries.data(), static_cast<size_t>(want), at) == want;
  ::close(pagemap);
  if (!read) return false;
  // Runs of pages between the private copies go in one call each.
  size_t from = 0;
  for (size_t i = 0; i <= pages; ++i) {
    bool keep = i == pages || ((entries[i] & kPresent) && !(entries[i] & kFileOrShared));
    if (!keep) continue;
    if (i > from)
      ::madvise(reinterpret_cast<void*>(lo + from * pageSize), (i - from) * pageSize,
                MADV_DONTNEED);
    from = i + 1;
  }
  return true;
}

void ReleaseStartupPages() {
  // The segments are found first and dropped after: the program headers
  // that name them lie in the first one.
  Ranges ranges;
  ::dl_iterate_phdr(FindReadOnly, &ranges);
  for (auto [start, length] : ranges) DropFilePages(start, length);
  ::malloc_trim(0);
}

}  // namespace vantrel
