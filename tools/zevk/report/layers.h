// A layered placement of our own for diagrams too big for Graphviz's dot,
// whose ranking and crossing reduction grow faster than the graph: linear
// in boxes and lines, so that any model the compile accepts gets a picture.
#pragma once

#include <cstddef>
#include <vector>

namespace zevk::cli {

struct Box {
    double width = 0, height = 0;
};

struct Arrow {
    size_t from = 0, to = 0;
};

struct Placement {
    std::vector<double> x, y;  // the top-left corner of each box
    double width = 0, height = 0;
    size_t parts = 0;   // groups of boxes joined by arrows
    size_t folded = 0;  // parts too long for one row of columns
};

// The group of boxes that arrows join each box to, named by its first box.
std::vector<size_t> partsOf(size_t boxes, const std::vector<Arrow>& arrows);

// Each group of boxes that arrows join is laid out in columns, left to
// right along the arrows (an arrow that closes a loop is left to point
// back); a group of more columns than fit is folded into rows of columns.
// The groups are placed in rows, in the order of their first box.
Placement placeInLayers(const std::vector<Box>& boxes, const std::vector<Arrow>& arrows);

}  // namespace zevk::cli
