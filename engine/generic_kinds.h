// The kinds of generic block, one row each: the variant of mdlInitializeSizes,
// the expected parameter count and the rule set. A block's row names its
// kind (blocks/families/generic.h), and the block reference describes the
// block from the same row, so neither states it a second time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "engine/typed_ports.h"

namespace engine {

// X(kind, variant, parameter count, rule set)
#define ZEVK_GENERIC_KINDS(X)                           \
    X(SettlesUnsigned, DynamicCode, 7, Unsigned)        \
    X(SettlesInteger, DynamicCode, 7, Integer)          \
    X(FixedTypes, FixedCode, 7, None)                   \
    X(FixedTypesReserved, FixedCode, 8, None)           \
    X(AdaptiveInputs, AllDynamic, 7, AllDynamic)

enum class GenericKind : uint8_t {
#define ZEVK_GENERIC_KIND_ID(kind, variant, params, rules) kind,
    ZEVK_GENERIC_KINDS(ZEVK_GENERIC_KIND_ID)
#undef ZEVK_GENERIC_KIND_ID
};

struct GenericKindRow {
    Variant variant;
    int32_t numParams;
    RuleSet rules;
};

inline constexpr GenericKindRow kGenericKinds[] = {
#define ZEVK_GENERIC_KIND_ROW(kind, variant, params, rules) {Variant::variant, params, RuleSet::rules},
    ZEVK_GENERIC_KINDS(ZEVK_GENERIC_KIND_ROW)
#undef ZEVK_GENERIC_KIND_ROW
};

constexpr const GenericKindRow& genericKind(GenericKind kind) { return kGenericKinds[static_cast<size_t>(kind)]; }

// The eighth parameter is the fixed-code blocks' alone, and a block has
// propagation methods exactly when its inputs can be dynamically typed.
constexpr bool consistent(const GenericKindRow& k) {
    return (k.numParams == 7 || (k.numParams == 8 && k.variant == Variant::FixedCode)) &&
           (k.variant == Variant::FixedCode) == (k.rules == RuleSet::None) &&
           (k.variant == Variant::AllDynamic) == (k.rules == RuleSet::AllDynamic);
}
static_assert([] {
    for (const GenericKindRow& k : kGenericKinds) {
        if (!consistent(k)) return false;
    }
    return true;
}());

}  // namespace engine
