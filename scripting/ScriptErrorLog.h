// What the host says of script errors no "__G__TRACKBACK__" reports: each
// error in full once, then its repeats (same text, so same place) counted and
// said in one line per window, whatever other errors come in between (a line
// about another error than the last one said names it); what is still
// counted is said when the program ends.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

class ScriptErrorLog {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;
    // Repeats of one error are said at most once in this many seconds; an
    // error not seen for this long is said in full again.
    static constexpr double kRepeatWindowSeconds = 5;
    // Distinct errors counted at once: the one seen longest ago makes room.
    static constexpr size_t kMaxCounted = 64;

    explicit ScriptErrorLog(Clock clock = {});
    // Says what is still counted.
    ~ScriptErrorLog();
    ScriptErrorLog(const ScriptErrorLog&) = delete;
    ScriptErrorLog& operator=(const ScriptErrorLog&) = delete;

    // Logs "[LUA ERROR] <text>", or counts it when it came within the window.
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
    struct Counted {
        std::string text;
        long repeats = 0;
        double windowStart = 0;
        double lastSeen = 0;
    };
    using Entry = std::list<Counted>::iterator;

    void sayRepeats(Counted& counted, double now);
    void forget(Entry entry, double now);

    Clock _clock;
    // Least recently seen first.
    std::list<Counted> _counted;
    std::unordered_map<std::string_view, Entry> _byText;
    // The error the last line was about.
    std::string _lastSaid;
    // Set while a report changes the lists.
    volatile bool _busy = false;
};
