/*
 * Runs measureInputs on a thread of its own and hands its results over through a vector guarded by
 * a mutex.
 */
#include "measure/FolderRun.h"

FolderRun::FolderRun(Options o) : m_o(std::move(o)) {
    m_thread = std::thread([this] {
        const BatchEnd end = measureInputs(m_o, [this](FileResult&& r, bool) {
            if (m_stop) return false;
            std::lock_guard g(m_mutex);
            m_ready.push_back(std::move(r));
            return true;
        });
        {
            std::lock_guard g(m_mutex);
            m_end = end;
        }
        // Set last, so that whoever sees finished() finds m_end and all the results in place.
        m_finished = true;
    });
}

FolderRun::~FolderRun() {
    m_stop = true;
    m_thread.join();
}

std::vector<FileResult> FolderRun::take() {
    std::lock_guard g(m_mutex);
    return std::exchange(m_ready, {});
}

BatchEnd FolderRun::end() const {
    std::lock_guard g(m_mutex);
    return m_end;
}
