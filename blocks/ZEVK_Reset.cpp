// ZEVK_Reset: a sink that takes any signal; parameter 0 is its sample time.
#include "blocks/families/input_typed.h"
#include "glue/params.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace {

void mdlInitializeSizes(SimStruct* S) {
    if (!declareParams(S, 1)) return;
    if (!ssSetNumInputPorts(S, 1)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetInputPortDirectFeedThrough(S, 0, 1);
    if (!ssSetNumOutputPorts(S, 0)) return;
    ssSetNumSampleTimes(S, 1);
}

// Whatever type drives the reset is fine by it.
void mdlSetInputPortDataType(SimStruct* S, int32_t port, DTypeId id) {
    if (port != 0) {
        ssSetErrorStatus(S, kInvalidInputTypeCall);
        return;
    }
    ssSetInputPortDataType(S, 0, id);
}

void mdlSetDefaultPortDataTypes(SimStruct* S) {
    if (ssGetInputPortDataType(S, 0) == DYNAMICALLY_TYPED) ssSetInputPortDataType(S, 0, SS_BOOLEAN);
}

}  // namespace

ZEVK_INPUT_TYPED_BLOCK(ZEVK_Reset);
