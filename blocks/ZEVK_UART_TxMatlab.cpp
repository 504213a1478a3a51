// ZEVK_UART_TxMatlab: a transmit block taking any number of signals of open
// size and type. Parameters: 0 sample time, 1 one element per input port.
#include "blocks/families/input_typed.h"
#include "blocks/uart.h"

namespace {

// Declares a transmit block with one input port per element of parameter 1, each dynamically sized
// and typed, with direct feedthrough and no outputs. A proposed input type is kept only if it is
// one of six numeric types, and ports still untyped afterwards become uint16.
constexpr int32_t kNumParams = 2;

// Recomputed by every method, so all of them agree on the port count; a three-element parameter 1
// gives ports 0 to 2.
int32_t numInputs(SimStruct* S) { return clampCount(viewParam(S, 1).count); }

void mdlInitializeSizes(SimStruct* S) {
    if (!declareParams(S, kNumParams)) return;

    const int32_t n = numInputs(S);
    if (!ssSetNumInputPorts(S, n)) return;
    for (int32_t i = 0; i < n; ++i) {
        ssSetInputPortWidth(S, i, DYNAMICALLY_SIZED);
        ssSetInputPortDataType(S, i, DYNAMICALLY_TYPED);
        ssSetInputPortDirectFeedThrough(S, i, 1);
    }
    if (!ssSetNumOutputPorts(S, 0)) return;

    ssSetNumSampleTimes(S, 1);
    ssSetOptions(S, kPlainOptions);
}

void mdlSetInputPortDataType(SimStruct* S, int32_t port, DTypeId id) {
    // A port outside that range is reported as an invalid call instead of being typed.
    if (port < 0 || port >= numInputs(S)) {
        ssSetErrorStatus(S, kInvalidInputTypeCall);
        return;
    }
    uart::acceptInputType(S, port, id, {SS_DOUBLE, SS_SINGLE, SS_INT8, SS_UINT8, SS_INT16, SS_UINT16});
}

void mdlSetDefaultPortDataTypes(SimStruct* S) {
    const int32_t n = numInputs(S);
    // Only ports still dynamically typed change; ports already typed are left alone.
    for (int32_t i = 0; i < n; ++i) uart::defaultInputType(S, i, SS_UINT16);
}

}  // namespace

ZEVK_INPUT_TYPED_BLOCK(ZEVK_UART_TxMatlab);
