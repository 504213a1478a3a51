// What a block's port would take, learnt by asking the block itself: each
// candidate is offered on a fresh host record with the instance's
// parameters, and the ones the block's method does not refuse are kept.
// Used to explain a refusal; the block keeps no table the tool could read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "tools/zevk/read/model.h"

namespace zevk::cli {

struct PortProbe {
    const host::Deliverable& block;
    const std::vector<SharedArray>& params;
    const host::HostOptions& options;
    bool input = true;
    int port = 0;
};

// The data type ids among candidates the port's set-type method accepts.
std::vector<int> acceptedTypes(const PortProbe& probe, const std::vector<int>& candidates);

// The sizes the port's set-dimensions method accepts, in words: "an N-by-4
// matrix", "a vector of 1 to 3 elements", or a list; empty when none of the
// small sizes tried is accepted.
std::string acceptedShapes(const PortProbe& probe);

}  // namespace zevk::cli
