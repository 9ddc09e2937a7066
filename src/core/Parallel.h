#pragma once
// Splits a range of rows over the global thread pool when it is large enough to pay.

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdint>
#include <vector>

struct RowSlice {
    int begin = 0;
    int end = 0;
    int index = 0;
};

// Cuts [begin, end) into at most one slice per pool thread, none smaller than
// minRows; the caller gives the row count that makes a slice worth a thread.
inline std::vector<RowSlice> sliceRows(int begin, int end, int minRows) {
    std::vector<RowSlice> out;
    const int rows = std::max(0, end - begin);
    if (rows == 0) return out;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int pieces = std::clamp(rows / std::max(1, minRows), 1, threads);
    const int step = (rows + pieces - 1) / pieces;
    for (int r = begin, i = 0; r < end; r += step, ++i)
        out.push_back({r, std::min(end, r + step), i});
    return out;
}

// Runs fn(slice) for every slice, in parallel when there is more than one.
template <typename Fn> void forEachSlice(std::vector<RowSlice>& slices, Fn fn) {
    if (slices.size() <= 1) {
        for (auto& s : slices) fn(s);
        return;
    }
    QtConcurrent::blockingMap(slices, [&fn](RowSlice& s) { fn(s); });
}
