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
    // Errors not seen for a window: their counts are said, and they are new again.
    while (!_counted.empty() && now - _counted.front().lastSeen >= kRepeatWindowSeconds)
        forget(_counted.begin(), now);
    const auto found = _byText.find(text);
    if (found != _byText.end()) {
        Counted& counted = *found->second;
        ++counted.repeats;
        counted.lastSeen = now;
        _counted.splice(_counted.end(), _counted, found->second);
        if (now - counted.windowStart >= kRepeatWindowSeconds)
            sayRepeats(counted, now);
    } else {
        cc::log(lua_texts::kScriptError, text.c_str());
        _lastSaid = text;
        if (_counted.size() >= kMaxCounted)
            forget(_counted.begin(), now);
        _counted.push_back(Counted{text, 0, now, now});
        _byText.emplace(_counted.back().text, std::prev(_counted.end()));
    }
    _busy = false;
}

void ScriptErrorLog::flush()
{
    const double now = _clock();
    _busy = true;
    for (Counted& counted : _counted)
        if (counted.repeats > 0)
            sayRepeats(counted, now);
    _busy = false;
}

void ScriptErrorLog::sayRepeats(Counted& counted, double now)
{
    // "The same error" is the one said last; another is named.
    const std::string named = counted.text == _lastSaid ? std::string() : ": " + std::string(firstLine(counted.text));
    cc::log(lua_texts::kScriptErrorRepeats, counted.repeats, counted.repeats == 1 ? "time" : "times",
            wholeSeconds(now - counted.windowStart), named.c_str());
    _lastSaid = counted.text;
    counted.repeats = 0;
    counted.windowStart = now;
}

void ScriptErrorLog::forget(Entry entry, double now)
{
    if (entry->repeats > 0)
        sayRepeats(*entry, now);
    _byText.erase(entry->text);
    _counted.erase(entry);
}

void ScriptErrorLog::setProcessLog(ScriptErrorLog* log)
{
    static const bool registered = std::atexit(flushProcessLog) == 0;
    (void)registered;
    s_processLog.store(log);
}

void ScriptErrorLog::sayCountsFromSignal()
{
    const ScriptErrorLog* log = s_processLog.load();
    if (!log || log->_busy)
        return;
    const double now = log->_clock();
    // The words of lua_texts::kScriptErrorRepeats.
    for (const Counted& counted : log->_counted) {
        if (counted.repeats <= 0)
            continue;
        writeOut("[LUA ERROR] the same error ");
        writeNumber(counted.repeats);
        writeOut(counted.repeats == 1 ? " more time in the last " : " more times in the last ");
        writeNumber(wholeSeconds(now - counted.windowStart));
        writeOut(" s");
        if (counted.text != log->_lastSaid) {
            writeOut(": ");
            writeOut(firstLine(counted.text));
        }
        writeOut("\n");
    }
}
