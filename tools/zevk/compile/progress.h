// Progress of a long compile on standard error: the stage and the instances
// done, rewritten in place. Silent unless standard error is a terminal and
// the model is big enough to wait for.
#pragma once

#include <cstddef>

namespace zevk::cli {

class Progress {
public:
    explicit Progress(size_t instances);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void stage(const char* name);
    // Instances done in the current stage; shown at most a hundred times a stage.
    void done(size_t n) {
        if (on_ && n >= next_) show(n);
    }

private:
    void show(size_t n);

    bool on_ = false;
    size_t total_ = 0;
    size_t next_ = 0;
    const char* stage_ = "";
};

}  // namespace zevk::cli
