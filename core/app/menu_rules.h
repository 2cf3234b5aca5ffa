#pragma once
// The main window's menu as data: its captions, separators, and which items are
// enabled after each event (login, connect, decodes, disconnect, logout).  The
// widgets only mirror a MenuEnabling; every rule about it lives here.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace mvr::app {

// One entry per menu item (plus Image1, the counter hot spot that follows the
// same rules).  The enumerator names are the items' component names.
enum class MenuItem : std::size_t {
    mExit,
    mConnect,
    mDisconnect,
    mLogin,
    mLogout,
    mAlarmManager,
    mSystemOperation,
    mRectifierManager,  // objectName "mRectMansger"
    mSiteManager,
    mMeasurementSet,
    mDataTimeSet,
    mIPSet,
    mACLSet,
    mControllerReset,
    mFactoryInitial,
    mAlarmTest,
    mAlarmLog,
    mDataLog,
    mEventLog,
    mInitialLog,
    Orvento1,
    Image1,
};
inline constexpr std::size_t kMenuItemCount = static_cast<std::size_t>(MenuItem::Image1) + 1;

// Component name of an item ("mConnect"), used as its objectName.
std::string_view menuItemName(MenuItem item);
std::optional<MenuItem> menuItemByName(std::string_view name);
// Keyboard shortcut of a frequent command ("Ctrl+K"); empty for the others.
std::string_view menuShortcut(MenuItem item);

enum class UserLevel : int { User = 0, Admin = 1, Super = 2 };

class MenuEnabling {
public:
    bool operator[](MenuItem item) const { return enabled_[static_cast<std::size_t>(item)]; }
    void set(MenuItem item, bool on) { enabled_[static_cast<std::size_t>(item)] = on; }
    bool operator==(const MenuEnabling&) const = default;

private:
    std::array<bool, kMenuItemCount> enabled_{};
};

// At program start: only "종료 ", "로그인 " and the home page.
MenuEnabling initialMenus();
void applyLogin(MenuEnabling& menus);
// "접속 " in the connection dialog.
void applyConnect(MenuEnabling& menus);
// "나가기 " in the connection dialog.
void applyConnectDialogLeft(MenuEnabling& menus);
// Each decode of the status block; the level matters on the serial link only.
void applyStatusBlockDecoded(MenuEnabling& menus, bool serialLink, UserLevel level);
void applyNetworkBlockDecoded(MenuEnabling& menus, bool serialLink);

enum class CloseMode { Disconnect, Logout };
// "예 " in the confirmation.  Unlike the older rule text, "ACL 설정" goes dark
// too: with no link every settings dialog can only fail, and the state table
// (disconnected = logged in, logged out = started) has it disabled.  Logout
// also disables Image1.
void applyLinkClosed(MenuEnabling& menus, CloseMode mode);

// The menu bar: top-level menus in order, each with its items; a separator
// stands before an item whose separatorBefore is set.
struct MenuEntry {
    MenuItem item;
    std::string_view caption;
    bool separatorBefore;
};
struct TopMenu {
    std::string_view objectName;
    std::string_view caption;
    std::size_t first;  // index into kMenuEntries
    std::size_t count;
};
extern const std::array<MenuEntry, 21> kMenuEntries;
extern const std::array<TopMenu, 5> kTopMenus;

}  // namespace mvr::app
