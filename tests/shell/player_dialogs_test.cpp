// The player's message box, file dialog and edit box services on the
// stand-in's headless dialogs and controls, and the player that owns them.
#include "platform/win32/PlayerEditBoxServiceWin.h"
#include "platform/win32/PlayerFileDialogServiceWin.h"
#include "platform/win32/PlayerMessageBoxServiceWin.h"
#include "platform/win32/PlayerWin.h"
#include "platform/win32/PlayerMenuServiceWin.h"
#include "plain_window.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

// The filter list as description/pattern pairs, checked to end with the
// extra zero.
Filters readList(const std::wstring& list)
{
    Filters pairs;
    // Even an empty list would need two zeros, and back() needs at least one character.
    EXPECT_GE(list.size(), 2u);
    EXPECT_EQ(list.back(), L'\0');
    size_t at = 0;
    // Each string runs to its zero, and an empty description ends the list. For "*.csb" the
    // description "*.csb (*.csb)" takes 13 + 1 characters and the pattern 5 + 1, so at stops at
    // 20.
    while (at < list.size() && list[at] != L'\0') {
        const std::wstring description(list.c_str() + at);
        at += description.size() + 1;
        const std::wstring pattern(list.c_str() + at);
        at += pattern.size() + 1;
        pairs.emplace_back(win32::toUtf8(description), win32::toUtf8(pattern));
    }
    // With at = 20 the list must be 21 long. An empty description in the middle would stop the
    // loop early and fail here.
    EXPECT_EQ(at + 1, list.size()) << "one more zero ends the list";
    return pairs;
}

// The folder that the dialogs are expected to start in when the caller gives none. It is empty if
// getcwd fails, for instance because the path does not fit the buffer.
std::string currentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

} // namespace

// Gives each test an owner window and cleared dialog records. A test sets the answer the headless
// dialog will give, calls the service, and then reads the record of what the service asked for.
class PlayerDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        win32::resetWindows();
        win32::resetDialogs();
        win32::resetFileDialogs();
        WNDCLASSW cls{};
        cls.lpfnWndProc = plainProc;
        cls.lpszClassName = L"PlayerDialogWindow";
        RegisterClassW(&cls);
        // The instance value is arbitrary but recognisable: the edit box test expects to find it
        // again on the controls.
        _window = CreateWindowExW(0, L"PlayerDialogWindow", L"game", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                  nullptr, reinterpret_cast<HINSTANCE>(0x400000), nullptr);
        ASSERT_NE(_window, nullptr);
    }
    void TearDown() override
    {
        win32::resetWindows();
        win32::resetDialogs();
        win32::resetFileDialogs();
        // Undoes the screen resolution that the edit box test sets, which would otherwise change
        // font heights in later tests.
        win32::setScreenDpi(0);
    }

    HWND _window = nullptr;
};

