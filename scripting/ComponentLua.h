// A component whose behaviour is a Lua script. The script file returns a
// table of functions; the component keeps it in the registry table
// "component" and calls its "onEnter", "onExit" and "update" when the engine
// calls the component's own. The script's fields are also copied into the
// class metatable of "cc.ComponentLua", so scripts call them as methods.
#pragma once

#include <string>

#include "base/Component.h"

namespace cc {

class ComponentLua : public Component {
public:
    // Autoreleased; a script that does not load still gives a component,
    // one that does nothing.
    static ComponentLua* create(const std::string& scriptFileName);

    // Loads the script (file name as given).
    explicit ComponentLua(const std::string& scriptFileName);
    ~ComponentLua() override;

    // Pushes the script's table (nil when not loaded) for the binding to
    // return; the result is always null.
    void* getScriptObject() const;

    void update(float delta) override;
    void onEnter() override;
    void onExit() override;

    // When the file does not exist, ".lua" becomes ".luac" and ".luac"
    // becomes ".lua".
    static void fixScriptExtension(std::string& fileName);

private:
    bool loadAndExecuteScript();
    void storeScriptTable();
    // Pushes the script table's function `name` and returns true; pushes
    // nothing when the component is not loaded or the field is no function.
    bool pushScriptFunction(const char* name) const;

    std::string _scriptFileName;
    bool _succeedLoadingScript = false;
    std::string _strIndex;
};

} // namespace cc
