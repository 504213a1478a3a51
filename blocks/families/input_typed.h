// Blocks whose inputs settle their data types with methods of their own: the
// block source defines mdlInitializeSizes, mdlSetInputPortDataType and
// mdlSetDefaultPortDataTypes; the sample time is parameter 0 and the update
// is empty.
#pragma once

#include "glue/block.h"

#define ZEVK_INPUT_TYPED_BLOCK(NAME)                                                              \
    ZEVK_BLOCK(NAME, 0,                                                                           \
               {.initializeSizes = mdlInitializeSizes,                                            \
                .update = true,                                                                   \
                .setInputPortDataType = mdlSetInputPortDataType,                                  \
                .setDefaultPortDataTypes = mdlSetDefaultPortDataTypes})
