// Every deliverable of the 64-bit build, in the catalogue's order, from the
// one written list blocks/blocks.txt (zevk_block_names in the build).
#pragma once

#include <array>
#include <string_view>

namespace zevk::test {

inline constexpr auto kBlockNames = std::to_array<std::string_view>({
#include "block_names.inc"
});

}  // namespace zevk::test
