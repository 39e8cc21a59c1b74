// Translations of the player's menu labels from the JSON file "lang":
// {"<language>": {"<label>": "<translation>", ...}, ...}.
#pragma once

#include <rapidjson/document.h>

#include <string>

class LangTable {
public:
    // Created on first use, which loads the file once.
    static LangTable* getInstance();
    // Drops the table; the next getInstance loads the file again.
    static void destroyInstance();

    // The translation of label into language, or label itself.
    std::string tr(const std::string& language, const std::string& label) const;

private:
    LangTable();
    void load();

    bool _loaded;
    std::string _fileName;
    rapidjson::Document _document;
};
