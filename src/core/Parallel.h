#pragma once
// Splits a range of rows over the global thread pool when it is large enough to pay.

#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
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

// Runs fn(i) for every i in [0, n): the calling thread and up to one pool thread
// a core take the next index as they come free, so that a slow thread holds
// none of the rest up. (QtConcurrent's map costs more to start than short jobs
// take.)
template <typename Fn> void parallelFor(size_t n, Fn fn) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < n;) fn(i);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = int(std::min<size_t>(n, size_t(std::max(1, pool->maxThreadCount())))) - 1;
    QSemaphore finished;
    for (int t = 0; t < helpers; ++t)
        pool->start([&] {
            work();
            finished.release();
        });
    work();
    finished.acquire(std::max(0, helpers));
}

// Runs fn(w) for w in [0, n): the calling thread as 0 and pool threads for the
// rest, each as it gets a thread; fn shares out the work itself, so one that
// starts late finds little or none left.
template <typename Fn> void forEachWorker(int n, Fn fn) {
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore finished;
    for (int w = 1; w < n; ++w)
        pool->start([&fn, &finished, w] {
            fn(w);
            finished.release();
        });
    fn(0);
    finished.acquire(std::max(0, n - 1));
}