TEST_F(PlayerDialogs, MessageBoxStylesAndAnswers)
{
    using Box = player::PlayerMessageBoxServiceProtocol;
    player::PlayerMessageBoxServiceWin boxes(_window);
    // Each row gives the requested buttons, the expected style, the button pressed and the
    // service's answer. The kinds 7 and -1 match no button set and are shown with the same style
    // as BUTTONS_OK.
    const struct {
        int kind;
        UINT style;
        int pressed; // 0: the box's first button
        int result;
    } rows[] = {
        {Box::BUTTONS_OK, 0x40, 0, Box::BUTTON_OK},
        {Box::BUTTONS_OK_CANCEL, 0x21, 0, Box::BUTTON_OK},
        {Box::BUTTONS_OK_CANCEL, 0x21, IDCANCEL, Box::BUTTON_CANCEL},
        {Box::BUTTONS_YES_NO, 0x24, 0, Box::BUTTON_YES},
        {Box::BUTTONS_YES_NO, 0x24, IDNO, Box::BUTTON_NO},
        {Box::BUTTONS_YES_NO_CANCEL, 0x23, IDCANCEL, Box::BUTTON_CANCEL},
        {Box::BUTTONS_YES_NO_CANCEL, 0x23, IDNO, Box::BUTTON_NO},
        {7, 0x40, 0, Box::BUTTON_OK},
        {-1, 0x40, IDOK, Box::BUTTON_OK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("buttons " + std::to_string(row.kind) + ", pressed " + std::to_string(row.pressed));
        win32::setMessageBoxAnswer(row.pressed);
        testing::internal::CaptureStdout();
        // The percent signs show that title and text are logged and displayed as they are, not
        // used as format strings.
        EXPECT_EQ(boxes.showMessageBox("Title %s", "Text %n", row.kind), row.result) << "kind " << row.kind;
        // The whole output is compared, so an additional log line would fail the row as well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "PlayerMessageBoxServiceWin::showMessageBox() - title = Title %s, message = Text %n\n"
                  "PlayerMessageBoxServiceWin::showMessageBox() - result = " +
                      std::to_string(row.result) + "\n");
        const win32::MessageBoxRecord& shown = win32::lastMessageBox();
        EXPECT_EQ(shown.type, row.style) << "kind " << row.kind;
        EXPECT_EQ(shown.owner, _window);
        EXPECT_EQ(shown.caption, "Title %s");
        EXPECT_EQ(shown.text, "Text %n");
    }
}

