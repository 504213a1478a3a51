// ZEVK_IdleTask: a function-call output that runs its subsystem as the
// idle task, at a fixed low priority and without a timer. Its four
// parameters are for the code generator only.
#include "blocks/async_task.h"
#include "glue/block.h"

namespace {

constexpr int32_t kNumParams = 4;
constexpr int32_t kIdlePriority = -50;

void mdlInitializeSizes(SimStruct* S) {
    if (!async_task::declareTaskPorts(S, kNumParams)) return;

    async_task::declareTaskWork(S, {.declaresStates = false, .iwork = 0, .pwork = 0});

    ssSetTimeSource(S, 0);
    async_task::setTaskPriority(S, kIdlePriority);
    ssSetOptions(S, kTaskOptions);
}

}  // namespace

ZEVK_BLOCK(ZEVK_IdleTask, kNoSampleTimeParam,
           {.initializeSizes = mdlInitializeSizes,
            .initializeSampleTimes = async_task::mdlInitializeSampleTimes,
            .update = true});
