// The player's menu service on the stand-in's native menus: items added,
// changed and removed with their command ids, the entries Windows holds for
// them, the log lines, and what the service leaves behind when it goes.
#include "base/Ref.h"
#include "menu_entries.h"
#include "platform/win32/PlayerMenuServiceWin.h"
#include "plain_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The cast is unchecked, so the item must be non-null and come from the Windows menu service. Read
// the id while the item is alive; after a removal the pointer may dangle.
uint16_t commandOf(player::PlayerMenuItem* item)
{
    return static_cast<player::PlayerMenuItemWin*>(item)->getCommandId();
}

// The window's own system menu: seven entries, the last one Close. The
// service's top-level items take the positions of their order among
// themselves, so they come first.
constexpr int kSystemEntries = 7;

} // namespace

// Each test starts with a window whose system menu already holds its seven entries and a service
// with no items yet. Service items take positions 0, 1, 2 and so on, which pushes the window's
// entries back: with three items added, the first system entry is found at position 3.
class PlayerMenus : public testing::Test {
protected:
    void SetUp() override
    {
        win32::resetWindows();
        // WS_OVERLAPPEDWINDOW includes WS_SYSMENU, which gives the window the system menu the
        // service builds on. A window made with style 0 takes the menu bar path instead.
        _window = makeWindow(WS_OVERLAPPEDWINDOW);
        ASSERT_NE(_window, nullptr);
        service = std::make_unique<player::PlayerMenuServiceWin>(_window);
        // FALSE asks for the window's current system menu. TRUE would reset that menu to its
        // default and invalidate the handle the service works with.
        _root = GetSystemMenu(_window, FALSE);
        ASSERT_NE(_root, nullptr);
    }
    // The order matters: the service takes its entries out while the window still exists, then the
    // pool lets go of items it still holds, and the windows go last.
    void TearDown() override
    {
        service.reset();
        drainPool();
        win32::resetWindows();
    }