TEST_F(PlayerDialogs, FilterLists)
{
    using Service = player::PlayerFileDialogServiceWin;
    // Entries are separated by semicolons, description and patterns by a bar, and patterns by
    // commas, which become semicolons in the result. An entry without a bar serves as both
    // description and pattern. In "A|*.a|extra;;B|*.b;" the third field and the empty entries are
    // dropped, which leaves A and B. When no entry remains, the list falls back to all files.
    const struct {
        const char* extensions;
        Filters expected;
    } rows[] = {
        {"", {{"All Files (*.*)", "*.*"}}},
        {"*.csb", {{"*.csb (*.csb)", "*.csb"}}},
        {"Scripts|*.lua,*.luac", {{"Scripts (*.lua;*.luac)", "*.lua;*.luac"}}},
        {"Images|*.png,*.jpg;*.lua", {{"Images (*.png;*.jpg)", "*.png;*.jpg"}, {"*.lua (*.lua)", "*.lua"}}},
        {"A|*.a|extra;;B|*.b;", {{"A (*.a)", "*.a"}, {"B (*.b)", "*.b"}}},
        {";;", {{"All Files (*.*)", "*.*"}}},
        {"Bilder|*.bmp", {{"Bilder (*.bmp)", "*.bmp"}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readList(Service::filterList(row.extensions)), row.expected) << row.extensions;
}

TEST_F(PlayerDialogs, OpenOneOrSeveralFiles)
{
    player::PlayerFileDialogServiceWin dialogs(_window);

    // The answer has to be set before the call, because the headless dialog returns at once.
    win32::setFileDialogAnswer({"C:\\proj\\main.lua"});
    EXPECT_EQ(dialogs.openFile("Open", "C:\\proj", "Scripts|*.lua"), "C:\\proj\\main.lua");
    const win32::FileDialogRecord& one = win32::lastFileDialog();
    EXPECT_FALSE(one.save);
    EXPECT_EQ(one.owner, _window);
    EXPECT_EQ(one.flags, 0x2A01804u);
    EXPECT_EQ(one.bufferSize, 260u);
    EXPECT_EQ(one.title, "Open");
    EXPECT_EQ(one.initialDirectory, "C:\\proj");
    EXPECT_EQ(one.initialName, "");
    EXPECT_EQ(one.filters, (Filters{{"Scripts (*.lua)", "*.lua"}}));

    // Several files come back from the dialog as one folder and bare names, which the service
    // joins again. The rows cover a normal folder, a drive root whose backslash must not be
    // doubled, a path with forward slashes, a single choice, and a cancelled dialog that gives an
    // empty result.
    const struct {
        std::vector<std::string> chosen;
        std::vector<std::string> results;
    } rows[] = {
        {{"C:\\proj\\a.lua", "C:\\proj\\b.lua", "C:\\proj\\c.lua"},
         {"C:\\proj\\a.lua", "C:\\proj\\b.lua", "C:\\proj\\c.lua"}},
        {{"C:\\a.lua", "C:\\b.lua"}, {"C:\\a.lua", "C:\\b.lua"}},
        {{"/home/me/game/x.png", "/home/me/game/y.png"}, {"/home/me/game/x.png", "/home/me/game/y.png"}},
        {{"C:\\proj\\only.lua"}, {"C:\\proj\\only.lua"}},
        {{}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.chosen.size()) + " chosen" + (row.chosen.empty() ? "" : ", " + row.chosen[0]));
        win32::setFileDialogAnswer(row.chosen);
        EXPECT_EQ(dialogs.openMultiple("Pick", "", ""), row.results) << row.results.size();
        const win32::FileDialogRecord& shown = win32::lastFileDialog();
        // These are the flags of openFile plus 0x80200, and the buffer is 64 times as large: 64 *
        // 260 = 16640.
        EXPECT_EQ(shown.flags, 0x2A81A04u);
        EXPECT_EQ(shown.bufferSize, 16640u);
        EXPECT_EQ(shown.initialDirectory, currentDirectory()) << "no folder given: the current one";
        EXPECT_EQ(shown.filters, (Filters{{"All Files (*.*)", "*.*"}}));
    }
}

TEST_F(PlayerDialogs, MultipleSelectionBuffersAreReadWithinTheirSize)
{
    using Service = player::PlayerFileDialogServiceWin;
    // The written zero at the end and the literal's own terminator form the double zero that
    // closes a selection. The size passed counts both.
    const WCHAR several[] = L"C:\\proj\0a.lua\0b.lua\0";
    EXPECT_EQ(Service::splitMultipleSelection(several, sizeof several / sizeof(WCHAR)),
              (std::vector<std::string>{"C:\\proj\\a.lua", "C:\\proj\\b.lua"}));
    // A buffer filled to its end without the final zeros stops there.
    const WCHAR full[] = {L'/', L'd', 0, L'x', L'y'};
    // The five units are "/d", a zero and "xy" with nothing after it, so the size must end the
    // last name; searching for a zero would read past the array.
    EXPECT_EQ(Service::splitMultipleSelection(full, 5), (std::vector<std::string>{"/d/xy"}));
    // With size 0 not even the first unit may be read.
    EXPECT_TRUE(Service::splitMultipleSelection(full, 0).empty());
}

TEST_F(PlayerDialogs, FailuresAreLoggedButCancelsAreNot)
{
    player::PlayerFileDialogServiceWin dialogs(_window);
    testing::internal::CaptureStdout();
    // No answer has been set since SetUp, so these dialogs are cancelled. A cancel and a failure
    // both return an empty string; the log is what tells them apart.
    EXPECT_EQ(dialogs.openFile("Cancelled", "", ""), "");
    EXPECT_EQ(dialogs.saveFile("Cancelled", ""), "");
    EXPECT_EQ(dialogs.openDirectory("Cancelled", ""), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Files of different folders cannot come from one dialog.
    win32::setFileDialogAnswer({"C:\\a\\x.lua", "C:\\b\\y.lua"});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(dialogs.openMultiple("Two folders", "", "").empty());
    // This sets the dialog's error directly. The log shows it as code 2, and the %s in the title
    // appears unchanged.
    win32::setFileDialogError(CDERR_INITIALIZATION);
    EXPECT_EQ(dialogs.saveFile("Broken %s", "x"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerFileDialogServiceWin::openMultipleInternal() - failed, title (Two folders),  error code = 12290\n"
              "PlayerFileDialogServiceWin::saveFile() - failed, title (Broken %s),  error code = 2\n");
}

TEST_F(PlayerDialogs, SaveStartsFromTheGivenNameWithinItsBuffer)
{
    player::PlayerFileDialogServiceWin dialogs(_window);
    win32::setFileDialogAnswer({"/tmp/out.json"});
    EXPECT_EQ(dialogs.saveFile("Save", "/tmp/in.json"), "/tmp/out.json");
    const win32::FileDialogRecord& shown = win32::lastFileDialog();
    EXPECT_TRUE(shown.save);
    EXPECT_EQ(shown.flags, 0x2A00804u);
    // 260 units include the terminating zero, which is where the limit of 259 characters for names
    // comes from.
    EXPECT_EQ(shown.bufferSize, 260u);
    EXPECT_EQ(shown.initialName, "/tmp/in.json");
    EXPECT_EQ(shown.initialDirectory, "") << "the save dialog is given no start folder";
    EXPECT_EQ(shown.filters, (Filters{{"All Files (*.*)", "*.*"}}));

    // Names of 259 characters fit with the terminator; longer ones are not put in.
    const std::string fits(259, 'n');
    // 259 characters and the zero fill the buffer exactly.
    dialogs.saveFile("Save", fits);
    EXPECT_EQ(win32::lastFileDialog().initialName, fits);
    testing::internal::CaptureStdout();
    // A name that is too long is left out, but the dialog still opens and its answer is returned.
    // The caller sees no failure, just an empty name field and a log line.
    EXPECT_EQ(dialogs.saveFile("Save", std::string(5000, 'x')), "/tmp/out.json");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerFileDialogServiceWin::saveFile() - path longer than 259 characters, not used\n");
    EXPECT_EQ(win32::lastFileDialog().initialName, "");

    // A chosen path longer than the buffer fails as Windows does.
    win32::setFileDialogAnswer({"/" + std::string(300, 'p')});
    testing::internal::CaptureStdout();
    // The chosen path has 301 characters, more than the 259 that fit. The result is empty rather
    // than a shortened path.
    EXPECT_EQ(dialogs.saveFile("Save", ""), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerFileDialogServiceWin::saveFile() - failed, title (Save),  error code = 12291\n");
}

TEST_F(PlayerDialogs, LongStartFoldersAreNotUsed)
{
    player::PlayerFileDialogServiceWin dialogs(_window);
    win32::setFileDialogAnswer({"/x"});
    // The slash and 259 letters make 260 characters, the longest start folder used. This limit is
    // one higher than the one for file names in the save dialog.
    const std::string longest = "/" + std::string(259, 'd');
    dialogs.openFile("Open", longest, "");
    EXPECT_EQ(win32::lastFileDialog().initialDirectory, longest);
    testing::internal::CaptureStdout();
    // With 261 characters the folder is dropped with a log line, and the dialog starts in the
    // current folder as if none had been given.
    dialogs.openFile("Open", longest + "d", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerFileDialogServiceWin::openMultipleInternal() - start folder longer than 260 characters, not "
              "used\n");
    EXPECT_EQ(win32::lastFileDialog().initialDirectory, currentDirectory());
}

TEST_F(PlayerDialogs, FolderPickerSelectsTheStartFolder)
{
    player::PlayerFileDialogServiceWin dialogs(_window);
    // The folder dialog has an answer of its own, separate from the one for file dialogs.
    win32::setFolderDialogAnswer("/srv/projects/game");
    EXPECT_EQ(dialogs.openDirectory("Project", "/srv/projects"), "/srv/projects/game");
    const win32::FolderDialogRecord& shown = win32::lastFolderDialog();
    EXPECT_EQ(shown.owner, _window);
    EXPECT_EQ(shown.flags, 0x241u);
    EXPECT_EQ(shown.title, "Project");
    EXPECT_EQ(shown.selection, "/srv/projects") << "selected when the dialog reported it was ready";
    // The dialog hands over an item list that the caller must free. The count of live lists shows
    // whether that happened.
    EXPECT_EQ(win32::liveItemIdListCount(), 0u) << "the chosen item list is released";

    // An empty start folder means the current one here too.
    dialogs.openDirectory("Project", "");
    EXPECT_EQ(win32::lastFolderDialog().selection, currentDirectory());

    // A folder that has no path of fewer than 260 characters is no answer.
    win32::setFolderDialogAnswer("/" + std::string(300, 'f'));
    // The path has 301 characters, so the result is empty. The item list was still handed over and
    // must be freed on this way out as well.
    EXPECT_EQ(dialogs.openDirectory("Project", ""), "");
    EXPECT_EQ(win32::liveItemIdListCount(), 0u);
}

TEST_F(PlayerDialogs, EditBoxesOverTheWindowWithOneFont)
{
    // Set before any font is made, since the font height is calculated from the screen resolution.
    win32::setScreenDpi(96);
    // Fonts are compared with this starting count, so fonts that already exist do not matter.
    const size_t fontsBefore = win32::liveFontCount();
    // Held by pointer so that the service can be destroyed in the middle of the test and its
    // windows and font checked afterwards.
    auto edits = std::make_unique<player::PlayerEditBoxServiceWin>(_window);
    HWND single = edits->getSingleLineEditBox();
    HWND multi = edits->getMultiLineEditBox();
    ASSERT_TRUE(IsWindow(single) && IsWindow(multi));
    EXPECT_EQ(GetParent(single), _window);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(single, GWL_STYLE)), 0x40000080u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(multi, GWL_STYLE)), 0x40201044u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(single, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(GetWindowLongW(single, GWL_HINSTANCE), 0x400000) << "the window's instance";
    // Both controls exist from the start but stay hidden until a show call.
    EXPECT_FALSE(IsWindowVisible(single) || IsWindowVisible(multi));

    // The fractions are cut off, not rounded: 10.9 becomes 10 and 300.7 becomes 300. The last two
    // values are width and height, so the right edge is at 310.
    edits->showSingleLineEditBox(cc::Rect(10.9f, 20.2f, 300.7f, 40.5f));
    RECT rect{};
    GetWindowRect(single, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 40);
    EXPECT_TRUE(IsWindowVisible(single));
    EXPECT_EQ(GetFocus(), single);
    edits->showMultiLineEditBox(cc::Rect(0, 0, 50, 60));
    // Showing a box also gives it the keyboard focus, which moves here from the single-line box.
    EXPECT_EQ(GetFocus(), multi);
    // The text is looked for in the multi-line box, the one shown last.
    edits->setText("héllo");
    WCHAR text[16] = {};
    GetWindowTextW(multi, text, 16);
    EXPECT_EQ(win32::toUtf8(text), "héllo");
    edits->setMaxLength(12);
    // The limit reaches the single-line box even though the other box was shown last.
    EXPECT_EQ(SendMessageW(single, EM_GETLIMITTEXT, 0, 0), 12);
    edits->hide();
    EXPECT_FALSE(IsWindowVisible(single) || IsWindowVisible(multi));

    edits->setFont("DejaVu Sans", 12);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(single, WM_GETFONT, 0, 0));
    // Both boxes use the same font object, so it must be deleted once, not once per box.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(multi, WM_GETFONT, 0, 0)), font);
    win32::FontRecord record;
    ASSERT_TRUE(win32::fontRecord(font, &record));
    // Points are 1/72 inch, so 12 * 96 / 72 = 16. The negative sign asks for character height
    // instead of cell height.
    EXPECT_EQ(record.height, -16) << "12 points on a 96 dpi screen";
    EXPECT_EQ(record.weight, 400);
    EXPECT_EQ(record.faceName, "DejaVu Sans");

    win32::setScreenDpi(144);
    edits->setFont("Mono", 10);
    HFONT second = reinterpret_cast<HFONT>(SendMessageW(single, WM_GETFONT, 0, 0));
    ASSERT_TRUE(win32::fontRecord(second, &record));
    // 10 * 144 / 72 = 20.
    EXPECT_EQ(record.height, -20);
    EXPECT_FALSE(win32::fontRecord(font, &record)) << "the previous font is deleted";
    // One font is alive after two setFont calls, so replacing a font leaks nothing.
    EXPECT_EQ(win32::liveFontCount(), fontsBefore + 1);

    // A face name too long for the font record: no font at all.
    testing::internal::CaptureStdout();
    // The face name field holds 31 characters and a zero, so 40 do not fit. The boxes go back to
    // having no font, and the previous one is still deleted, as the count below shows.
    edits->setFont(std::string(40, 'F'), 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PlayerEditBoxServiceWin::setFont() - create HFONT for font \"" + std::string(40, 'F') +
                  "\" failed, error code = 0x00000057\n");
    EXPECT_EQ(SendMessageW(single, WM_GETFONT, 0, 0), 0);
    EXPECT_EQ(win32::liveFontCount(), fontsBefore);

    // Sets a font again so that the destructor has one to delete.
    edits->setFont("Mono", 10);
    edits.reset();
    EXPECT_FALSE(IsWindow(single) || IsWindow(multi));
    EXPECT_EQ(win32::liveFontCount(), fontsBefore);
}

TEST_F(PlayerDialogs, ThePlayerOwnsOneOfEachService)
{
    // The player is a single instance for the process, so one left over from another test would
    // spoil the checks below.
    ASSERT_EQ(player::PlayerProtocol::getInstance(), nullptr);
    player::PlayerWin* created = player::PlayerWin::createWithHwnd(_window);
    ASSERT_EQ(player::PlayerProtocol::getInstance(), created);
    // The single reference belongs to the instance itself; the pointer kept here does not add one
    // and must not be used after the purge.
    EXPECT_EQ(created->getReferenceCount(), 1u);
    // The casts check the concrete Windows class behind each interface, not just that a service
    // exists.
    EXPECT_NE(dynamic_cast<player::PlayerMenuServiceWin*>(created->getMenuService()), nullptr);
    EXPECT_NE(dynamic_cast<player::PlayerMessageBoxServiceWin*>(created->getMessageBoxService()), nullptr);
    EXPECT_NE(dynamic_cast<player::PlayerFileDialogServiceWin*>(created->getFileDialogService()), nullptr);
    EXPECT_NE(dynamic_cast<player::PlayerEditBoxServiceWin*>(created->getEditBoxService()), nullptr);
    EXPECT_NE(created->getTaskService(), nullptr);
    // Asking twice gives the same object, so callers may ask again instead of storing the pointer.
    EXPECT_EQ(created->getMenuService(), created->getMenuService());
    const player::PlayerSettings settings = created->getPlayerSettings();
    // The combined value is zero only if the three settings are all zero.
    EXPECT_EQ(settings.values[0] | settings.values[1] | settings.values[2], 0);

    // FALSE asks for the window's current system menu instead of resetting it. The handle is taken
    // before the purge so that the menu can be checked afterwards.
    HMENU system = GetSystemMenu(_window, FALSE);
    // Adds an item so that the purge has to take down a menu service that is in use.
    ASSERT_NE(created->getMenuService()->addItem("x", "X"), nullptr);
    player::PlayerProtocol::purgeInstance();
    EXPECT_EQ(player::PlayerProtocol::getInstance(), nullptr);
    // The system menu belongs to the window, so it must outlive the player.
    EXPECT_TRUE(IsMenu(system));
    EXPECT_EQ(GetMenuItemCount(system), 7);
    // Releases what the calls above left in the autorelease pool now, instead of during a later
    // test.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}
