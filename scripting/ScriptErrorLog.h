// What the host says of script errors no "__G__TRACKBACK__" reports: each
// error in full once, then its repeats (same text, so same place) counted and
// said in one line per window, whatever other errors come in between (a line
// about another error than the last one said names it); what is still
// counted is said when the program ends. Every distinct text is told apart
// until the end, up to a bound far above what a game raises; errors of texts
// past it are counted together.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

class ScriptErrorLog {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // Repeats of one error are said at most once in this many seconds.
    static constexpr double kRepeatWindowSeconds = 5;
    // Distinct texts told apart; errors of later texts share one count.
    static constexpr size_t kMaxTexts = 4096;

    explicit ScriptErrorLog(Clock clock = {});
    // Says what is still counted.
    ~ScriptErrorLog();
    ScriptErrorLog(const ScriptErrorLog&) = delete;
    ScriptErrorLog& operator=(const ScriptErrorLog&) = delete;

    // Logs "[LUA ERROR] <text>" for a new text, else counts it.
    void report(const std::string& text);
    // Says the repeats counted since their last line, if any.
    void flush();

    // The log whose counts the program's end says (its exit, os.exit); null
    // forgets it when it still is that log.
    static void setProcessLog(ScriptErrorLog* log);
    // From a signal handler on the thread that reports, before the process
    // ends at once: the counts, written directly; nothing when the signal
    // came in the middle of a report.
    static void sayCountsFromSignal();

private:
    struct Counted;
    // Counts not said yet, by the start of their window.
    using Pending = std::multimap<double, Counted*>;
    struct Counted {
        std::string text;
        long repeats = 0;
        double windowStart = 0;
        Pending::iterator pending;  // while repeats > 0
    };

    void sayRepeats(Counted& counted, double now);
    void sayOthers(double now);
    // Says the counts whose window has passed.
    void sayDue(double now);

    Clock _clock;
    // In the order first seen; elements never move.
    std::deque<Counted> _counted;
    std::unordered_map<std::string_view, Counted*> _byText;
    Pending _pending;
    // Errors of texts past the bound, counted since their window began.
    long _others = 0;
    double _othersStart = 0;  // when the bound was passed or they were last said
    bool _othersSaid = false;
    // The error the last line was about (null: none, or the texts past the bound).
    const Counted* _lastSaid = nullptr;
    // Set while a report changes the lists.
    volatile bool _busy = false;
};
