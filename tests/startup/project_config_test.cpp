// Project configuration: path forms, options, command lines and the dump.
#include "ProjectConfig/ProjectConfig.h"
#include "studio/LocalizationManager.h"
#include "TestSupport.h"
#include "win_process.h"
#include "win_text.h"

#include <functional>

namespace {

// Drives a ProjectConfig through its setters, through an argument list and through the command
// line it generates, and compares what the getters return. parsed() puts a program name in front
// of the options, because parseCommandLine takes a whole argv-style list, and it works on its own
// copy of the config. relaunchArgs() goes the other way: it turns a config into one Windows
// command line and splits that as a new process would, so the result can be parsed into a second
// config. The last tests capture the dump and use real files in a temporary folder for the path
// check and the language data.
ProjectConfig parsed(std::vector<std::string> args, ProjectConfig config = ProjectConfig())
{
    args.insert(args.begin(), "/usr/bin/dorvane");
    config.parseCommandLine(args);
    return config;
}

// The arguments a new process would receive for the configuration's command line.
std::vector<std::string> relaunchArgs(const ProjectConfig& config)
{
    // The program path must be quoted: it holds a blank, and unquoted it would split into two
    // arguments and shift the rest. It becomes argument 0, the place parseCommandLine gets a
    // program name in parsed() too.
    std::wstring line = L"\"C:\\Program Files\\player.exe\" " + win32::toWide(config.makeCommandLine());
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(win32::toUtf8(argv[i]));
    // The array and its strings share the one block that CommandLineToArgvW allocated, so the
    // strings are copied out as UTF-8 before this single free.
    LocalFree(argv);
    return args;
}

} // namespace

// Paths have a stored form, which keeps the $(PROJDIR) macro, and a full form with the macro
// replaced by the project folder.
TEST(ProjectConfigPaths, DefaultsAndWindowsForms)
{
    ProjectConfig config;
    EXPECT_EQ(config.getScriptFile(), "$(PROJDIR)\\");
    EXPECT_EQ(config.getWritablePath(), "$(PROJDIR)\\");
    EXPECT_EQ(config.getScriptFileFullPath(), "");
    EXPECT_EQ(config.getFrameSize().width, 960);
    EXPECT_EQ(config.getFrameSize().height, 640);
    EXPECT_EQ(config.getConsolePort(), 6010);
    EXPECT_EQ(config.getUploadPort(), 6020);
    EXPECT_TRUE(config.isShowConsole());
    EXPECT_TRUE(config.isAppMenu());

    // Setting the folder normalises it: slashes become backslashes and a closing separator is
    // added, so "D:/game" reads back as "D:\game\".
    config.setProjectDir("D:/game");
    EXPECT_EQ(config.getProjectDir(), "D:\\game\\");
    // The stored form does not change with the folder; only the full path follows it.
    EXPECT_EQ(config.getWritablePath(), "$(PROJDIR)\\");
    EXPECT_EQ(config.getWritableFullPath(), "D:\\game\\");

    // Four inputs against the folder D:\game\: a path below it is shortened to the macro, a path
    // on another drive stays as given, a relative path counts as project-relative, and a macro
    // path only has its slash turned.
    const struct {
        const char* input;
        const char* stored;
        const char* resolved;
    } scripts[] = {
        {"D:\\game\\src\\main.lua", "$(PROJDIR)\\src\\main.lua", "D:\\game\\src\\main.lua"},
        {"E:\\other\\a.lua", "E:\\other\\a.lua", "E:\\other\\a.lua"},
        {"src/main.lua", "$(PROJDIR)\\src\\main.lua", "D:\\game\\src\\main.lua"},
        {"$(PROJDIR)/x.lua", "$(PROJDIR)\\x.lua", "D:\\game\\x.lua"},
    };
    for (const auto& s : scripts) {
        config.setScriptFile(s.input);
        EXPECT_EQ(config.getScriptFile(), s.stored) << s.input;
        EXPECT_EQ(config.getScriptFileFullPath(), s.resolved) << s.input;
    }

    // This getter returns the resolved path, unlike getScriptFile, which returns the macro form: a
    // bare "d.log" comes back inside the project folder.
    config.setDebugLogFilePath("C:\\logs\\d.log");
    EXPECT_EQ(config.getDebugLogFilePath(), "C:\\logs\\d.log");
    config.setDebugLogFilePath("d.log");
    EXPECT_EQ(config.getDebugLogFilePath(), "D:\\game\\d.log");
}

