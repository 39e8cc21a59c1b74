// The Windows stand-in: text conversion, registry, command lines, module path,
// UI languages, network adapters and the clipboard at process end.
#include "TestSupport.h"
#include "windows_stub.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Checks a layer that offers Windows calls on top of what a Unix-like host provides: UTF-8 text, a
// registry kept by the process, locale variables and a folder of network devices. Much of the
// expected behaviour is the two-call size protocol and the error left in GetLastError. Registry,
// device folder and environment are shared by the process, so fixtures and ScopedEnv limit changes
// to one test. The last two tests run in child processes because they concern process start and
// end. This helper copies the split arguments out before freeing their block.
std::vector<std::wstring> splitCommandLine(const std::wstring& line)
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    return args;
}

} // namespace

TEST(Win32Text, ConvertsUtf8BothWaysWithSizesAndErrors)
{
    const char utf8[] = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"; // a e-acute CJK emoji
    // A null buffer of size 0 asks for the needed length only. The 10 bytes of text are four
    // characters, and the emoji takes a single unit because wchar_t is 32 bits wide here, so 4 + 1
    // gives 5.
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, utf8, -1, nullptr, 0), 5); // terminator counted
    std::wstring wide = win32::toWide(utf8);
    EXPECT_EQ(wide, std::wstring(L"a\u00e9\u4e2d\U0001F600"));
    EXPECT_EQ(win32::toUtf8(wide), utf8);

    // Two units cannot hold the five needed, so the call reports 0 and an error instead of a
    // shortened length.
    WCHAR small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, utf8, -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // The byte 0xFF never occurs in valid UTF-8. By default it turns into U+FFFD and the text
    // around it survives; with MB_ERR_INVALID_CHARS the whole conversion fails.
    const char bad[] = "x\xFFy";
    EXPECT_EQ(win32::toWide(bad), std::wstring(L"x\uFFFDy"));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));

    // A code page such as 1252 is refused as a bad parameter, not converted as if it were UTF-8.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, utf8, -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // A lone surrogate has no UTF-8 form and becomes the three bytes of U+FFFD.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    char out[16];
    int n = WideCharToMultiByte(CP_UTF8, 0, surrogate, -1, out, sizeof out, nullptr, nullptr);
    // The count includes the terminator: 1 + 3 + 1 = 5. The expected string is given the same
    // explicit length so that it holds the null too.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string("a\xEF\xBF\xBD", 5));
}

// The registry belongs to the process, so it is emptied before a test against leftovers and
// afterwards for whichever test follows.
class Win32Registry : public testing::Test {
protected:
    void SetUp() override { win32::registry::clear(); }
    void TearDown() override { win32::registry::clear(); }
};

