// ZEVK_PWM_HighSpeed: a high-speed PWM generator. Parameters: 0 sample
// time, 1/2 input/output data type ids, 3/4 input/output widths, 5/6 trigger
// work vector data type ids and widths, 7 option bits (0: boolean input,
// 1: boolean output). Ids and widths are passed to the host as they stand.
#include <stdio.h>

#include "engine/port_codes.h"
#include "glue/block.h"
#include "glue/params.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace {

constexpr int32_t kNumParams = 8;
constexpr int32_t kOptimOpts = 2;
constexpr int32_t kTriggerUsage = 1;
// A width the dialog did not list reads as open.
constexpr double kMissingWidth = -1.0;
// Room for "ZEVK_undefined" and any 32-bit number.
constexpr size_t kNameSlot = 32;

void releaseNames(SimStruct* S) {
    glueFreeBlockData(S, ssGetUserData(S));
    ssSetUserData(S, nullptr);
}

// The host keeps pointers to the names, so they live in block data until
// terminate; one slot per work vector the host actually made.
void declareTriggerWork(SimStruct* S) {
    const ParamView types = viewParam(S, 5);
    const ParamView widths = viewParam(S, 6);
    const int32_t listed = clampCount(types.count);
    ssSetNumDWork(S, listed);
    const int32_t made = ssGetNumDWork(S);
    const int32_t count = made < listed ? (made > 0 ? made : 0) : listed;

    releaseNames(S);
    char* names = nullptr;
    if (count > 0) {
        names = static_cast<char*>(glueAllocBlockData(S, static_cast<size_t>(count) * kNameSlot));
        ssSetUserData(S, names);
    }
    for (int32_t i = 0; i < count; ++i) {
        const double width = widths.at(static_cast<size_t>(i), kMissingWidth);
        ssSetDWorkUsageType(S, i, kTriggerUsage);
        ssSetDWorkDataType(S, i, truncToInt32(types.at(static_cast<size_t>(i))));
        ssSetDWorkWidth(S, i, truncToInt32(width));
        if (!names) continue;
        char* slot = names + static_cast<size_t>(i) * kNameSlot;
        const unsigned number = static_cast<unsigned>(i) + 1u;
        if (width == 1.0) {
            snprintf(slot, kNameSlot, kTriggerIndexFormat, number);
        } else if (width > 1.0) {
            snprintf(slot, kNameSlot, kTriggerListFormat, number);
        } else {
            snprintf(slot, kNameSlot, kUndefinedWorkFormat, number);
        }
        ssSetDWorkName(S, i, slot);
    }
}

// The listed ports of one side, ids and widths as they stand, then the
// extra boolean port. False when the host refused the port count.
bool declareSide(SimStruct* S, const engine::PortSide& side, int typesParam, int widthsParam, int32_t extra) {
    const ParamView types = viewParam(S, typesParam);
    const ParamView widths = viewParam(S, widthsParam);
    const int32_t count = clampCount(types.count);
    if (!side.setNumPorts(S, count + extra)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        side.setWidth(S, i, truncToInt32(widths.at(k, kMissingWidth)));
        if (side.input) ssSetInputPortDirectFeedThrough(S, i, 1);
        side.setType(S, i, truncToInt32(types.at(k)));
        if (side.input) {
            ssSetInputPortOptimOpts(S, i, kOptimOpts);
            ssSetInputPortOverWritable(S, i, 1);
        } else {
            ssSetOutputPortOptimOpts(S, i, kOptimOpts);
        }
    }
    if (extra) engine::declareExtraPort(S, side, count, engine::ExtraOrder::WidthFirst);
    return true;
}

void mdlInitializeSizes(SimStruct* S) {
    if (!declareParams(S, kNumParams)) return;

    declareTriggerWork(S);

    const engine::OptionBits bits = engine::optionBits(viewParam(S, 7));
    if (!declareSide(S, engine::kInputSide, 1, 3, bits.extraInput)) return;
    if (!declareSide(S, engine::kOutputSide, 2, 4, bits.extraOutput)) return;

    ssSetNumSampleTimes(S, 1);
    ssSetOptions(S, kPlainOptions);
}

void mdlTerminate(SimStruct* S) { releaseNames(S); }

}  // namespace

ZEVK_BLOCK(ZEVK_PWM_HighSpeed, 0,
           {.initializeSizes = mdlInitializeSizes, .terminate = mdlTerminate, .update = true});
