// Fixed texts of the scripting core: log lines and Lua error messages.
#pragma once

namespace lua_texts {

constexpr const char* kPrintLine = "[LUA-print] %s";
constexpr const char* kPrintNeedsString = "'tostring' must return a string to 'print'";
constexpr const char* kAssertFailed = "ASSERT FAILED ON LUA EXECUTE: %s";
constexpr const char* kAssertUnknown = "unknown";
// A failed call with no "__G__TRACKBACK__" to report it.
constexpr const char* kScriptError = "[LUA ERROR] %s";
// The same failure again: how often, over how many seconds, and which (": "
// and its first line) when it is not the error said last.
constexpr const char* kScriptErrorRepeats = "[LUA ERROR] the same error %ld more %s in the last %ld s%s";
// Errors whose texts came after the log's bound of distinct texts, counted
// together: how many, over how many seconds, and the bound.
constexpr const char* kScriptErrorOthers = "[LUA ERROR] %ld more %s in the last %ld s, of texts past the first %ld told apart";
// A "__G__TRACKBACK__" that raised while it handled an error (logged before it).
constexpr const char* kHandlerFailed = "__G__TRACKBACK__ raised an error of its own: ";
// A signed script whose body does not decrypt.
constexpr const char* kCannotDecrypt = "cannot decrypt script '%s'";
// A script file that is missing or unreadable (Lua's own loadfile words).
constexpr const char* kCannotOpen = "cannot open ";

constexpr const char* kRegisterArgs = "#ferror in function 'registerScriptHandler'.";
constexpr const char* kUnregisterArgs = "#ferror in function 'unregisterScriptHandler'.";
constexpr const char* kRemoveAllArgs = "#ferror in function 'removeObjectAllHandlers'.";
constexpr const char* kGetInstanceArgs = "#ferror in function 'getInstance'.";
constexpr const char* kRegisterSelf =
    "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n";
constexpr const char* kUnregisterSelf =
    "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_unregisterScriptHandler00'\n";
constexpr const char* kRemoveAllSelf =
    "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_removeObjectAllHandlers00'\n";

} // namespace lua_texts
