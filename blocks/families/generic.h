// A generic block is one row of the catalogue: its name, its kind (a row of
// the kinds table, engine/generic_kinds.h) and whether it has an (empty)
// update method.
//
//   ZEVK_GENERIC_BLOCK(ZEVK_TCC_PWM, SettlesUnsigned, WithUpdate);
#pragma once

#include "engine/generic_kinds.h"
#include "engine/typed_ports.h"
#include "glue/block.h"

namespace engine {

// The words of a row besides its kind.
namespace catalogue {
inline constexpr bool WithUpdate = true;
inline constexpr bool NoUpdate = false;
}  // namespace catalogue

template <GenericKind K, bool Update>
constexpr BlockMethods genericMethods() {
    constexpr GenericKindRow kind = genericKind(K);
    BlockMethods m{};
    m.initializeSizes = mdlInitializeSizes<kind.variant, kind.numParams>;
    m.update = Update;
    if constexpr (kind.rules != RuleSet::None) {
        m.setInputPortDataType = mdlSetInputPortDataType<kind.rules>;
        m.setDefaultPortDataTypes = mdlSetDefaultPortDataTypes<kind.rules>;
    }
    return m;
}

}  // namespace engine

#define ZEVK_GENERIC_BLOCK(NAME, KIND, UPDATE)                                                             \
    namespace {                                                                                            \
    constexpr BlockMethods kGenericMethods =                                                               \
        engine::genericMethods<engine::GenericKind::KIND, engine::catalogue::UPDATE>();                    \
    }                                                                                                      \
    ZEVK_BLOCK(NAME, engine::kGenericSampleTimeParam, kGenericMethods)