TEST_F(Win32Registry, OpensQueriesAndClosesWithWin32Results)
{
    win32::registry::setString(HKEY_CURRENT_USER, "Software\\Vendor\\App", "Name", "value");
    HKEY key = nullptr;
    // Key and value names are matched without regard to case.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\VENDOR\\app", 0, KEY_READ, &key), ERROR_SUCCESS);

    DWORD type = REG_NONE;
    DWORD size = 0;
    // Without a data buffer the query returns just the type and the size in bytes: five letters
    // and the terminator.
    ASSERT_EQ(RegQueryValueExW(key, L"NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 6 * sizeof(WCHAR)); // terminator stored

    WCHAR buffer[8] = {};
    // The size is passed in as the capacity and comes back as the size needed, even when the call
    // fails, so a caller can allocate and retry.
    DWORD shortSize = 2 * sizeof(WCHAR);
    EXPECT_EQ(RegQueryValueExW(key, L"name", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &shortSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(shortSize, size);
    EXPECT_EQ(buffer[0], L'\0'); // nothing copied

    DWORD fullSize = sizeof buffer;
    EXPECT_EQ(RegQueryValueExW(key, L"name", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &fullSize),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(buffer), L"value");
    EXPECT_EQ(RegQueryValueExW(key, L"other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // A path may also be opened relative to an open key, and "Software" can be opened although
    // only the deeper key was written.
    HKEY parent = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, L"Vendor\\App", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);

    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle stays invalid: closing it again or querying through it is an error, not a
    // silent success.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(key, L"name", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Each root has its own tree, so a key written under the current user is not found under the
    // local machine.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Vendor", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Registry, SeedFileGivesKeysStringsAndDwords)
{
    TempFolder dir;
    // The sample mixes long and short root names, escaped quotes and backslashes, a hexadecimal
    // number, a line with a carriage return, a default value and one malformed line.
    std::string file = dir.write("seed.reg", "# start\n"
                                             "[HKEY_CURRENT_USER\\Software\\A]\n"
                                             "\"text\"=\"say \\\"hi\\\" \\\\ there\"\n"
                                             "\"count\"=dword:0000002a\r\n"
                                             "@=\"default\"\n"
                                             "\n"
                                             "[HKLM\\Software\\B]\n"
                                             "\"broken\"=word:1\n"
                                             "\"ok\"=\"yes\"\n");
    // The false result does not mean that nothing was loaded: the "ok" line after the bad one is
    // still found below.
    EXPECT_FALSE(win32::registry::loadFile(file)); // the malformed line is reported

    // Opens a key, reads one value of up to 256 bytes and closes the key again, whether or not the
    // value was found.
    auto query = [](HKEY root, const wchar_t* path, const wchar_t* name, DWORD& type, std::vector<BYTE>& data) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD size = 256;
        data.assign(size, 0);
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        // After a successful read, size holds the number of bytes stored, so the vector shrinks
        // from 256 to the real data.
        data.resize(size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    };
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_TRUE(query(HKEY_CURRENT_USER, L"Software\\A", L"text", type, data));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(data.data())), L"say \"hi\" \\ there");
    ASSERT_TRUE(query(HKEY_CURRENT_USER, L"Software\\A", L"count", type, data));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // The digits after "dword:" are hexadecimal: 2a is 2 * 16 + 10 = 42.
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(data.data()), DWORD(42));
    // The "@" line sets the key's default value, which is read through an empty name.
    ASSERT_TRUE(query(HKEY_CURRENT_USER, L"Software\\A", L"", type, data));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(data.data())), L"default");
    EXPECT_TRUE(query(HKEY_LOCAL_MACHINE, L"Software\\B", L"ok", type, data));
    EXPECT_FALSE(query(HKEY_LOCAL_MACHINE, L"Software\\B", L"broken", type, data));
    EXPECT_FALSE(win32::registry::loadFile(dir.path() + "/missing.reg"));
}

// joinCommandLine and CommandLineToArgvW must be exact inverses, otherwise a relaunched process
// would receive different arguments.
TEST(Win32CommandLine, QuotedArgumentsSplitBackUnchanged)
{
    const std::vector<std::wstring> cases[] = {
        {L"-workdir", L"/home/u/game"},
        {L"C:\\my dir\\", L"end"},          // trailing backslash inside quotes
        {L"a\\\\b", L"x\"y", L"\\\"", L""}, // inner backslashes, quotes, empty argument
        {L"tab\there", L"two  blanks"},
    };
    for (const auto& args : cases) {
        // The first argument is split by its own rule for program names, so one is put in front to
        // have the tested arguments parsed by the normal rules. This is why one more argument than
        // in the row is expected.
        std::wstring line = L"\"C:\\Program Files\\app.exe\" " + win32::joinCommandLine(args);
        SCOPED_TRACE(win32::toUtf8(line));
        auto split = splitCommandLine(line);
        // A wrong count skips just this row, which keeps the indexing below within bounds and
        // still lets the other rows run.
        EXPECT_EQ(split.size(), args.size() + 1);
        if (split.size() != args.size() + 1)
            continue;
        EXPECT_EQ(split[0], L"C:\\Program Files\\app.exe");
        for (size_t i = 0; i < args.size(); ++i)
            EXPECT_EQ(split[i + 1], args[i]);
    }
    // Quotes are added only when needed. With quotes the final backslash must be doubled; without
    // them it stays single.
    EXPECT_EQ(win32::quoteArgument(L"C:\\a b\\"), L"\"C:\\a b\\\\\"");
    EXPECT_EQ(win32::quoteArgument(L"plain\\"), L"plain\\");
}

// Backslashes are special only in front of a quote, where each pair gives one backslash. An odd
// one left over makes the quote literal: three backslashes and a quote give one backslash and a
// quote character.
TEST(Win32CommandLine, SplitsByRuntimeRules)
{
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"prog a\\\\\\\"b c", {L"prog", L"a\\\"b", L"c"}},          // 3 backslashes and a quote
        {L"prog \"a\\\\\" b", {L"prog", L"a\\", L"b"}},              // 2 backslashes close the quote
        {L"prog \"say \"\"hi\"\"\"", {L"prog", L"say \"hi\""}},      // doubled quote inside quotes
        {L"prog  a\\b\\  ", {L"prog", L"a\\b\\"}},                   // lone backslashes are literal
        {L"\"C:\\a\\\" x", {L"C:\\a\\", L"x"}},                      // program name takes no escapes
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.args) << win32::toUtf8(c.line);
}

