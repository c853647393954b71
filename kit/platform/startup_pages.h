#pragma once
// What a door gives back once its call is set up. Reading the drop file, the
// configuration and the first screens runs much of the program's code once;
// the kernel maps each piece of code it runs together with its neighbours
// (64 kB around every fault), and those pages stay in the door's memory for
// the whole call although the call never runs them again.

#include <cstddef>

namespace vantrel {

// Unmaps the program's code and read-only data from the door's memory (the
// pages stay in the system's file cache, where a second node and the next
// call find them; what the call runs next is mapped again as it runs), and
// hands the C library's free heap pages back to the system. A page of those
// segments that the process holds a private copy of (a debugger's
// breakpoint) is left alone; without /proc mounted only the heap is trimmed.
void ReleaseStartupPages();

// Unmaps the pages of [start, start + length), a private mapping of a file,
// but those the process holds a private copy of; a later read maps the
// file's page again. False, dropping nothing, when /proc/self/pagemap
// cannot be read.
bool DropFilePages(const void* start, size_t length);

}  // namespace vantrel
