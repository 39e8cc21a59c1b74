// Menu label translations.
#include "LangTable.h"

#include "base/JsonText.h"
#include "base/Ref.h"
#include "platform/FileUtils.h"

#include <memory>

namespace {

// Labels are looked up in a JSON tree that is parsed once, when getInstance creates the table. A
// lookup goes from language to label and hands back the label itself at the first step that fails,
// so callers need no error handling. Callers must drop their pointer once destroyInstance has run.
const char kLangFile[] = "lang";
const char kLangReadFailed[] = "[WARNING]:read json file %s failed because of %d";
const char kNotFound[] = "[WARNING]:not find %s";

std::unique_ptr<LangTable> langTable;

} // namespace

LangTable::LangTable() : _loaded(false), _fileName(kLangFile)
{
}

LangTable* LangTable::getInstance()
{
    // The table is kept even when load gives up, so a missing or broken file is not tried again
    // until destroyInstance.
    if (!langTable) {
        langTable.reset(new LangTable);
        langTable->load();
    }
    return langTable.get();
}

void LangTable::destroyInstance()
{
    langTable.reset();
}

void LangTable::load()
{
    auto* files = cc::FileUtils::getInstance();
    if (!files->isFileExist(_fileName)) {
        cc::log(kNotFound, _fileName.c_str());
        return;
    }
    std::string text = files->getStringFromFile(files->fullPathForFilename(_fileName));
    if (text.empty())
        return;
    if (const rapidjson::ParseResult parsed = cc::parseJsonText(_document, text); parsed.IsError()) {
        cc::log(kLangReadFailed, _fileName.c_str(), static_cast<int>(parsed.Code()));
        return;
    }
    _loaded = true;
}

std::string LangTable::tr(const std::string& language, const std::string& label) const
{
    // A file can parse well and still hold an array or a number at the top; FindMember may only be
    // called on an object.
    if (!_loaded || !_document.IsObject())
        return label;
    auto lang = _document.FindMember(language.c_str());
    if (lang == _document.MemberEnd() || !lang->value.IsObject())
        return label;
    auto text = lang->value.FindMember(label.c_str());
    if (text == lang->value.MemberEnd() || !text->value.IsString())
        return label;
    return std::string(text->value.GetString(), text->value.GetStringLength());
}
