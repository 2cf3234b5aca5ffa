/*
 * Translates the numeric codes of event-log and alarm-log records into display text. The event
 * functions look codes up in constant tables; for a sub-item, subItemTable first picks the table
 * from type and item, and nameOrNumber then finds the name or falls back to the number. Alarm
 * names come from AlarmCatalogue instead. The meaning of a sub-item or value code depends on the
 * codes before it, so a caller has to pass type and item from the same record. The tables are not
 * changed once built.
 */
#include "core/device/event_vocabulary.h"

#include <map>

#include "core/device/alarm_catalogue.h"

namespace mvr::device {
namespace {

using Table = std::map<int, std::string>;

// Name of `code`, or its number when the table has no entry for it.
std::string nameOrNumber(const Table& t, int code) {
    // Uses find because the tables are const and operator[] would need to insert a missing key.
    // Printing the number keeps an unlisted code readable in the log.
    const auto it = t.find(code);
    return it != t.end() ? it->second : std::to_string(code);
}

// This and the other namespace-scope maps are built during static initialisation, so the functions
// here must not be called from static initialisers in other source files, where the order is not
// fixed.
const Table kSources = {{1, "RS232"}, {2, "TCP/IP"}, {3, "LCD"},
                        {4, "UDP"},   {5, "SNMP"},   {6, "USB"}};

// Types 34-51 have no name here, although subItemTable knows them: a record of type 45 shows "45"
// as its type but still gets a sub-item name such as "Use/Unuse".
const Table kEventTypes = {
    {1, "AC ALARM"},
    {2, "DC ALARM"},
    {3, "BATT ALARM"},
    {4, "ENV ALARM"},
    {5, "RECT ALARM"},
    {6, "BMS ALARM"},
    {21, "Firmware Download"},
    {22, "Device Environment"},
    {23, "LOG History Init"},
    {24, "RECT Info Set"},
    {25, "Digital Input Set"},
    {26, "Dry Contact Set"},
    {27, "Controller Info Set"},
    {28, "Load Fuse Info Set"},
    {29, "Batt Fuse Info Set"},
    {30, "Ac Fuse Info Set"},
    {31, "Operate Set"},
    {32, "Date Time Set"},
    {33, "Slope Set"},
    {60, "Controller Reset"},
    {70, "Watchdog Reset"},
};

// Table C: items of type 31 (26 and 27 have no name).
const Table kOperateItems = {
    {1, "Charge Mode"},       {2, "FL Volt Set"},
    {3, "IREF Set"},          {4, "EQ MODE Set"},
    {5, "Charge Limit Set"},  {6, "Battery Test Set"},
    {7, "Energy Mode Set"},   {8, "Temp Comp Set"},
    {9, "LVD Set"},           {10, "RESET"},
    {11, "FACTORY Reset"},    {12, "Sound Set"},
    {13, "Battery Capacity"}, {14, "Data Log Period"},
    {15, "Symmetry Status"},  {16, "Battery Mode"},
    {17, "Battery Shunt"},    {18, "Load Shunt"},
    {19, "AC MODE"},          {20, "Rect Over Voltage"},
    {21, "Load Capacity"},    {22, "Temperature Use"},
    {23, "Extend Shelf Set"}, {24, "Rect Auto Report"},
    {25, "Shelf Type Set"},   {28, "Battery String Volt"},
    {29, "BQL Alarm"},        {30, "Alarm Test"},
    {31, "ACL Set"},
};

// Sub-items of alarm types 1-7, whatever the item: the item says which alarm, the sub-item which
// of its settings.
const Table kAlarmParameters = {{1, "Enable"}, {2, "Hysteresis"},  {3, "Detect Time Delay"},
                                {4, "Limit"},  {5, "Alarm Level"}, {6, "Alarm Name"}};
const Table kFirmwareDownload = {{1, "Download"}, {2, "Stop"}, {3, "Fail"}};
const Table kDeviceEnvironment = {{1, "Ok"}, {2, "Nok"}};
const Table kLogInit = {{1, "Alarm Log"}, {2, "Data Log"}, {3, "Event Log"}};
const Table kRectInfo = {{1, "Unit Stand by"}, {2, "Unit Use/Unuse"}, {3, "Serial Number"}};
// Differs from kNameUseMode only by code 4. With that table, code 4 would show as "4" instead of
// "Map Change".
const Table kNameUseModeMap = {{1, "Name"}, {2, "Use/Unuse"}, {3, "Mode"}, {4, "Map Change"}};
const Table kControllerInfo = {{1, "Hardware Version"}, {2, "Install date"}, {3, "Serial Number"},
                               {4, "Password"},         {5, "Site Name"},    {6, "Company Name"}};
const Table kNameUseMode = {{1, "Name"}, {2, "Use/Unuse"}, {3, "Mode"}};
const Table kEqualise = {{1, "EQ VOLT"},
                         {2, "EQ Start Current"},
                         {3, "EQ End Current"},
                         {4, "EQ Hold Time"},
                         {5, "EQ Period"}};
const Table kBatteryTest = {
    {1, "Batt test Volt"},        {2, "Batt Test Time"},        {3, "Batt Test Period"},
    {4, "Batt Test Manual Set"},  {5, "Batt Test Start Month"}, {6, "Batt Test Start Day"},
    {7, "Batt Test Start Hour"},  {8, "Batt Test Alarm Clear"}, {9, "Batt Test Start"},
    {10, "Batt Test End"},        {11, "Batt Test Stop"},       {12, "Batt Test Volt Drop"},
    {13, "Batt Test Alarm Stop"},
};
const Table kEnergy = {
    {1, "Energy Mode "}, {2, "Energy Current"}, {3, "Energy Hold Time"}, {4, "Energy Period"}};
const Table kTempComp = {{1, "Temp Comp Volt"}, {2, "Temp Comp Cell"}, {3, "Temp Comp Low"},
                         {4, "Temp Comp High"}, {5, "Temp Comp Mode"}, {6, "Temp Comp Center"}};
const Table kLvd = {{1, "LLVD OFF "}, {2, "BLVD OFF"}};
// Code 2 has no entry and therefore shows as "2".
const Table kResets = {{1, "Control Reset"},   {3, "구성정보 초기화"}, {4, "환경정보 초기화"},
                       {5, "계측정보 초기화"}, {6, "경보설정 초기화"}, {7, "공장 초기화"}};
const Table kOnOff = {{1, "ON/OFF"}};
const Table kInfoChange = {{1, "Info Change"}};
const Table kMode = {{1, "MODE"}};
const Table kShunt = {{1, "Shunt Select"}, {2, "Shunt Amp"}, {3, "Shunt Volt"}};
const Table kAcMode = {{1, "1Phase 220V Meas"},
                       {2, "1Phase 220V Comm"},
                       {3, "3Phase 220V Comm"},
                       {4, "3Phase 380V Comm"}};
const Table kLoadCapa = {{1, "Load Capa"}, {2, "Load Capa Delay"}};
const Table kUseChange = {{1, "Use Change"}};
const Table kRectControl = {{1, "Rect Control"}};
// Codes 7-10 have no entry and show as numbers.
const Table kBql = {{1, "Dischagre"},          {2, "Battery Current Cnt Set"},
                    {3, "AC Recov Cnt Set"},   {4, "Clear"},
                    {5, "BQL Check Hour Set"}, {6, "BQL Action Set"},
                    {11, "Dischagre Alarm"},   {12, "Battery Current Alarm"},
                    {13, "AC Recov Alarm"}};

// Built by the lambda on the first call and kept for later ones; C++ makes this initialisation
// thread-safe. The same pattern serves the other tables that are filled by loops.
const Table& accessListTable() {
    static const Table kTable = [] {
        Table t = {{1, "ACL Enable"},
                   {31, "Device ID1"},
                   {32, "Device ID2"},
                   {33, "Device ID3"},
                   {40, "Ethernet Speed"}};
        static const char* const kParts[] = {" START1", " START2", " END1", " END2"};
        // Four codes per address range, starting at 4 * n - 2: range 1 takes 2-5 and range 5 takes
        // 18-21. Code 8 is n = 2, p = 2, "ACL IP2 END1". EventValueText tests the same span 2-21
        // to print octets, so both must change together.
        for (int n = 1; n <= 5; ++n)
            for (int p = 0; p < 4; ++p) t[4 * n - 2 + p] = "ACL IP" + std::to_string(n) + kParts[p];
        return t;
    }();
    return kTable;
}

const Table& measurementTable() {
    static const Table kTable = [] {
        Table t = {{1, "ACR Volt"},       {2, "ACS Volt"},       {3, "ACT Volt"},
                   {4, "DC Volt"},        {5, "Battery Volt"},   {6, "Load Amp"},
                   {7, "Battery Amp(+)"}, {8, "Battery Amp(-)"}, {9, "Battery Temp1"},
                   {10, "Battery Temp2"}};
        // Continues after the fixed entries: battery 1 takes codes 11-14 and battery 2 takes
        // 15-18. For b = 2, c = 3 the key is 6 + 8 + 3 = 17, "Battery2 Cell 3 Volt".
        for (int b = 1; b <= 2; ++b)
            for (int c = 1; c <= 4; ++c)
                t[6 + 4 * b + c] =
                    "Battery" + std::to_string(b) + " Cell " + std::to_string(c) + " Volt";
        return t;
    }();
    return kTable;
}

const Table& digitalInputTable() {
    static const Table kTable = [] {
        Table t = {{9, "Battery Temp"}};
        // Fills codes 1-8, below the fixed entry 9.
        for (int i = 1; i <= 8; ++i) t[i] = "DI" + std::to_string(i);
        return t;
    }();
    return kTable;
}

const Table& symmetryTable() {
    static const Table kTable = [] {
        Table t = {{5, "Temp"}, {6, "Fuse"}, {7, "Amp Slop"}, {8, "Amp Offset"}};
        // Fills codes 1-4, below the fixed entries 5-8.
        for (int i = 1; i <= 4; ++i) t[i] = "Symm" + std::to_string(i);
        return t;
    }();
    return kTable;
}

// The number 31 has two meanings here: as a type it is the operate group, as an item within that
// group it is the access list. Items are therefore compared only together with kTypeOperate.
constexpr int kTypeOperate = 31;
constexpr int kItemBql = 29;
constexpr int kItemAlarmTest = 30;
constexpr int kItemAcl = 31;

// Sub-item table of a type/item pair, first matching rule; nullptr where none applies.
const Table* subItemTable(int type, int item) {
    // Covers types 6 and 7 too, while EventItemText asks the catalogue only for 1-5. A type 6
    // record thus shows its item as a number and its sub-item as a name.
    if (type >= 1 && type <= 7) return &kAlarmParameters;
    switch (type) {
        case 21:
            return &kFirmwareDownload;
        case 22:
            return &kDeviceEnvironment;
        case 23:
            return &kLogInit;
        case 24:
            return &kRectInfo;
        case 25:
        case 26:
        case 45:
            return &kNameUseModeMap;
        case 27:
            return &kControllerInfo;
        case 28:
        case 29:
        case 30:
            return &kNameUseMode;
        case 47:
            return &kMode;
        case 49:
            return &kShunt;
        case 44:
        case 46:
        case 48:
            return &kUseChange;
        case 50:
            return &digitalInputTable();
        case 51:
            return &symmetryTable();
        case 33:
            // Only item 1 has a table; other items of type 33 get an empty sub-item text, although
            // EventItemText prints "1" for them as well.
            return item == 1 ? &measurementTable() : nullptr;
        default:
            break;
    }
    // Reached only by types without a case above, so 34-43 can be tested as one range.
    if (type >= 34 && type <= 43) return &kNameUseModeMap;
    // Past this point the type is 31 and the item alone decides. Items without a case, such as 2
    // or 10, return nullptr and leave the sub-item column empty.
    if (type != kTypeOperate) return nullptr;
    switch (item) {
        case 4:
            return &kEqualise;
        case 6:
            return &kBatteryTest;
        case 7:
            return &kEnergy;
        case 8:
            return &kTempComp;
        case 9:
            return &kLvd;
        case 11:
            return &kResets;
        case 12:
            return &kOnOff;
        case 15:
            return &kInfoChange;
        case 16:
            return &kMode;
        case 17:
        case 18:
            return &kShunt;
        case 19:
            return &kAcMode;
        case 21:
            return &kLoadCapa;
        case 22:
            return &kUseChange;
        case 27:
            return &kRectControl;
        case kItemBql:
            return &kBql;
        case kItemAcl:
            return &accessListTable();
        default:
            return nullptr;
    }
}

}  // namespace

// Does not use nameOrNumber, because an unknown source reads "Etc" rather than its number.
std::string EventSourceName(int source) {
    const auto it = kSources.find(source);
    return it != kSources.end() ? it->second : "Etc";
}

std::string EventTypeName(int type) { return nameOrNumber(kEventTypes, type); }

std::string EventItemText(int type, int item) {
    if (type >= 1 && type <= 5) return std::string(AlarmCatalogue::name(type, item));
    // For the grouped types the item code is ignored and a fixed "1" is shown.
    switch (type) {
        case 21:
        case 22:
        case 23:
        case 32:
        case 33:
            return "1";
        case kTypeOperate:
            return nameOrNumber(kOperateItems, item);
        default:
            return std::to_string(item);
    }
}

std::string EventSubItemText(int type, int item, int subItem) {
    // Has to come before the table lookup: item 30 has no table and would give an empty text. Any
    // sub-item other than 1 reads "Test End".
    if (type == kTypeOperate && item == kItemAlarmTest)
        return subItem == 1 ? "Test Start" : "Test End";
    const Table* t = subItemTable(type, item);
    // No table gives an empty text; a table without this code gives the number.
    return t ? nameOrNumber(*t, subItem) : std::string();
}

std::string EventValueText(int type, int item, int subItem, std::uint16_t value) {
    // Returns before the sign handling below, so 0x8000 and above stay positive: 0xFFFF reads
    // "65535".
    if (type == kTypeOperate && item == kItemBql) return std::to_string(value);
    if (type == kTypeOperate && item == kItemAcl) {
        // One register carries two octets of an address, high byte first: 0xC0A8 reads "192.168".
        if (subItem >= 2 && subItem <= 21)
            return std::to_string(value >> 8) + "." + std::to_string(value & 0xFF);
        // Prints the four nibbles from the highest down, one number per nibble, which keeps
        // leading zeros: 0x0012 reads "0012", where a decimal conversion would give "18".
        if (subItem >= 31 && subItem <= 33) {
            std::string s;
            for (int shift = 12; shift >= 0; shift -= 4)
                s += std::to_string((value >> shift) & 0xF);
            return s;
        }
        // The remaining access-list values, such as the enable flag, are unsigned as well.
        return std::to_string(value);
    }
    // Two's complement by hand: 0xFFFB ^ 0xFFFF is 4, plus 1 is 5, so the text is "-5". The
    // arithmetic runs in int, so 0x8000 gives "-32768" without wrapping.
    if (value & 0x8000) return "-" + std::to_string((value ^ 0xFFFF) + 1);
    return std::to_string(value);
}

// An unknown group code leaves the optional empty, so there is neither a name nor a cause, and a
// cleared alarm then reads just " Recov". The cause bit is ignored for groups other than
// rectifiers.
std::string AlarmLogText(int groupCode, int bit, int state, int causeBit) {
    std::string text;
    const auto group = AlarmCatalogue::groupFromCode(groupCode);
    if (group) text = std::string(AlarmCatalogue::name(*group, bit));
    if (group == AlarmGroup::Rectifier) {
        // The entries begin with a blank and the closing part adds another, giving " ( UV )". A
        // bit without an entry, such as 3, gives " ( )".
        static const Table kCauses = {{7, " UV"}, {6, " FF"},  {5, " OT"}, {4, " OV"},
                                      {2, " AF"}, {1, " OUT"}, {0, " COM"}};
        const auto it = kCauses.find(causeBit);
        text += " (";
        if (it != kCauses.end()) text += it->second;
        text += " )";
    }
    if (state == 0) text += " Recov";
    return text;
}

}  // namespace mvr::device
