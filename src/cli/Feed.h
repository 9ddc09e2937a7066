#pragma once
// The names to measure, in input order: named files as they are, folders walked
// in name order with their pictures told by content, then the list file. Produced
// on a thread of their own, so that a waiting list never holds back a finished row.

#include "cli/Options.h"

#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

// What the batch waits on: a name arriving, the names ending, a file done.
struct Meeting {
    std::mutex m;
    std::condition_variable cv;
};

struct Entry {
    QByteArray path;
    QString error;     // set when the walk already knows the file can't be measured
    qsizetype top = 0; // found in a walk: the length of the walked folder's name
};

class Feed {
  public:
    Feed(const Options& o, Meeting& meeting);
    ~Feed(); // stops the walk and the list, and waits for them
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    bool listFailed() const { return !m_list.isOpen() && !m_o.filesFrom.isEmpty(); }
    QString listFault() const { return m_listFault; } // why it could not be opened
    bool readFailed() const;                          // the list could not be read to its end
    bool foundNothing() const;                        // a folder named held no picture

    // With meeting.m held: the next name, if one has arrived; ended() once none will.
    std::optional<Entry> take();
    bool ended() const { return m_ended && m_names.empty(); }

  private:
    void run();
    void walk(const QByteArray& top);
    void readList();
    bool give(Entry e); // false once stopped

    const Options& m_o;
    Meeting& m_meeting;
    QFile m_list;
    QString m_listFault;
    std::deque<Entry> m_names; // bounded: the producer waits when it is full
    bool m_ended = false, m_stop = false, m_readFailed = false, m_foundNothing = false;
    std::set<QByteArray> m_walked; // the folders of the current walk, by identity
    std::thread m_thread;
};
