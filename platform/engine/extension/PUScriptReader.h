// The particle script text: nested blocks of keyword lines. A line is a
// keyword and its values; a block in braces after it (on the same line or
// the next) holds its children. Comments run from // to the end of the line
// or between /* and */; quoted values keep their blanks.
#pragma once

#include <string>
#include <vector>

namespace cc {

struct PUScriptNode {
    std::string keyword;
    std::vector<std::string> values;
    std::vector<PUScriptNode> children;
    int line = 0;
};

// Deepest nesting of blocks a script may have.
constexpr int kPUScriptMaxDepth = 32;

// The top-level lines of `text`; false with the reason when braces do not
// match or blocks nest deeper than the limit.
bool parsePUScript(const std::string& text, std::vector<PUScriptNode>* out, std::string* reason);

} // namespace cc
