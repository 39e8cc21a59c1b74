// The studio's localization managers: a table of key -> text loaded from a
// language data file, and the helper that holds the current manager.
// Real: loading, lookup (a missing key gives the key) and the current-manager
// switch. Simplified: the binary manager reads the same JSON form as the JSON
// manager (a flat object of key to string), as the binary layout is the
// engine's own.
#pragma once

#include <string>
#include <unordered_map>

namespace ccs {

class ILocalizationManager {
public:
    virtual ~ILocalizationManager() = default;
    virtual bool initLanguageData(std::string file) = 0;
    virtual std::string getLocalizationString(std::string key) = 0;
};

// Shared by both managers: the table and its loader.
class TableLocalizationManager : public ILocalizationManager {
public:
    bool initLanguageData(std::string file) override;
    std::string getLocalizationString(std::string key) override;

private:
    std::unordered_map<std::string, std::string> _texts;
};

class JsonLocalizationManager : public TableLocalizationManager {
public:
    static ILocalizationManager* getInstance();
    static void destroyInstance();
};

class BinLocalizationManager : public TableLocalizationManager {
public:
    static ILocalizationManager* getInstance();
    static void destroyInstance();
};

class LocalizationHelper {
public:
    static ILocalizationManager* getCurrentManager();
    static void setCurrentManager(ILocalizationManager* manager, bool isBinary);
    static bool isBinManager();
};

} // namespace ccs