// A project folder that starts with a slash switches the separator for the macro forms as well, so
// the default writable path becomes "$(PROJDIR)/" instead of ending in a backslash.
TEST(ProjectConfigPaths, PosixProjectFolderKeepsSlashes)
{
    ProjectConfig config = parsed({"-workdir", "/home/u/game", "-entry", "src/main.lua", "-write-debug-log", "d.log"});
    EXPECT_EQ(config.getProjectDir(), "/home/u/game/");
    EXPECT_EQ(config.getWritablePath(), "$(PROJDIR)/");
    EXPECT_EQ(config.getWritableFullPath(), "/home/u/game/");
    EXPECT_EQ(config.getScriptFile(), "$(PROJDIR)/src/main.lua");
    EXPECT_EQ(config.getScriptFileFullPath(), "/home/u/game/src/main.lua");
    EXPECT_EQ(config.getDebugLogFilePath(), "/home/u/game/d.log");

    // Shortening to the macro works on absolute POSIX paths too: the part equal to the project
    // folder is replaced and "lib/a.lua" remains. The path under /opt does not match and is kept
    // whole.
    config.setScriptFile("/home/u/game/lib/a.lua");
    EXPECT_EQ(config.getScriptFile(), "$(PROJDIR)/lib/a.lua");
    config.setScriptFile("/opt/other/b.lua");
    EXPECT_EQ(config.getScriptFileFullPath(), "/opt/other/b.lua");
    // The writable path names a folder, so it gains a closing slash that a script path does not
    // get.
    config.setWritablePath("/var/tmp/save");
    EXPECT_EQ(config.getWritableFullPath(), "/var/tmp/save/");
}

TEST(ProjectConfigPaths, PathListIsProjectRelative)
{
    ProjectConfig config;
    config.setProjectDir("D:\\game");
    config.addPath("D:\\game\\lib");
    // An empty path adds no entry, so the four calls leave three items.
    config.addPath("");
    config.addPath("E:/shared");
    config.addPath("extra");
    EXPECT_EQ(config.getPathList(), "$(PROJDIR)\\lib;E:\\shared;$(PROJDIR)\\extra");
    EXPECT_EQ(config.getPathListItems(), (std::vector<std::string>{"$(PROJDIR)\\lib", "E:\\shared", "$(PROJDIR)\\extra"}));
    // The resolved list has its own format: forward slashes throughout and two semicolons at the
    // end. The double slash comes from the folder's closing separator followed by the one after
    // the macro.
    EXPECT_EQ(config.getResolvedPathList(), "D:/game//lib;E:/shared;D:/game//extra;;");
}

