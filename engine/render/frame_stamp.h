// A 64-bit fingerprint of what a frame shows.
//
// Two display lists with the same stamp draw the same picture (up to a hash collision, about
// one in 2^64): every field the painter reads goes into it, texts by their contents. The frame
// loop compares stamps to leave idle frames undrawn.
#pragma once

#include <cstdint>

#include "engine/render/display_list.h"

namespace kavro::engine::render {

uint64_t ComputeFrameStamp(const DisplayList& list);

}  // namespace kavro::engine::render
