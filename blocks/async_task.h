// What the interrupt and idle-task blocks share: a single function-call
// output that drives an asynchronous task, and a sample time inherited from
// whatever triggers it.
#pragma once

#include "glue/params.h"
#include "glue/protocol.h"
#include "glue/ssops.h"

namespace async_task {

// Host flag bits of the sizes method (19..22 := 0b0010) and of the
// sample-time method (11..12 := 0b01).
inline constexpr int kSizesFlagsFirstBit = 19;
inline constexpr int kSizesFlagsWidth = 4;
inline constexpr uint32_t kSizesFlagsValue = 0x2u;
inline constexpr int kSampleFlagsFirstBit = 11;
inline constexpr int kSampleFlagsWidth = 2;
inline constexpr uint32_t kSampleFlagsValue = 0x1u;

// Parameter count, no inputs, the function-call output and the sizes flag
// bits. False when the host refused something and the block must stop.
inline bool declareTaskPorts(SimStruct* S, int32_t numParams) {
    if (!declareParams(S, numParams)) return false;
    if (!ssSetNumInputPorts(S, 0)) return false;
    if (!ssSetNumOutputPorts(S, 1)) return false;
    ssSetOutputPortWidth(S, 0, 1);
    ssSetOutputPortDataType(S, 0, SS_FCN_CALL);
    ssSetSizesFlagsField(S, kSizesFlagsFirstBit, kSizesFlagsWidth, kSizesFlagsValue);
    return true;
}

// The one sample time and the work counts of a task block; only a block
// that declares its (zero) state counts names them.
struct TaskWork {
    bool declaresStates;
    int32_t iwork;
    int32_t pwork;
};

inline void declareTaskWork(SimStruct* S, TaskWork w) {
    ssSetNumSampleTimes(S, 1);
    if (w.declaresStates) {
        ssSetNumContStates(S, 0);
        ssSetNumDiscStates(S, 0);
    }
    ssSetNumIWork(S, w.iwork);
    ssSetNumRWork(S, 0);
    ssSetNumPWork(S, w.pwork);
    ssSetNumModes(S, 0);
    ssSetNumNonsampledZCs(S, 0);
}

inline void setTaskPriority(SimStruct* S, int32_t priority) {
    const int32_t priorities[1] = {priority};  // the host copies it
    ssSetAsyncTaskPriorities(S, 1, priorities);
}

inline void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, -1.0);
    ssSetOffsetTime(S, 0, 1.0);
    ssSetCallSystemOutput(S, 0);
    ssSetSizesFlagsField(S, kSampleFlagsFirstBit, kSampleFlagsWidth, kSampleFlagsValue);
}

}  // namespace async_task