TEST(Win32Module, ModulePathIsTheRunningExecutableAndTruncates)
{
    WCHAR path[4096];
    // The returned length leaves out the terminator, so path and n together give the exact text.
    DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    ASSERT_GT(n, 0u);
    std::string text = win32::toUtf8(std::wstring(path, n));
    EXPECT_EQ(text[0], '/');
    // The expected name is that of the test binary, so renaming the build target makes this fail.
    EXPECT_EQ(text.substr(text.rfind('/') + 1), "startup_tests");

    WCHAR small[5];
    // On truncation the return value equals the buffer size, terminator included: five units hold
    // four characters and the null. A path that fits returns a smaller number, as n above.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small), std::wstring(path, 4));
}

// The variables are tried in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and empty ones are
// passed over. Encoding and modifier are cut off and the underscore becomes a hyphen, so
// "fr_FR.UTF-8@euro" gives "fr-FR". The plain "C" locale, or no variable at all, gives "en-US".
TEST(Win32Locale, PreferredLanguagesFollowTheLocaleVariables)
{
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    } cases[] = {
        {"zh_CN:en", nullptr, nullptr, "de_DE.UTF-8", {"zh-CN", "en"}},
        {"", "", "fr_FR.UTF-8@euro", "de_DE", {"fr-FR"}},
        {nullptr, "pt_BR", "fr_FR", "de_DE", {"pt-BR"}},
        {"C", nullptr, nullptr, "C.UTF-8", {"en-US"}},
        {nullptr, nullptr, nullptr, nullptr, {"en-US"}},
    };
    for (const auto& c : cases) {
        // All four variables are set for each row, so the locale of the machine running the tests
        // has no influence.
        ScopedEnv env;
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(win32::preferredUILanguages(), c.expected);
    }
}

TEST(Win32Locale, MultiStringSizeProtocol)
{
    ScopedEnv env;
    env.set("LANGUAGE", "zh_TW:en_GB");
    ULONG count = 0;
    ULONG size = 0;
    ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size));
    EXPECT_EQ(count, 2u);
    // Counted in units: 5 + 1 for each of the two names and one more null that closes the list, 13
    // in all.
    EXPECT_EQ(size, 13u); // "zh-TW\0en-GB\0\0"
    std::vector<WCHAR> buffer(size);
    // Kept in a variable of its own, so that size still holds 13 for the call that must succeed.
    ULONG shortSize = size - 1;
    EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &shortSize));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size));
    EXPECT_EQ(std::wstring(buffer.data(), buffer.size()), std::wstring(L"zh-TW\0en-GB\0\0", 13));
    // Only names are supported; asking for numeric language ids fails.
    EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, nullptr, &size));
    // 0x0404 is the identifier of zh-TW, the first entry of the list.
    EXPECT_EQ(GetUserDefaultUILanguage(), LANGID(0x0404));
}

// A network class folder of the shape the kernel exposes.
class Win32Adapters : public testing::Test {
protected:
    // Writes one folder per device, with a small text file for each property. A wireless device is
    // marked by an extra subfolder, because its type number is 1, the same as for a wired one.
    void addDevice(const std::string& name, int index, const std::string& address, const std::string& type,
                   bool wireless = false)
    {
        _dir.write(name + "/address", address + "\n");
        _dir.write(name + "/ifindex", std::to_string(index) + "\n");
        _dir.write(name + "/type", type + "\n");
        if (wireless)
            _dir.mkdirs(name + "/wireless");
    }
    void SetUp() override { win32::setNetClassRoot(_dir.path()); }
    // Must point back to the system folder, since the temporary one goes away with the fixture and
    // later lookups would find nothing there.
    void TearDown() override { win32::setNetClassRoot("/sys/class/net"); }

