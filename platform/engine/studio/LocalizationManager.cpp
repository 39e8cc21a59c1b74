// Localization managers over a flat JSON table.
#include "studio/LocalizationManager.h"

#include "base/JsonText.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"

#include <rapidjson/document.h>

#include <memory>

namespace ccs {

namespace {

// The two managers are owned here, while currentManager only borrows one, which may also be an
// object of the caller's.
std::unique_ptr<JsonLocalizationManager> jsonManager;
std::unique_ptr<BinLocalizationManager> binManager;
ILocalizationManager* currentManager = nullptr;
bool currentIsBinary = false;

} // namespace

bool TableLocalizationManager::initLanguageData(std::string file)
{
    std::string text = cc::FileUtils::getInstance()->getStringFromFile(file);
    if (text.empty())
        return false;
    rapidjson::Document document;
    if (cc::parseJsonText(document, text).IsError() || !document.IsObject()) {
        cc::log("localization: %s is not a JSON object", file.c_str());
        return false;
    }
    // Cleared only once the new file has parsed as an object, so a failed load keeps the old
    // texts. Members that are not strings are skipped, and of two equal keys the later one stays.
    _texts.clear();
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it)
        if (it->value.IsString())
            _texts[it->name.GetString()] = it->value.GetString();
    return true;
}

std::string TableLocalizationManager::getLocalizationString(std::string key)
{
    auto it = _texts.find(key);
    return it != _texts.end() ? it->second : key;
}

ILocalizationManager* JsonLocalizationManager::getInstance()
{
    if (!jsonManager)
        jsonManager.reset(new JsonLocalizationManager);
    return jsonManager.get();
}

void JsonLocalizationManager::destroyInstance()
{
    // The current manager must not point to the object about to be deleted. The binary flag keeps
    // its last value.
    if (currentManager == jsonManager.get())
        currentManager = nullptr;
    jsonManager.reset();
}

ILocalizationManager* BinLocalizationManager::getInstance()
{
    if (!binManager)
        binManager.reset(new BinLocalizationManager);
    return binManager.get();
}

void BinLocalizationManager::destroyInstance()
{
    if (currentManager == binManager.get())
        currentManager = nullptr;
    binManager.reset();
}

ILocalizationManager* LocalizationHelper::getCurrentManager()
{
    return currentManager;
}

void LocalizationHelper::setCurrentManager(ILocalizationManager* manager, bool isBinary)
{
    // The pointer is not owned: the manager must outlive its time as the current one, or be
    // replaced first. The flag is stored as given and not compared with the manager's class.
    currentManager = manager;
    currentIsBinary = isBinary;
}

bool LocalizationHelper::isBinManager()
{
    return currentIsBinary;
}

} // namespace ccs
