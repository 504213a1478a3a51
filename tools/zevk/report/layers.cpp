#include "tools/zevk/report/layers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zevk::cli {

namespace {

constexpr double kColumnGap = 80;  // room for a line's label
constexpr double kBoxGap = 14;
constexpr double kPartGap = 30;
constexpr size_t kColumnsUnfolded = 12;

// The arrows out of (or into) each box, as one array.
struct Adjacency {
    std::vector<size_t> start, item;
    Adjacency(size_t n, const std::vector<Arrow>& arrows, bool forward) : start(n + 1, 0), item(arrows.size()) {
        for (const Arrow& a : arrows) ++start[(forward ? a.from : a.to) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<size_t> at(start.begin(), start.end() - 1);
        for (const Arrow& a : arrows) item[at[forward ? a.from : a.to]++] = forward ? a.to : a.from;
    }
    template <class F>
    void each(size_t v, F f) const {
        for (size_t k = start[v]; k < start[v + 1]; ++k) f(item[k]);
    }
};

size_t root(std::vector<size_t>& parent, size_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
}

}  // namespace

std::vector<size_t> partsOf(size_t boxes, const std::vector<Arrow>& arrows) {
    std::vector<size_t> parent(boxes);
    std::iota(parent.begin(), parent.end(), 0);
    for (const Arrow& a : arrows) {
        const size_t ra = root(parent, a.from), rb = root(parent, a.to);
        parent[std::max(ra, rb)] = std::min(ra, rb);
    }
    for (size_t v = 0; v < boxes; ++v) parent[v] = root(parent, v);
    return parent;
}

Placement placeInLayers(const std::vector<Box>& boxes, const std::vector<Arrow>& arrows) {
    const size_t n = boxes.size();
    Placement p;
    p.x.assign(n, 0);
    p.y.assign(n, 0);
    const Adjacency succ(n, arrows, true), pred(n, arrows, false);

    const std::vector<size_t> firstOf = partsOf(n, arrows);

    // Columns: a box stands right of every box with an arrow into it that
    // was placed before it. Where only loops are left, the first box still
    // waiting starts again; the arrows back into it point left.
    std::vector<long> waiting(n, 0);
    for (const Arrow& a : arrows) ++waiting[a.to];
    std::vector<size_t> column(n, 0), order, queue;
    std::vector<char> queued(n, 0), placed(n, 0);
    order.reserve(n);
    queue.reserve(n);
    for (size_t v = 0; v < n; ++v) {
        if (waiting[v] == 0) queue.push_back(v), queued[v] = 1;
    }
    size_t head = 0, next = 0;
    while (order.size() < n) {
        if (head == queue.size()) {
            while (queued[next]) ++next;
            queue.push_back(next);
            queued[next] = 1;
        }
        const size_t v = queue[head++];
        pred.each(v, [&](size_t u) {
            if (placed[u]) column[v] = std::max(column[v], column[u] + 1);
        });
        placed[v] = 1;
        order.push_back(v);
        succ.each(v, [&](size_t w) {
            if (--waiting[w] == 0 && !queued[w]) queue.push_back(w), queued[w] = 1;
        });
    }

    // The boxes of each part in the order they were placed.
    std::vector<size_t> partOf(n), partStart;
    for (size_t v = 0; v < n; ++v) {
        if (firstOf[v] == v) partOf[v] = partStart.size(), partStart.push_back(0);
    }
    for (size_t v = 0; v < n; ++v) partOf[v] = partOf[firstOf[v]];
    p.parts = partStart.size();
    partStart.assign(p.parts + 1, 0);
    for (size_t v = 0; v < n; ++v) ++partStart[partOf[v] + 1];
    std::partial_sum(partStart.begin(), partStart.end(), partStart.begin());
    std::vector<size_t> members(n), at(partStart.begin(), partStart.end() - 1);
    for (size_t v : order) members[at[partOf[v]]++] = v;

    std::vector<double> partWidth(p.parts), partHeight(p.parts), key(n), slot(n);
    for (size_t part = 0; part < p.parts; ++part) {
        const auto first = members.begin() + static_cast<std::ptrdiff_t>(partStart[part]);
        const auto last = members.begin() + static_cast<std::ptrdiff_t>(partStart[part + 1]);
        size_t columns = 0;
        for (auto it = first; it != last; ++it) columns = std::max(columns, column[*it] + 1);
        std::vector<std::vector<size_t>> boxesIn(columns);
        for (auto it = first; it != last; ++it) boxesIn[column[*it]].push_back(*it);
        // One sweep left to right: a box goes near the boxes that feed it.
        for (size_t c = 0; c < columns; ++c) {
            auto& col = boxesIn[c];
            for (size_t k = 0; k < col.size(); ++k) {
                double sum = 0;
                size_t count = 0;
                pred.each(col[k], [&](size_t u) {
                    if (column[u] < c) sum += slot[u], ++count;
                });
                key[col[k]] = count ? sum / static_cast<double>(count) : static_cast<double>(k);
            }
            std::stable_sort(col.begin(), col.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
            for (size_t k = 0; k < col.size(); ++k) slot[col[k]] = static_cast<double>(k);
        }
        // A long part is folded into rows of about as many columns as rows.
        const size_t perRow =
            columns <= kColumnsUnfolded
                ? columns
                : std::max(kColumnsUnfolded, static_cast<size_t>(std::ceil(std::sqrt(2.0 * static_cast<double>(columns)))));
        if (perRow < columns) ++p.folded;
        double rowTop = 0, width = 0;
        for (size_t c0 = 0; c0 < columns; c0 += perRow) {
            double left = 0, rowHeight = 0;
            for (size_t c = c0; c < std::min(columns, c0 + perRow); ++c) {
                double top = rowTop, colWidth = 0;
                for (size_t v : boxesIn[c]) {
                    p.x[v] = left;
                    p.y[v] = top;
                    top += boxes[v].height + kBoxGap;
                    colWidth = std::max(colWidth, boxes[v].width);
                }
                rowHeight = std::max(rowHeight, top - rowTop);
                left += colWidth + kColumnGap;
            }
            width = std::max(width, left - kColumnGap);
            rowTop += rowHeight + kPartGap;
        }
        partWidth[part] = width;
        partHeight[part] = rowTop - kPartGap - kBoxGap;
    }

    // The parts in rows about as wide as the whole is tall.
    double area = 0, widest = 0;
    for (size_t part = 0; part < p.parts; ++part) {
        area += (partWidth[part] + kPartGap) * (partHeight[part] + kPartGap);
        widest = std::max(widest, partWidth[part]);
    }
    const double rowWidth = std::max(widest, std::sqrt(area) * 1.5);
    double left = 0, top = 0, rowHeight = 0;
    for (size_t part = 0; part < p.parts; ++part) {
        if (left > 0 && left + partWidth[part] > rowWidth) {
            top += rowHeight + kPartGap;
            left = rowHeight = 0;
        }
        for (size_t k = partStart[part]; k < partStart[part + 1]; ++k) {
            p.x[members[k]] += left;
            p.y[members[k]] += top;
        }
        p.width = std::max(p.width, left + partWidth[part]);
        rowHeight = std::max(rowHeight, partHeight[part]);
        left += partWidth[part] + kPartGap;
    }
    p.height = top + rowHeight;
    return p;
}

}  // namespace zevk::cli