    // RegisterClassW is not checked because a second call with the same class name fails while the
    // first registration stays usable. The menu bar test relies on this when it makes a second
    // window.
    static HWND makeWindow(DWORD style)
    {
        WNDCLASSW cls{};
        cls.lpfnWndProc = plainProc;
        cls.lpszClassName = L"PlayerMenuWindow";
        RegisterClassW(&cls);
        return CreateWindowExW(0, L"PlayerMenuWindow", L"game", style, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    }
    // Releases the references the autorelease pool holds, so an item with no other owner is
    // destroyed at this call and not at some later frame.
    static void drainPool() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // An item under a parent (the top level by default) at an order.
    player::PlayerMenuItem* add(const std::string& id, const std::string& title, const std::string& parent = "",
                                int order = 9999)
    {
        // The default order 9999 lies past the end of any sibling list built here. The service
        // clamps it to the end, so an item added without an order is appended.
        return service->addItem(id, title, parent, order);
    }

    // Held by pointer so that a test can end the service early with reset() and look at what
    // remains. The reset in TearDown then does nothing.
    std::unique_ptr<player::PlayerMenuServiceWin> service;
    HWND _window = nullptr;
    // Belongs to the window, not to the service or the test, so nothing here may destroy it.
    HMENU _root = nullptr;
};

TEST_F(PlayerMenus, ItemsGoIntoTheSystemMenuWithConsecutiveCommandIds)
{
    player::PlayerMenuItem* file = service->addItem("file", "File");
    ASSERT_NE(file, nullptr);
    const uint16_t first = commandOf(file);
    EXPECT_GT(first, 4096);
    ASSERT_EQ(GetMenuItemCount(_root), kSystemEntries + 1);
    const MenuEntry fileEntry = menuEntryAt(_root, 0);
    EXPECT_EQ(fileEntry.id, first);
    EXPECT_EQ(fileEntry.text, "File");
    EXPECT_EQ(fileEntry.type, static_cast<UINT>(MFT_STRING));
    EXPECT_EQ(fileEntry.state, 0u);
    // With one item added there are eight entries, positions 0 to 7, so position 7 is still the
    // window's last one.
    EXPECT_EQ(menuEntryAt(_root, kSystemEntries).id, static_cast<UINT>(SC_CLOSE)) << "the window's own entries stay";

    player::PlayerMenuItem* open = add("open", "Open", "file", 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(commandOf(open), first + 1);
    EXPECT_TRUE(file->isGroup());
    EXPECT_FALSE(open->isGroup());
    // The submenu handle is read from the parent's entry after the first child went in, which also
    // proves that the native menu and the item tree agree.
    HMENU fileMenu = menuEntryAt(_root, 0).submenu;
    ASSERT_NE(fileMenu, nullptr) << "the group's submenu hangs under its entry";
    ASSERT_EQ(GetMenuItemCount(fileMenu), 1);
    EXPECT_EQ(menuEntryAt(fileMenu, 0).id, commandOf(open));

    // Orders are clamped and the siblings renumbered to their positions.
    player::PlayerMenuItem* save = add("save", "Save", "file", 9999);
    // Traced: Open is alone when Save arrives with 9999, which is clamped to 1. New with -5 is
    // clamped to 0 and shifts both, giving New, Open, Save. The separator at 2 then lands before
    // Save, so Save ends with order 3. A title of "-" makes a separator, whose text reads back
    // empty.
    player::PlayerMenuItem* fresh = add("new", "New", "file", -5);
    player::PlayerMenuItem* line = add("line", "-", "file", 2);
    ASSERT_TRUE(save && fresh && line);
    EXPECT_EQ(menuTexts(fileMenu), (std::vector<std::string>{"New", "Open", "", "Save"}));
    EXPECT_EQ(menuEntryAt(fileMenu, 2).type, static_cast<UINT>(MFT_SEPARATOR));
    EXPECT_EQ(fresh->getOrder(), 0);
    EXPECT_EQ(open->getOrder(), 1);
    EXPECT_EQ(line->getOrder(), 2);
    EXPECT_EQ(save->getOrder(), 3);

    // Both ways of the mapping; a system command finds nothing.
    EXPECT_EQ(service->getItem("save"), save);
    EXPECT_EQ(service->getItemByCommandId(commandOf(save)), save);
    // SC_CLOSE is the id of an entry in the same native menu, but not one the service made, so the
    // lookup must not return an item for it.
    EXPECT_EQ(service->getItemByCommandId(SC_CLOSE), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(service->getItem("nothing"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MenuServiceWin::getItem() - Invalid menu id (nothing)\n");
}

// A refusal must happen before a command id is taken and before the native menu is touched.
// Otherwise the next accepted item would not follow directly on the first one's id.
TEST_F(PlayerMenus, RefusedItemsLogAndLeaveTheCounter)
{
    player::PlayerMenuItem* first = service->addItem("a", "A");
    ASSERT_NE(first, nullptr);
    const struct {
        const char* id;
        const char* title;
        const char* log;
    } refused[] = {
        {"", "Title", "MenuServiceWin::addItem() - menuId and title must is non-empty\n"},
        {"b", "", "MenuServiceWin::addItem() - menuId and title must is non-empty\n"},
        {"a", "Again", "MenuServiceWin::addItem() - menu id (a) is exists\n"},
        {"%s%n", "", "MenuServiceWin::addItem() - menuId and title must is non-empty\n"},
    };
    // Output is captured per row and compared whole, so a refusal that logs a second line or a
    // different reason fails on the row that caused it.
    for (const auto& row : refused) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(service->addItem(row.id, row.title), nullptr) << row.id;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.log) << row.id;
    }
    // An unknown parent means the top level, without a word.
    testing::internal::CaptureStdout();
    // The id "%s" is ordinary text to the service. The item goes to order 0 of the top level,
    // ahead of "a", so the menu holds seven plus two entries.
    player::PlayerMenuItem* next = add("%s", "Percent", "no such parent", 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(commandOf(next), commandOf(first) + 1) << "refusals take no command id";
    EXPECT_EQ(menuEntryAt(_root, 0).text, "Percent") << "order 0 of the top level";
    EXPECT_EQ(GetMenuItemCount(_root), kSystemEntries + 2);
}

// The tree is file with open and recent, recent with one, then view and help at the top level.
// Removal runs depth first, children in order and each group after its own children: open, one,
// recent, file.
TEST_F(PlayerMenus, RemovingAGroupRemovesItsChildrenFirst)
{
    add("file", "File");
    add("open", "Open", "file");
    add("recent", "Recent", "file");
    add("one", "One", "recent");
    add("view", "View");
    player::PlayerMenuItem* help = add("help", "Help");
    HMENU fileMenu = menuEntryAt(_root, 0).submenu;
    // Position 1, since open was added to the group before recent.
    HMENU recentMenu = GetSubMenu(fileMenu, 1);
    ASSERT_TRUE(IsMenu(fileMenu) && IsMenu(recentMenu));
    // The id is copied now because the item is destroyed together with its group, and asking it
    // afterwards would read freed memory.
    const uint16_t openId = commandOf(service->getItem("open"));
    EXPECT_EQ(help->getOrder(), 2);
    const int draws = win32::menuBarDrawCount(_window);
    drainPool(); // from here the tree alone holds the items

    // With the pool drained, each removal drops the last reference, so the destructor's line
    // directly follows its removal line. A reference left in the pool would move that line out of
    // the captured text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(service->removeItem("file"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "MenuServiceWin::removeItem() - remove menu item (open)\n"
                   "PlayerMenuItemWin::~PlayerMenuItemWin() - open\n"
                   "MenuServiceWin::removeItem() - remove menu item (one)\n"
                   "PlayerMenuItemWin::~PlayerMenuItemWin() - one\n"
                   "MenuServiceWin::removeItem() - remove menu item (recent)\n"
                   "PlayerMenuItemWin::~PlayerMenuItemWin() - recent (HMENU)\n"
                   "MenuServiceWin::removeItem() - remove menu item (file)\n"
                   "PlayerMenuItemWin::~PlayerMenuItemWin() - file (HMENU)\n");

    EXPECT_EQ(menuTexts(_root)[1], "Help");
    EXPECT_EQ(GetMenuItemCount(_root), kSystemEntries + 2);
    EXPECT_EQ(service->getItem("view")->getOrder(), 0) << "the remaining top-level items are renumbered";
    EXPECT_EQ(help->getOrder(), 1);
    // The handles were saved before the removal only to ask whether they still name menus; they
    // must not be used for anything else from here on.
    EXPECT_FALSE(IsMenu(fileMenu));
    EXPECT_FALSE(IsMenu(recentMenu));
    // DestroyMenu also destroys submenus that are still attached. Destroying a parent before its
    // child is detached would make the child's own destroy fail and raise this count.
    EXPECT_EQ(win32::failedMenuDestroyCount(), 0u) << "each submenu is destroyed once";
    EXPECT_GT(win32::menuBarDrawCount(_window), draws);
    // Removal has to clear the lookup by command id as well as the one by name, or a late
    // WM_COMMAND would reach a destroyed item.
    EXPECT_EQ(service->getItemByCommandId(openId), nullptr);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(service->removeItem("open"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MenuServiceWin::removeItem() - Invalid menu id (open)\n");
}

// Being a group does not depend on having children at the moment: once the submenu exists it stays
// with the item. A new child goes into the same native menu, so handles taken earlier remain
// valid.
TEST_F(PlayerMenus, AGroupEmptiedKeepsItsSubmenuForNewChildren)
{
    player::PlayerMenuItem* view = add("view", "View");
    add("zoom", "Zoom", "view");
    HMENU viewMenu = menuEntryAt(_root, 0).submenu;
    EXPECT_TRUE(service->removeItem("zoom"));
    EXPECT_TRUE(view->isGroup());
    EXPECT_TRUE(IsMenu(viewMenu));
    EXPECT_EQ(GetMenuItemCount(viewMenu), 0);
    ASSERT_NE(add("fit", "Fit", "view"), nullptr);
    EXPECT_EQ(menuEntryAt(_root, 0).submenu, viewMenu);
    EXPECT_EQ(menuTexts(viewMenu), std::vector<std::string>{"Fit"});
}

// An entry's native state combines the enabled and the checked flag, so a change of one must write
// both. For top-level entries the menu bar switch is a third input: the entry is enabled when both
// the bar and the item are.
TEST_F(PlayerMenus, FlagsChangeTheEntryStateTogether)
{
    player::PlayerMenuItem* top = add("top", "Top");
    player::PlayerMenuItem* child = add("child", "Child", "top");
    HMENU topMenu = menuEntryAt(_root, 0).submenu;
    // Reads the entry afresh at each call, since a MenuEntry is a snapshot and would miss later
    // changes.
    const auto state = [&] { return menuEntryAt(topMenu, 0).state; };

    child->setEnabled(false);
    EXPECT_EQ(state(), static_cast<UINT>(MFS_DISABLED));
    child->setChecked(true);
    EXPECT_EQ(state(), static_cast<UINT>(MFS_DISABLED | MFS_CHECKED)) << "a check mark keeps the entry disabled";
    EXPECT_FALSE(child->isEnabled());
    child->setEnabled(true);
    EXPECT_EQ(state(), static_cast<UINT>(MFS_CHECKED)) << "enabling keeps the check mark";
    EXPECT_TRUE(child->isChecked());

    // The title decides the entry's type: "-" turns it into a separator and any other text turns
    // it back into a string entry. The item itself keeps "-" as its title.
    child->setTitle("-");
    EXPECT_EQ(menuEntryAt(topMenu, 0).type, static_cast<UINT>(MFT_SEPARATOR));
    EXPECT_EQ(child->getTitle(), "-");
    child->setTitle("Back");
    EXPECT_EQ(menuEntryAt(topMenu, 0).type, static_cast<UINT>(MFT_STRING));
    EXPECT_EQ(menuEntryAt(topMenu, 0).text, "Back");
    testing::internal::CaptureStdout();
    child->setTitle("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MenuServiceWin::setTitle() - can not set menu title to empty, menu id (child)\n");
    EXPECT_EQ(child->getTitle(), "Back");
    child->setShortcut("Ctrl+B");
    EXPECT_EQ(child->getShortcut(), "");

    // The menu bar switch disables the top-level entries without touching
    // the items' own flags, and gives each entry back what its item says.
    player::PlayerMenuItem* other = add("other", "Other");
    other->setEnabled(false);
    service->setMenuBarEnabled(false);
    EXPECT_EQ(menuEntryAt(_root, 0).state, static_cast<UINT>(MFS_DISABLED));
    // With the bar off, this changes only what the item says of itself. Its entry stays disabled
    // until the bar is switched on again.
    top->setEnabled(true);
    EXPECT_TRUE(top->isEnabled());
    EXPECT_EQ(menuEntryAt(_root, 0).state, static_cast<UINT>(MFS_DISABLED));
    // Appended after top (0) and other (1), so its entry is at position 2. Its own flag is enabled
    // although the entry starts disabled.
    player::PlayerMenuItem* late = add("late", "Late");
    EXPECT_EQ(menuEntryAt(_root, 2).state, static_cast<UINT>(MFS_DISABLED))
        << "a top-level item added to a disabled menu bar";
    EXPECT_TRUE(late->isEnabled());
    service->setMenuBarEnabled(true);
    EXPECT_EQ(menuEntryAt(_root, 0).state, 0u);
    EXPECT_EQ(menuEntryAt(_root, 1).state, static_cast<UINT>(MFS_DISABLED)) << "still disabled itself";
    EXPECT_EQ(menuEntryAt(_root, 2).state, 0u);
    EXPECT_EQ(menuEntryAt(_root, 3).text, "&Restore") << "the window's entries are not touched";
    // Restore is expected disabled even with the bar on again, so switching the bar must go
    // through the service's items and not enable every entry of the menu.
    EXPECT_EQ(menuEntryAt(_root, 3).state, static_cast<UINT>(MFS_DISABLED));
    EXPECT_EQ(state(), static_cast<UINT>(MFS_CHECKED)) << "children are not touched";
}

// An item's flags and title may change only after the native call succeeded. The entry is deleted
// directly here, so each later call on it fails, and the item must still report what it did
// before.
TEST_F(PlayerMenus, NativeFailuresLeaveTheFlags)
{
    player::PlayerMenuItem* item = add("item", "Item");
    // The entry goes behind the service's back.
    ASSERT_TRUE(DeleteMenu(_root, commandOf(item), MF_BYCOMMAND));
    testing::internal::CaptureStdout();
    item->setEnabled(false);
    item->setChecked(true);
    item->setTitle("New");
    EXPECT_FALSE(service->removeItem("item"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("MenuServiceWin::setEnabled() - set menu enabled failed, menu id (item). error code = 1456"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("MenuServiceWin::setChecked() - set menu checked failed, menu id (item)"), std::string::npos);
    EXPECT_NE(log.find("MenuServiceWin::setTitle() - set menu title failed, menu id (item)"), std::string::npos);
    EXPECT_NE(log.find("MenuServiceWin::removeItem() - remove menu item failed, menu id (item). error code = 1456"),
              std::string::npos);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(item->getTitle(), "Item");
    // A failed removal leaves the item registered, so its id stays taken and the pointer stays
    // valid.
    EXPECT_EQ(service->getItem("item"), item);
}

TEST_F(PlayerMenus, TheServiceLeavesTheSystemMenuAsItWas)
{
    const std::vector<std::string> before = menuTexts(_root);
    // Counted after the service was made, so it covers the window's menu but no submenus yet.
    const size_t liveBefore = win32::liveMenuCount();
    add("file", "File");
    add("open", "Open", "file");
    add("recent", "Recent", "file");
    add("one", "One", "recent");
    add("help", "Help");
    ASSERT_TRUE(service->removeItem("open")); // still held by the pool
    EXPECT_GT(win32::liveMenuCount(), liveBefore);

    // The pool still holds the removed item, whose destructor therefore runs with the service
    // already gone. It must not reach back into the service.
    service.reset();
    drainPool(); // the removed item goes after the service
    EXPECT_TRUE(IsMenu(_root)) << "the window's system menu is never destroyed";
    EXPECT_EQ(GetSystemMenu(_window, FALSE), _root);
    EXPECT_EQ(menuTexts(_root), before);
    EXPECT_EQ(win32::liveMenuCount(), liveBefore);
    EXPECT_EQ(win32::failedMenuDestroyCount(), 0u);
}

// Without a system menu the service makes its own menu bar in the constructor: the bar is there
// before any item is added. This bar belongs to the service, which must take it off the window and
// destroy it.
TEST_F(PlayerMenus, AWindowWithoutSystemMenuGetsAMenuBar)
{
    // The fixture's service goes first, so that its menus cannot change the live count between the
    // two readings.
    service.reset();
    HWND plain = makeWindow(0);
    const size_t liveBefore = win32::liveMenuCount();
    auto own = std::make_unique<player::PlayerMenuServiceWin>(plain);
    HMENU bar = GetMenu(plain);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(own->addItem("file", "File"), nullptr);
    ASSERT_NE(own->addItem("open", "Open", "file", 0), nullptr);
    EXPECT_EQ(menuTexts(bar), std::vector<std::string>{"File"});
    own.reset();
    EXPECT_EQ(GetMenu(plain), nullptr) << "the window keeps no destroyed menu bar";
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_EQ(win32::liveMenuCount(), liveBefore);
    EXPECT_EQ(win32::failedMenuDestroyCount(), 0u);
}