// Each row is parsed into a fresh default config, so a check sees the effect of that row's
// arguments alone, and a refused value shows up as the default still being there.
TEST(ProjectConfigOptions, EachOptionAndItsEdgeCases)
{
    using Check = std::function<void(const ProjectConfig&)>;
    // Builds a check for an expected size. The inner lambda captures by value because it is called
    // long after size() has returned.
    auto size = [](float w, float h) -> Check {
        return [w, h](const ProjectConfig& c) {
            EXPECT_EQ(c.getFrameSize().width, w);
            EXPECT_EQ(c.getFrameSize().height, h);
        };
    };
    // Refused values leave the defaults: "800x0" and "x600" both keep 960x640, and a scale of 0
    // keeps 1.0. The console option is stricter: "enable" turns it on, while "yes" turns it off.
    const struct {
        std::vector<std::string> args;
        Check check;
    } cases[] = {
        {{"-resolution", "800x600"}, size(800, 600)},
        {{"-resolution", "800x0"}, size(960, 640)},
        {{"-resolution", "x600"}, size(960, 640)},
        {{"-landscape"}, size(1500, 750)},
        {{"-portrait"}, size(750, 1500)},
        {{"-scale", "0.5"}, [](const ProjectConfig& c) { EXPECT_FLOAT_EQ(c.getFrameScale(), 0.5f); }},
        {{"-scale", "0"}, [](const ProjectConfig& c) { EXPECT_FLOAT_EQ(c.getFrameScale(), 1.0f); }},
        {{"-console", "yes"}, [](const ProjectConfig& c) { EXPECT_FALSE(c.isShowConsole()); }},
        {{"-console", "enable"}, [](const ProjectConfig& c) { EXPECT_TRUE(c.isShowConsole()); }},
        {{"-position", "100,200"},
         [](const ProjectConfig& c) {
             // Both coordinates are needed: the next row leaves out x, and its y of 200 is dropped
             // as well.
             EXPECT_EQ(c.getWindowOffset().x, 100);
             EXPECT_EQ(c.getWindowOffset().y, 200);
         }},
        {{"-position", ",200"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getWindowOffset().y, 0); }},
        {{"-debugger", "codeide"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getDebuggerType(), 2); }},
        {{"-debugger", "studio"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getDebuggerType(), 3); }},
        {{"-debugger", "ldt"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getDebuggerType(), 0); }},
        {{"-app-menu", "-resize-window", "-retina-display"},
         [](const ProjectConfig& c) { EXPECT_TRUE(c.isAppMenu() && c.isResizeWindow() && c.isRetinaDisplay()); }},
        {{"-listen"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getListenAddress(), ""); }},
        // A value is taken even when it looks like an option.
        {{"-listen", "-console", "disable"},
         [](const ProjectConfig& c) {
             // Since "-console" was used up as the address, "disable" is left as a stray word and
             // the console keeps its default of on.
             EXPECT_EQ(c.getListenAddress(), "-console");
             EXPECT_TRUE(c.isShowConsole());
         }},
        {{"-search-path", "a;;b;"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getSearchPaths(), (std::vector<std::string>{"a", "", "b"})); }},
        {{"-first-search-path", "x"},
         [](const ProjectConfig& c) { EXPECT_EQ(c.getFirstSearchPaths(), (std::vector<std::string>{"x"})); }},
        {{"-write-debug-log", "C:\\logs\\d.log"},
         [](const ProjectConfig& c) {
             // One option sets two things, the flag and the path.
             EXPECT_TRUE(c.isWriteDebugLog());
             EXPECT_EQ(c.getDebugLogFilePath(), "C:\\logs\\d.log");
         }},
        {{"-Workdir", "D:\\g", "stray", "-workdir"}, [](const ProjectConfig& c) { EXPECT_EQ(c.getProjectDir(), ""); }},
    };
    // The last row shows three arguments without effect: option names are case-sensitive, so
    // "-Workdir" is unknown, stray words are skipped, and a closing "-workdir" has no value to
    // take.
    for (const auto& c : cases) {
        // The checks sit in shared lambdas, so a failure's line number alone would not tell which
        // row it came from.
        SCOPED_TRACE(testing::PrintToString(c.args));
        c.check(parsed(c.args));
    }
}

TEST(ProjectConfigCommandLine, MadeFromTheMaskedOptions)
{
    ProjectConfig config;
    // Resolution and console state are written even at their default values; the other options of
    // a default config are left out.
    EXPECT_EQ(config.makeCommandLine(kProjectConfigAll), "-resolution 960x640 -console enable");
    EXPECT_EQ(config.makeCommandLine(0), "");

    // Each folder is quoted on its own and the pieces are joined with semicolons into one
    // argument. The backslash that ends the first folder is doubled, otherwise it would escape the
    // closing quote.
    config.setSearchPaths({"a\\", "b"});
    EXPECT_EQ(config.makeCommandLineArgs(kProjectConfigSearchPath),
              (std::vector<std::string>{"-search-path", "\"a\\\\\";\"b\""}));

    // The scale is written with two decimals, so 0.333 becomes 0.33. With an x of 0 no position
    // option is written, although y is 300.
    config.setFrameScale(0.333f);
    config.setWindowOffset(cc::Vec2(0, 300));
    EXPECT_EQ(config.makeCommandLineArgs(kProjectConfigFrameScale | kProjectConfigWindowOffset),
              (std::vector<std::string>{"-scale", "0.33"}));
}

