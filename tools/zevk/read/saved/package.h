// The parts of a package, from a zip (.slx) or a text package (.mdl), read
// into a SavedModel.
#pragma once

#include <string>

#include "tools/zevk/read/saved/read_saved.h"

namespace zevk::cli::saved {

class Parts {
public:
    virtual ~Parts() = default;
    // Names without a leading '/': "simulink/blockdiagram.xml".
    virtual bool contains(const std::string& name) const = 0;
    virtual std::string read(const std::string& name) = 0;
};

SavedModel readPackage(Parts& parts, Form form, const std::string& file, const Limits& limits);

}  // namespace zevk::cli::saved
