// An N-dimensional block is its name and two options words (glue/protocol.h):
// the one it declares, and the one it declares instead once the dialog
// lists an output.
//
//   ZEVK_NDIM_BLOCK(ZEVK_C_function_Call, kPinOptions, kCallOutputOptions);
#pragma once

#include "engine/ndim_ports.h"
#include "glue/block.h"
#include "glue/protocol.h"

#define ZEVK_NDIM_BLOCK(NAME, OPTIONS, WITH_OUTPUTS)                                              \
    ZEVK_BLOCK(NAME, engine::kNdimSampleTimeParam,                                                \
               {.initializeSizes = engine::ndimInitializeSizes<OPTIONS, WITH_OUTPUTS>,            \
                .terminate = engine::ndimTerminate,                                               \
                .update = true,                                                                   \
                .setInputPortDimensionInfo = engine::ndimSetInputPortDimensionInfo,               \
                .setOutputPortDimensionInfo = engine::ndimSetOutputPortDimensionInfo,             \
                .setDefaultPortDimensionInfo = engine::ndimSetDefaultPortDimensionInfo})
