// A whole file as text (empty when it cannot be read), for the shell tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