    TempFolder _dir;
};

// The devices are created with indexes 3, 1, 2 and 4, so the expected order cannot be the order of
// creation.
TEST_F(Win32Adapters, ListsDevicesInIndexOrderWithTypes)
{
    addDevice("wlp2s0", 3, "a0:b1:c2:d3:e4:f5", "1", true);
    addDevice("lo", 1, "00:00:00:00:00:00", "772");
    addDevice("enp3s0", 2, "08:00:27:1a:2b:3c", "1");
    addDevice("tun0", 4, "", "65534"); // no hardware address: not listed

    ULONG size = 0;
    // The first call has no buffer and returns the size in bytes for three entries; tun0 is not
    // counted.
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ULONG(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO));
    std::vector<IP_ADAPTER_INFO> buffer(3);
    ASSERT_EQ(GetAdaptersInfo(buffer.data(), &size), ULONG(ERROR_SUCCESS));

    std::vector<std::string> names;
    std::vector<UINT> types;
    // The entries lie in the caller's buffer and are linked through Next; the last one holds null,
    // which ends the loop.
    for (const IP_ADAPTER_INFO* a = buffer.data(); a != nullptr; a = a->Next) {
        names.push_back(a->AdapterName);
        types.push_back(a->Type);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lo", "enp3s0", "wlp2s0"}));
    // Type 772 is reported as loopback, and type 1 as Ethernet or, with the wireless folder
    // present, as IEEE 802.11.
    EXPECT_EQ(types, (std::vector<UINT>{MIB_IF_TYPE_LOOPBACK, MIB_IF_TYPE_ETHERNET, IF_TYPE_IEEE80211}));
    // After sorting, entry 1 is enp3s0, whose address ends in 3c.
    EXPECT_EQ(buffer[1].AddressLength, 6u);
    EXPECT_EQ(buffer[1].Address[5], 0x3c);
}

TEST_F(Win32Adapters, NoDevicesGiveNoData)
{
    // There is room for one entry, so the error can only come from the empty folder and not from a
    // short buffer.
    ULONG size = sizeof(IP_ADAPTER_INFO);
    IP_ADAPTER_INFO info;
    EXPECT_EQ(GetAdaptersInfo(&info, &size), ULONG(ERROR_NO_DATA));
}

TEST(Win32RegistrySeed, FileNamedByTheEnvironmentSeedsAFreshProcess)
{
    TempFolder dir;
    std::string file = dir.write("seed.reg", "[HKCU\\Software\\Seeded]\n\"fileparam\"=\"x_y\"\n");
    ScopedEnv env;
    // Must be set before the child is started, because the child inherits its environment at that
    // moment.
    env.set(win32::registry::kSeedVariable, file.c_str());
    // The threadsafe style runs the check in a newly started copy of this binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code, so the three conditions are folded into one
    // value: 0 when the seeded text was read, 1 otherwise.
    EXPECT_EXIT(
        {
            HKEY key = nullptr;
            WCHAR value[8] = {};
            DWORD size = sizeof value;
            bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Seeded", 0, KEY_READ, &key) == ERROR_SUCCESS &&
                      RegQueryValueExW(key, L"fileparam", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size) ==
                          ERROR_SUCCESS &&
                      std::wstring(value) == L"x_y";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Win32Clipboard, BlocksLeftOnItAreFreedWhenTheProcessEnds)
{
    // A leak checker in the child fails its exit code when a block outlives the clipboard.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second call replaces the first block and the last one is still there at the end, so both
    // ways of releasing a block are covered. The child leaves through std::exit, which runs the
    // destructors of static objects; an abrupt end such as _exit would skip them.
    EXPECT_EXIT(
        {
            win32::setClipboardBytes(CF_TEXT, "replaced");
            win32::setClipboardBytes(CF_TEXT, "left on the clipboard");
            std::exit(win32::clipboardBytes(CF_TEXT) == "left on the clipboard" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
