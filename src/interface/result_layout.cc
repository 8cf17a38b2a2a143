// result_layout.cc: HitList and HitGroup keep, on every system, the layout veltra.h states,
// since hosts build their result buffers from it.
#include <cstddef>

#include "veltra.h"

static_assert(sizeof(int32_t) == 4 && sizeof(VBool) == 1);

// 257 ints everywhere: count, source, 255 ids.
static_assert(offsetof(HitGroup, count) == 0);
static_assert(offsetof(HitGroup, source) == 4);
static_assert(offsetof(HitGroup, ids) == 8);
static_assert(sizeof(HitGroup) == 257 * 4);

// The record area pointer first, so count and ids move with the pointer size: offsets 4 and 8
// and 18008 bytes with 4-byte pointers, offsets 8 and 12 and 18016 bytes with 8-byte ones.
static_assert(offsetof(HitList, record_area) == 0);
static_assert(offsetof(HitList, count) == sizeof(void*));
static_assert(offsetof(HitList, ids) == sizeof(void*) + 4);
static_assert(sizeof(void*) == 4 ? sizeof(HitList) == 18008 : sizeof(HitList) == 18016);
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
