// Memory for a large file's text is written once, all of it, right after it
// is taken: faulting it in a page of 4 KB at a time costs more than filling
// it. Where the kernel offers large pages on request, this asks for them.
#ifndef VELMORAND_COMMON_LARGEPAGES_H
#define VELMORAND_COMMON_LARGEPAGES_H

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

// Asks for large pages for the whole pages within [data, data + size) when
// the block is large (a hint: nothing changes where it is not taken).
inline void preferLargePages(void *data, size_t size)
{
    const size_t large = size_t(4) << 20;
    if (size < large)
        return;
    const uintptr_t pageMask = 4095;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + pageMask) & ~pageMask;
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~pageMask;
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

#endif
