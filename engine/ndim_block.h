// An N-dimensional block is its name and two options words: the one it
// declares, and the one it declares instead once the dialog lists an output.
//
//   ZEVK_NDIM_BLOCK(ZEVK_C_function_Call, 0x2001006u, 0x20u);
#pragma once

#include "engine/ndim_ports.h"
#include "glue/block.h"

#define ZEVK_NDIM_BLOCK(NAME, OPTIONS, WITH_OUTPUTS)                                              \
    ZEVK_BLOCK(NAME, engine::kNdimSampleTimeParam,                                                \
               {.initializeSizes = engine::ndimInitializeSizes<OPTIONS, WITH_OUTPUTS>,            \
                .terminate = engine::ndimTerminate,                                               \
                .update = true,                                                                   \
                .setInputPortDimensionInfo = engine::ndimSetInputPortDimensionInfo,               \
                .setOutputPortDimensionInfo = engine::ndimSetOutputPortDimensionInfo,             \
                .setDefaultPortDimensionInfo = engine::ndimSetDefaultPortDimensionInfo})
