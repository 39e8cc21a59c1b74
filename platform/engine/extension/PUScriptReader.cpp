/*
 * Turns particle script text into a tree of nodes in two passes: the text is first cut into tokens
 * that remember their line, then a recursive parser groups the tokens into keyword lines and brace
 * blocks. Line breaks are not tokens, so the line number stored with each token is what tells the
 * parser where a keyword's values end. A failed parse leaves an empty result and a reason.
 */
#include "extension/PUScriptReader.h"

#include <cctype>

namespace cc {

namespace {

struct Token {
    std::string text;
    int line;
    // Set only for an unquoted brace, so a quoted one stays an ordinary value and opens no block.
    bool brace;  // "{" or "}" standing alone
};

std::vector<Token> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                line += text[i] == '\n';
                ++i;
            }
            i = i < n ? i + 2 : n;
        } else if (c == '{' || c == '}') {
            tokens.push_back({std::string(1, c), line, true});
            ++i;
        } else if (c == '"') {
            // There are no escapes, so a value cannot contain a quote. Without a closing quote the
            // rest of the text becomes the value.
            const size_t end = text.find('"', i + 1);
            const size_t stop = end == std::string::npos ? n : end;
            std::string word = text.substr(i + 1, stop - i - 1);
            for (char w : word)
                line += w == '\n';
            tokens.push_back({word, line, false});
            i = stop < n ? stop + 1 : n;
        } else {
            const size_t start = i;
            // A single slash stays in the word: a/b is one token, while a//b ends after a.
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '{' && text[i] != '}' &&
                   !(text[i] == '/' && i + 1 < n && (text[i + 1] == '/' || text[i + 1] == '*')))
                ++i;
            tokens.push_back({text.substr(start, i - start), line, false});
        }
    }
    return tokens;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : _tokens(std::move(tokens)) {}

    // Lines up to a closing brace (depth > 0) or the end (depth 0).
    bool block(std::vector<PUScriptNode>* out, int depth, std::string* reason)
    {
        // The top level is depth 0, so 32 blocks may be open at once and the 33rd fails, which
        // also bounds the recursion.
        if (depth > kPUScriptMaxDepth) {
            *reason = "blocks nest deeper than " + std::to_string(kPUScriptMaxDepth);
            return false;
        }
        while (_at < _tokens.size()) {
            const Token& token = _tokens[_at];
            if (token.brace && token.text == "}") {
                if (depth == 0) {
                    *reason = "a closing brace without its block on line " + std::to_string(token.line);
                    return false;
                }
                ++_at;
                return true;
            }
            PUScriptNode node;
            node.line = token.line;
            // Only an opening brace gets here, and _at stays on it so that the check further down
            // opens the block.
            if (token.brace) {
                // A block without a keyword: kept under an empty keyword.
                node.keyword.clear();
            } else {
                node.keyword = token.text;
                ++_at;
                while (_at < _tokens.size() && !_tokens[_at].brace && _tokens[_at].line == node.line)
                    node.values.push_back(_tokens[_at++].text);
            }
            if (_at < _tokens.size() && _tokens[_at].brace && _tokens[_at].text == "{") {
                ++_at;
                if (!block(&node.children, depth + 1, reason))
                    return false;
            }
            out->push_back(std::move(node));
        }
        if (depth > 0) {
            *reason = "a block is not closed";
            return false;
        }
        return true;
    }

private:
    std::vector<Token> _tokens;
    size_t _at = 0;
};

} // namespace

bool parsePUScript(const std::string& text, std::vector<PUScriptNode>* out, std::string* reason)
{
    out->clear();
    std::string why;
    Parser parser(tokenize(text));
    if (parser.block(out, 0, &why))
        return true;
    // Nodes completed before the error are dropped too, so a caller does not get half a script.
    out->clear();
    if (reason)
        *reason = why;
    return false;
}

} // namespace cc
