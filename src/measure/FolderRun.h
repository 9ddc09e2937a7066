#pragma once
// Pictures measured in the background with pixanta-measure's own batch: the same
// walk, decode and counts, on every core, results handed over in input order.

#include "cli/Batch.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class FolderRun {
  public:
    explicit FolderRun(Options o); // starts at once
    ~FolderRun();                  // stops and waits
    FolderRun(const FolderRun&) = delete;
    FolderRun& operator=(const FolderRun&) = delete;

    void stop() { m_stop = true; }
    // The results finished since the last call, in input order.
    std::vector<FileResult> take();
    bool finished() const { return m_finished; }
    bool stopped() const { return m_stop; }
    const Options& options() const { return m_o; }
    BatchEnd end() const; // once finished

  private:
    const Options m_o;
    std::atomic<bool> m_stop{false}, m_finished{false};
    mutable std::mutex m_mutex;
    std::vector<FileResult> m_ready; // taken every few milliseconds
    BatchEnd m_end;
    std::thread m_thread;
};