TEST(ProjectConfigCommandLine, RoundTripsThroughANewProcessCommandLine)
{
    // Covers the hard cases for quoting: blanks in the project and writable folders, and search
    // paths that end in a backslash.
    auto windows = [] {
        ProjectConfig c;
        c.setProjectDir("C:\\my game");
        c.setScriptFile("src\\main.lua");
        c.setWritablePath("D:\\save dir\\");
        c.setSearchPaths({"a dir\\", "b"});
        c.setFirstSearchPaths({"first\\"});
        return c;
    };
    auto posix = [] {
        ProjectConfig c;
        c.setProjectDir("/home/u/my game");
        c.setScriptFile("/opt/entry.lua");
        c.setListenAddress("127.0.0.1");
        return c;
    };
    // Taken by value because elements of an initializer list are const and the setters below must
    // change the config.
    for (ProjectConfig original : {windows(), posix()}) {
        // These values differ from the defaults, so an option lost on the way would leave the copy
        // visibly different.
        original.setFrameSize(cc::Size(800, 600));
        original.setFrameScale(0.75f);
        original.setShowConsole(false);
        original.setWriteDebugLog(true);
        original.setDebugLogFilePath("run.log");
        original.setWindowOffset(cc::Vec2(10, 20));
        original.setDebuggerType(kProjectConfigDebuggerStudio);
        SCOPED_TRACE(original.makeCommandLine());

        ProjectConfig copy;
        copy.parseCommandLine(relaunchArgs(original));
        EXPECT_EQ(copy.getProjectDir(), original.getProjectDir());
        EXPECT_EQ(copy.getScriptFile(), original.getScriptFile());
        EXPECT_EQ(copy.getWritablePath(), original.getWritablePath());
        EXPECT_EQ(copy.getSearchPaths(), original.getSearchPaths());
        EXPECT_EQ(copy.getFirstSearchPaths(), original.getFirstSearchPaths());
        EXPECT_EQ(copy.getDebugLogFilePath(), original.getDebugLogFilePath());
        // Comparing the generated arguments also reaches settings without a getter comparison
        // above, such as the frame size and scale.
        EXPECT_EQ(copy.makeCommandLineArgs(), original.makeCommandLineArgs());
    }
}

TEST(ProjectConfigDump, WritesTheConfigurationToTheLog)
{
    // With no project folder the dump prints the macro forms unresolved, and the log line shows NO
    // with empty brackets.
    ProjectConfig config;
    config.setSearchPaths({"res/", "src/"});
    CapturedOutput output;
    config.dump();
    EXPECT_EQ(output.take(), "Project Config:\n"
                             "    project dir: \n"
                             "    writable path: $(PROJDIR)\\\n"
                             "    script file: $(PROJDIR)\\\n"
                             "    frame size: 960 x 640\n"
                             "    frame scale: 1.00\n"
                             "    show console: YES\n"
                             "    write debug log: NO ()\n"
                             "    listen: \n"
                             "    debugger: none\n"
                             "    add searching path:\n"
                             "        res/\n"
                             "        src/\n"
                             "\n\n\n");

    // With logging on and no path set, the file name defaults to debug.log inside the project
    // folder.
    config.setProjectDir("D:\\g");
    config.setWriteDebugLog(true);
    config.setDebuggerType(kProjectConfigDebuggerLDT);
    CapturedOutput again;
    config.dump();
    std::string text = again.take();
    EXPECT_NE(text.find("    write debug log: D:\\g\\debug.log (D:\\g\\debug.log)\n"), std::string::npos);
    EXPECT_NE(text.find("    debugger: Eclipse LDT\n"), std::string::npos);
}

TEST(ProjectConfigFiles, CheckPathsAndLanguageData)
{
    TempFolder dir;
    dir.write("src/main.lua", "return 0");
    std::string strings = dir.write("strings.json", "{\"hello\": \"bonjour\"}");
    // Parsing the option already loads the strings; the lookups below follow without any explicit
    // load.
    ProjectConfig config = parsed({"-workdir", dir.path(), "-entry", "src/main.lua", "-language-data-path", strings});
    EXPECT_TRUE(config.checkPaths());
    // The folder is unchanged and still exists, so the missing script alone makes the check fail.
    config.setScriptFile("src/missing.lua");
    EXPECT_FALSE(config.checkPaths());

    auto* manager = ccs::LocalizationHelper::getCurrentManager();
    // A fatal assertion, because the following lines dereference the pointer.
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(ccs::LocalizationHelper::isBinManager());
    EXPECT_EQ(manager->getLocalizationString("hello"), "bonjour");
    // A key without a translation is returned as its own text.
    EXPECT_EQ(manager->getLocalizationString("bye"), "bye");

    // Both files hold JSON text; the .bin ending is what selects the binary manager. The manager
    // is then asked for again, since the earlier pointer was taken before this load.
    config.loadLanguageData(dir.write("strings.bin", "{\"hello\": \"hallo\"}"));
    EXPECT_TRUE(ccs::LocalizationHelper::isBinManager());
    EXPECT_EQ(ccs::LocalizationHelper::getCurrentManager()->getLocalizationString("hello"), "hallo");
}
