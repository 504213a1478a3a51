// ZEVK_UART_Rx: the receive side of a UART. Parameters: 0 sample time,
// 1 leading output (a scalar port ahead of the data port), 2 data width
// (negative: open), 3 option bits (0: boolean input, 1: boolean output).
#include "blocks/uart.h"
#include "glue/block.h"

namespace {

constexpr int32_t kNumParams = 4;
// Width given to an open data port when no dimension method settled it.
constexpr int32_t kDefaultDataWidth = 10;

// Any non-zero setting means the leading port: one layout per value keeps
// every registered port configured.
int32_t dataPort(SimStruct* S) { return uart::setting(S, 1) != 0 ? 1 : 0; }

void mdlInitializeSizes(SimStruct* S) {
    if (!declareParams(S, kNumParams)) return;

    const engine::OptionBits bits = engine::optionBits(viewParam(S, 3));
    // The only possible input is the extra boolean one, so the count is 0 or 1.
    if (!ssSetNumInputPorts(S, bits.extraInput)) return;
    if (bits.extraInput) engine::declareExtraPort(S, engine::kInputSide, 0, engine::ExtraOrder::WidthFirst);

    const int32_t data = dataPort(S);
    // Outputs in order: the leading port if set, the data port, then the extra boolean port;
    // setting 1 with bit 1 gives three, with data at 1 and boolean at 2.
    if (!ssSetNumOutputPorts(S, data + 1 + bits.extraOutput)) return;
    if (data != 0) {
        // The leading port is a dynamically typed scalar, settled through mdlSetOutputPortDataType
        // or defaulted to uint16.
        ssSetOutputPortDataType(S, 0, DYNAMICALLY_TYPED);
        ssSetOutputPortWidth(S, 0, 1);
    }
    const int32_t width = uart::setting(S, 2);
    // A negative width, such as -1, leaves the data port open until the dimension methods or the
    // default of 10 set it.
    ssSetOutputPortWidth(S, data, width < 0 ? DYNAMICALLY_SIZED : width);
    ssSetOutputPortDataType(S, data, SS_UINT8);
    if (bits.extraOutput) engine::declareExtraPort(S, engine::kOutputSide, data + 1, engine::ExtraOrder::TypeFirst);

    ssSetNumSampleTimes(S, 1);
    ssSetOptions(S, kPlainOptions);
}

// The data port takes int8 or uint8, the leading port 16-bit types as well; a call for any other
// port, including the extra boolean output, is an error.
void mdlSetOutputPortDataType(SimStruct* S, int32_t port, DTypeId id) {
    const int32_t data = dataPort(S);
    if (port == data) {
        uart::acceptOutputType(S, port, id, {SS_INT8, SS_UINT8});
    } else if (data != 0 && port == 0) {
        uart::acceptOutputType(S, port, id, {SS_INT8, SS_UINT8, SS_INT16, SS_UINT16});
    } else {
        ssSetErrorStatus(S, kInvalidOutputTypeCall);
    }
}

void mdlSetDefaultPortDataTypes(SimStruct* S) {
    const int32_t data = dataPort(S);
    if (data != 0) uart::defaultOutputType(S, 0, SS_UINT16);
    uart::defaultOutputType(S, data, SS_UINT8);
}

// Dimensions passed in are set as they stand, with no check.
void mdlSetInputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* dims) {
    ssSetInputPortDimensionInfo(S, port, dims);
}

void mdlSetOutputPortDimensionInfo(SimStruct* S, int32_t port, const DimsInfo_T* dims) {
    ssSetOutputPortDimensionInfo(S, port, dims);
}

void mdlSetDefaultPortDimensionInfo(SimStruct* S) {
    const int32_t data = dataPort(S);
    // Only an open width is replaced; a width given in parameter 2 stays.
    if (ssGetOutputPortWidth(S, data) == DYNAMICALLY_SIZED) ssSetOutputPortWidth(S, data, kDefaultDataWidth);
}

}  // namespace

ZEVK_BLOCK(ZEVK_UART_Rx, 0,
           {.initializeSizes = mdlInitializeSizes,
            .update = true,
            .setInputPortDataType = glueNothingPortType,
            .setOutputPortDataType = mdlSetOutputPortDataType,
            .setDefaultPortDataTypes = mdlSetDefaultPortDataTypes,
            .setInputPortDimensionInfo = mdlSetInputPortDimensionInfo,
            .setOutputPortDimensionInfo = mdlSetOutputPortDimensionInfo,
            .setDefaultPortDimensionInfo = mdlSetDefaultPortDimensionInfo});
