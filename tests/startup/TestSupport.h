// Small fixtures of the start-up tests: a changed working
// directory, changed environment variables and captured engine log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "temp_folder.h"

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& path)
    {
        char buffer[4096];
        _previous = getcwd(buffer, sizeof buffer);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~ScopedCwd() { (void)chdir(_previous.c_str()); }

private:
    std::string _previous;
};

// Sets variables (nullptr unsets) and restores them afterwards.
class ScopedEnv {
public:
    void set(const char* name, const char* value)
    {
        if (_saved.count(name) == 0) {
            const char* old = std::getenv(name);
            _saved[name] = old != nullptr ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        for (const auto& [name, old] : _saved) {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::pair<bool, std::string>> _saved;
};

// Standard output (where the engine log goes) while the object lives.
class CapturedOutput {
public:
    CapturedOutput() { testing::internal::CaptureStdout(); }
    ~CapturedOutput()
    {
        if (!_taken)
            testing::internal::GetCapturedStdout();
    }
    std::string take()
    {
        _taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool _taken = false;
};
