// Fixed texts of the binding runtime's errors and diagnostics.
#pragma once

namespace tolua_text {

// tolua_error with a "#f" or "#v" message: (message, [index,] provided, expected).
constexpr const char* kArgument = "%s\n     argument #%d is '%s'; '%s' expected.\n";
// Takes the same four arguments in the same order as kArgument; the two type names describe the
// elements, not the table holding them.
constexpr const char* kArgumentArray = "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n";
// No index here: the three arguments are all strings, so a caller that picks between the argument
// and value forms must drop the integer too, or %s would read it as a pointer.
constexpr const char* kValue = "%s\n     value is '%s'; '%s' expected.\n";
constexpr const char* kValueArray = "%s\n     value is array of '%s'; array of '%s' expected.\n";

// This text and the two after it hold no conversions, so they take no arguments.
constexpr const char* kNotCallable = "Attempt to call a non-callable object.";
constexpr const char* kInvalidOperand = "Attempt to perform operation on an invalid operand";
constexpr const char* kNoMemory = "insuficient memory";

constexpr const char* kSetpeerArg1 = "Invalid argument #1 to setpeer: userdata expected.";
constexpr const char* kGetcfunctionArg2 = "Invalid argument #2 to getcfunction: string expected.";
constexpr const char* kGetcfunctionArg1 = "Invalid argument #1 to getcfunction: class or object expected.";
constexpr const char* kIskindofArg1 = "Invalid argument #1 to iskindof: class or object expected.";

// refid_remove_object: (id, address) and (id, address, type).
constexpr const char* kRemoveNullType = "[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n";
constexpr const char* kRemoveNullUserdata =
    "[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n";

// lua_stack_dump.
constexpr const char* kDumpHead = "Total [%d] in lua stack: %s\n";
// %02d pads the slot number to two digits, so slot 3 prints as [03]. The boolean is passed as
// text, not as an int.
constexpr const char* kDumpBoolean = "  [%02d] boolean %s\n";
// %g keeps six significant digits: 1234567 prints as 1.23457e+06.
constexpr const char* kDumpNumber = "  [%02d] number %g\n";
constexpr const char* kDumpString = "  [%02d] string %s\n";
constexpr const char* kDumpOther = "  [%02d] %s\n";

} // namespace tolua_text
