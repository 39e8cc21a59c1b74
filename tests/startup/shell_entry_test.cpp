// The process entry: the script-visible command line with its registry
// suffix, the shell state and the Windows-style command line from argv.
#include "ProcessEntry.h"
#include "ShellState.h"
#include "TestSupport.h"

namespace {

// Checks how the process entry builds the command line that scripts see. Tests store a fileparam
// value under this per-user key, setCommandLine reads it, cuts out a suffix and leaves the joined
// text in the global shell state. Registry and shell state outlive a test, so the fixture resets
// both before each one. Further tests run the whole entry with replaced callbacks and turn argv
// into a Windows-style line.
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\plomvar";

// Stores the units exactly as given, with the size in bytes, so a test decides itself whether a
// terminator is part of the data.
void setRawFileParam(const std::wstring& units)
{
    win32::registry::setValue(HKEY_CURRENT_USER, win32::toWide(kUninstallKey), L"fileparam", REG_SZ, units.data(),
                              static_cast<DWORD>(units.size() * sizeof(WCHAR)));
}

} // namespace

class ShellEntry : public testing::Test {
protected:
    void SetUp() override
    {
        win32::registry::clear();
        shellState() = ShellState();
    }
    void TearDown() override { win32::registry::clear(); }
    CapturedOutput _output; // keeps the entry's console lines out of the test log
};

TEST_F(ShellEntry, FileParamSuffixRule)
{
    // The rows fit one rule: skip leading dots, take the text up to the next dot, and return what
    // follows its first underscore that is not at the start. So "a_b_c" gives "b_c", while
    // "ab.c_d" gives nothing because the underscore comes after the dot.
    const struct {
        const char* value;
        const char* suffix;
    } cases[] = {
        {"abc_123.def", "123"}, {"a_b_c", "b_c"}, {"ab.c_d", ""}, {"_abc", ""},
        {"..x_y", "y"},         {"x_", ""},       {"", ""},        {"...", ""},
        {"\xE4\xB8\xAD_\xE6\x96\x87.z", "\xE6\x96\x87"},
    };
    for (const auto& c : cases) {
        win32::registry::setString(HKEY_CURRENT_USER, kUninstallKey, "fileparam", c.value);
        // Each call builds the line anew; suffixes of earlier rows do not pile up.
        setCommandLine("-x 1");
        EXPECT_EQ(shellState().shellCommandLine, std::string("-x 1 --fileparam=") + c.suffix) << c.value;
        EXPECT_EQ(fileParamSuffix(c.value), c.suffix);
    }
}

// First the key is absent, then it exists without the value; both end in the same bare option. The
// blank before the option stays even when the command line is empty.
TEST_F(ShellEntry, MissingKeyOrValueGivesABareOption)
{
    setCommandLine("");
    EXPECT_EQ(shellState().shellCommandLine, " --fileparam=");
    win32::registry::setString(HKEY_CURRENT_USER, kUninstallKey, "other", "a_b");
    setCommandLine("-y");
    EXPECT_EQ(shellState().shellCommandLine, "-y --fileparam=");
}

TEST_F(ShellEntry, ValueIsReadWithinItsBufferOnly)
{
    // 256 units fill the buffer exactly, without a terminator: taken whole.
    std::wstring full = L"ab_" + std::wstring(253, L'c');
    setRawFileParam(full);
    EXPECT_EQ(readUninstallValue("fileparam"), win32::toUtf8(full));
    EXPECT_EQ(readUninstallValue("FileParam"), win32::toUtf8(full)); // names ignore case

    // One unit more does not fit: the query fails and the suffix is empty.
    setRawFileParam(full + L'd');
    EXPECT_EQ(readUninstallValue("fileparam"), "");
    setCommandLine("-z");
    EXPECT_EQ(shellState().shellCommandLine, "-z --fileparam=");

    // A terminator inside the data ends the text.
    setRawFileParam(std::wstring(L"a_b\0junk", 8));
    // The length of 8 given above keeps the data behind the null: 3 units, the null and 4 more.
    EXPECT_EQ(readUninstallValue("fileparam"), "a_b");
}

TEST_F(ShellEntry, EntryFillsTheStateBeforeRunningTheShell)
{
    win32::registry::setString(HKEY_CURRENT_USER, kUninstallKey, "fileparam", "abc_123.def");
    PlayerShellEntry shell;
    shell.getExeDirectory = [] { return std::string("/opt/dorvane/bin"); };
    shell.runShell = [] {
        // Checked inside the callback, because only here can the test see that the state was
        // complete before the shell started.
        EXPECT_EQ(shellState().shellCommandLine, "-workdir \"/home/u/my game\" --fileparam=123");
        EXPECT_EQ(shellState().shellApplicationPath, "/opt/dorvane/bin");
        return 7;
    };
    // The shell's return value is passed on as the result of the entry.
    EXPECT_EQ(runProcessEntry(L"-workdir \"/home/u/my game\"", shell), 7);
    std::string out = _output.take();
    EXPECT_NE(out.find("_tWinMain\n"), std::string::npos);
    EXPECT_NE(out.find("setCommandLine:>>>>>>>>>>>>>-workdir \"/home/u/my game\"\n"), std::string::npos);
    EXPECT_NE(out.find("main:>>>>>>>>>>>>>/opt/dorvane/bin\n"), std::string::npos);
}

// The program name is dropped, and only arguments with a blank are quoted here. A final backslash
// is doubled before the closing quote, and "%s%n" passes through as plain text.
TEST_F(ShellEntry, ArgvBecomesAWindowsCommandLine)
{
    const char* argv[] = {"/usr/bin/dorvane", "-workdir", "/home/u/my game", "C:\\a b\\", "%s%n"};
    EXPECT_EQ(makeProcessCommandLine(5, const_cast<char**>(argv)),
              L"-workdir \"/home/u/my game\" \"C:\\a b\\\\\" %s%n");
    EXPECT_EQ(makeProcessCommandLine(1, const_cast<char**>(argv)), L"");
}

TEST(ShellText, SplitAndOemConversion)
{
    // Pieces are appended to what the vector already holds, each listed character separates, and
    // empty pieces are dropped.
    std::vector<std::string> pieces{"kept"};
    splitString(";a;;b,c;", ";,", pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b", "c"}));
    EXPECT_EQ(wideToOemString(L"caf\u00e9"), "caf\xC3\xA9");
    EXPECT_EQ(wideToOemString(L""), "");
}
