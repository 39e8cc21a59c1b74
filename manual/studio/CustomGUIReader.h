// A script's reader of its own widget class: the class name enters the
// object factory, whose widgets the Lua create function makes, and the GUI
// reader, whose custom properties the Lua set-properties function reads as
// compact JSON text. Both handler ids belong to the reader.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "base/Ref.h"

namespace ccs {

class CustomGUIReader : public cc::Ref {
public:
    // Not autoreleased: the factory and the GUI reader keep it (retained)
    // for the life of the process.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);
    ~CustomGUIReader() override;

    void init(const std::string& className, int createFunc, int setPropsFunc);
    // The node the create function returns; null when it returns none, an
    // object that is no node, or fails.
    cc::Ref* createInstance();
    void setCustomProps(const std::string& className, cc::Ref* widget, const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }

private:
    std::string _className;
    int _createFunc = 0;
    int _setPropsFunc = 0;
};

} // namespace ccs
