#pragma once
// Dynamic time warping of two sequences within a band around their diagonal.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvana::authoring {

// The best path's columns for each row: the path visits row i from column first[i] to
// column last[i] (it moves right within a row, down between rows).
struct WarpPath
{
    std::vector<int> first;
    std::vector<int> last;
};

// Aligns rows 0..rows-1 to columns 0..cols-1, from (0, 0) to (rows-1, cols-1), minimising the
// summed cost(row, col) of the cells visited (a diagonal step counts its cell twice, so that
// a path's cost does not depend on how it is made of steps). Only cells within `radius`
// columns of the straight line between the corners are looked at; the radius is widened
// as far as the path needs to stay connected.
template <class Cost>
WarpPath timeWarp(int rows, int cols, int radius, Cost cost)
{
    WarpPath path;
    if (rows <= 0 || cols <= 0)
        return path;
    radius = std::max(radius, (cols + rows - 1) / rows + 1);
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<int> lo(static_cast<std::size_t>(rows)), hi(static_cast<std::size_t>(rows));
    std::vector<std::size_t> offset(static_cast<std::size_t>(rows) + 1, 0);
    for (int i = 0; i < rows; ++i) {
        const long long centre = rows > 1 ? static_cast<long long>(i) * (cols - 1) / (rows - 1) : 0;
        lo[static_cast<std::size_t>(i)] = static_cast<int>(std::max<long long>(0, centre - radius));
        hi[static_cast<std::size_t>(i)] = static_cast<int>(std::min<long long>(cols - 1, centre + radius));
        offset[static_cast<std::size_t>(i) + 1] =
            offset[static_cast<std::size_t>(i)] + static_cast<std::size_t>(hi[static_cast<std::size_t>(i)] - lo[static_cast<std::size_t>(i)] + 1);
    }
    // step[cell]: 0 diagonal, 1 from the row above, 2 from the left, 3 the start.
    std::vector<std::uint8_t> step(offset.back());
    std::vector<float> previous(static_cast<std::size_t>(cols), inf), current(static_cast<std::size_t>(cols), inf);
    for (int i = 0; i < rows; ++i) {
        const int a = lo[static_cast<std::size_t>(i)], b = hi[static_cast<std::size_t>(i)];
        std::fill(current.begin(), current.end(), inf);
        std::uint8_t *rowSteps = &step[offset[static_cast<std::size_t>(i)]];
        for (int j = a; j <= b; ++j) {
            const float c = static_cast<float>(cost(i, j));
            float best = inf;
            std::uint8_t how = 3;
            if (i == 0 && j == 0) {
                best = c;
            } else {
                if (i > 0 && j > 0 && previous[static_cast<std::size_t>(j) - 1] + 2 * c < best) {
                    best = previous[static_cast<std::size_t>(j) - 1] + 2 * c;
                    how = 0;
                }
                if (i > 0 && previous[static_cast<std::size_t>(j)] + c < best) {
                    best = previous[static_cast<std::size_t>(j)] + c;
                    how = 1;
                }
                if (j > 0 && current[static_cast<std::size_t>(j) - 1] + c < best) {
                    best = current[static_cast<std::size_t>(j) - 1] + c;
                    how = 2;
                }
            }
            current[static_cast<std::size_t>(j)] = best;
            rowSteps[j - a] = how;
        }
        std::swap(previous, current);
    }

    path.first.assign(static_cast<std::size_t>(rows), cols);
    path.last.assign(static_cast<std::size_t>(rows), -1);
    int i = rows - 1, j = cols - 1;
    for (;;) {
        auto &f = path.first[static_cast<std::size_t>(i)];
        auto &l = path.last[static_cast<std::size_t>(i)];
        f = std::min(f, j);
        l = std::max(l, j);
        const std::uint8_t how = step[offset[static_cast<std::size_t>(i)] + static_cast<std::size_t>(j - lo[static_cast<std::size_t>(i)])];
        if (how == 3)
            break;
        if (how == 0) {
            --i;
            --j;
        } else if (how == 1) {
            --i;
        } else {
            --j;
        }
    }
    return path;
}

} // namespace korvana::authoring
