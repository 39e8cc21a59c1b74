/*
 * Turns a stream of error texts into few log lines. report looks the text up: a new one is logged
 * at once, a known one only raises its count and, at the first repeat, enters a queue ordered by
 * window start. No timer runs, so counts whose window has passed are said by the next report, by
 * flush, or at the end of the process. That last step reaches the log through one process-wide
 * pointer, either from an exit function or from a signal handler, which a busy flag keeps away
 * from half-changed lists.
 */
#include "ScriptErrorLog.h"

#include "LuaErrors.h"
#include "ScriptInterrupt.h"
#include "base/Ref.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using script_interrupt::writeOut;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first line of an error: its place and message, without the traceback.
std::string_view firstLine(const std::string& text)
{
    return std::string_view(text).substr(0, text.find('\n'));
}

long wholeSeconds(double seconds) { return std::lround(std::max(seconds, 0.0)); }

std::atomic<ScriptErrorLog*> s_processLog{nullptr};

void flushProcessLog()
{
    if (ScriptErrorLog* log = s_processLog.load())
        log->flush();
}

// Used in the signal handler, so it formats into a local array without allocating. Digits are
// filled in from the end: 120 stores '0', '2', '1' backwards. The do loop makes 0 come out as "0",
// and a negative value is written as 0 too.
void writeNumber(long value)
{
    char digits[24];
    size_t at = sizeof digits;
    unsigned long rest = value < 0 ? 0 : static_cast<unsigned long>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    writeOut(std::string_view(digits + at, sizeof digits - at));
}

} // namespace

ScriptErrorLog::ScriptErrorLog(Clock clock) : _clock(clock ? std::move(clock) : Clock(steadySeconds)) {}

// The pointer is cleared only when it still names this log, so a log set later stays registered.
// Afterwards the exit function can't reach the destroyed object.
ScriptErrorLog::~ScriptErrorLog()
{
    ScriptErrorLog* self = this;
    s_processLog.compare_exchange_strong(self, nullptr);
    flush();
}

void ScriptErrorLog::report(const std::string& text)
{
    const double now = _clock();
    _busy = true;
    const auto found = _byText.find(text);
    if (found != _byText.end()) {
        Counted& counted = *found->second;
        // Only the first repeat since the last line files the entry; later ones just count. For an
        // error logged at second 0 and raised again at 1, 2 and 6, the last finds 6 - 0 >= 5, says
        // 3 repeats in 6 s and starts a new window at 6.
        if (counted.repeats++ == 0)
            counted.pending = _pending.emplace(counted.windowStart, &counted);
        if (now - counted.windowStart >= kRepeatWindowSeconds)
            sayRepeats(counted, now);
        sayDue(now);
        _busy = false;
        return;
    }
    sayDue(now);
    if (_counted.size() < kMaxTexts) {
        cc::log(lua_texts::kScriptError, text.c_str());
        // The map's key is a view, so it must point into the stored copy and not into the caller's
        // text. The deque keeps that copy in place as it grows.
        _counted.push_back(Counted{text, 0, now, _pending.end()});
        _byText.emplace(_counted.back().text, &_counted.back());
        _lastSaid = &_counted.back();
    } else {
        if (_others == 0 && !_othersSaid)
            _othersStart = now;  // the window of the first text past the bound
        ++_others;
    }
    _busy = false;
}

void ScriptErrorLog::flush()
{
    const double now = _clock();
    _busy = true;
    // Ends because sayRepeats removes the entry it was given from the queue.
    while (!_pending.empty())
        sayRepeats(*_pending.begin()->second, now);
    if (_others > 0)
        sayOthers(now);
    _busy = false;
}

void ScriptErrorLog::sayDue(double now)
{
    // The first entry has the oldest window, so the loop can stop at the first one that is not
    // due.
    while (!_pending.empty() && now - _pending.begin()->first >= kRepeatWindowSeconds)
        sayRepeats(*_pending.begin()->second, now);
    if (_others > 0 && now - _othersStart >= kRepeatWindowSeconds)
        sayOthers(now);
}

// Needs an entry that is in the queue with repeats above 0, since it erases through the stored
// iterator.
void ScriptErrorLog::sayRepeats(Counted& counted, double now)
{
    // "The same error" is the one said last; another is named.
    const std::string named = &counted == _lastSaid ? std::string() : ": " + std::string(firstLine(counted.text));
    cc::log(lua_texts::kScriptErrorRepeats, counted.repeats, counted.repeats == 1 ? "time" : "times",
            wholeSeconds(now - counted.windowStart), named.c_str());
    _lastSaid = &counted;
    counted.repeats = 0;
    counted.windowStart = now;
    _pending.erase(counted.pending);
    counted.pending = _pending.end();
}

void ScriptErrorLog::sayOthers(double now)
{
    cc::log(lua_texts::kScriptErrorOthers, _others, _others == 1 ? "error" : "errors",
            wholeSeconds(now - _othersStart), static_cast<long>(kMaxTexts));
    // With no last error set, the next repeat line names its error even if it was the one said
    // before this line.
    _lastSaid = nullptr;
    _others = 0;
    _othersStart = now;
    _othersSaid = true;
}

void ScriptErrorLog::setProcessLog(ScriptErrorLog* log)
{
    // A static local, so the exit function is registered once, at the first call, however often
    // the log is changed.
    static const bool registered = std::atexit(flushProcessLog) == 0;
    (void)registered;
    s_processLog.store(log);
}

// Only reads the log and resets no count. It writes through writeOut instead of cc::log, and so
// has to repeat the log's wording by hand.
void ScriptErrorLog::sayCountsFromSignal()
{
    const ScriptErrorLog* log = s_processLog.load();
    if (!log || log->_busy)
        return;
    const double now = log->_clock();
    // The words of lua_texts::kScriptErrorRepeats.
    for (const auto& entry : log->_pending) {
        const Counted& counted = *entry.second;
        writeOut("[LUA ERROR] the same error ");
        writeNumber(counted.repeats);
        writeOut(counted.repeats == 1 ? " more time in the last " : " more times in the last ");
        writeNumber(wholeSeconds(now - counted.windowStart));
        writeOut(" s");
        if (&counted != log->_lastSaid) {
            writeOut(": ");
            writeOut(firstLine(counted.text));
        }
        writeOut("\n");
    }
    // The words of lua_texts::kScriptErrorOthers.
    if (log->_others > 0) {
        writeOut("[LUA ERROR] ");
        writeNumber(log->_others);
        writeOut(log->_others == 1 ? " more error in the last " : " more errors in the last ");
        writeNumber(wholeSeconds(now - log->_othersStart));
        writeOut(" s, of texts past the first ");
        writeNumber(static_cast<long>(kMaxTexts));
        writeOut(" told apart\n");
    }
}
