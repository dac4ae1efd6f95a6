// The slot table: every name stands for the slot whose keyword it is, and the
// code names slots only through it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basic/shared_data.hpp"
#include "basic/slots.hpp"

namespace pelorin::test {
namespace test_slots_test {

// A slot number counted from 1 and its keyword without the padding blanks of the package name
// table.
struct NamedSlot {
    int slot;
    const char* keyword;
};

// The keywords of the basic file's unit record, in its column order
// (slot 1 in columns 1 to 3): the file format's numbers, written out here
// independently of the table.
const NamedSlot NAMED[] = {
    {slots::BCF, "BCF"}, {slots::WEL, "WEL"}, {slots::DRN, "DRN"}, {slots::RIV, "RIV"}, {slots::EVT, "EVT"},
    {slots::TLK, "TLK"}, {slots::GHB, "GHB"}, {slots::RCH, "RCH"}, {slots::SIP, "SIP"}, {slots::DE4, "DE4"},
    {slots::SOR, "SOR"}, {slots::OC, "OC"},   {slots::PG4, "PG4"}, {slots::STR, "STR"}, {slots::PG2, "PG2"},
    {slots::HFB, "HFB"}, {slots::BTN, "BTN"}, {slots::LAK, "LAK"}, {slots::IBS, "IBS"}, {slots::CHD, "CHD"},
    {slots::FWL, "FWL"}, {slots::ATO, "ATO"}, {slots::PCN, "PCN"}, {slots::HCN, "HCN"}, {slots::OLF, "OLF"},
    {slots::CHF, "CHF"}, {slots::PRL, "PRL"}, {slots::OBS, "OBS"}, {slots::GFD, "GFD"}, {slots::FHB, "FHB"},
    {slots::IPT, "IPT"}, {slots::RCT, "RCT"}, {slots::SLC, "SLC"}, {slots::LMG, "LMG"}, {slots::PG5, "PG5"},
    {slots::RES, "RES"}, {slots::WL5, "WL5"}, {slots::SFR, "SFR"}, {slots::LK3, "LK3"}, {slots::GAG, "GAG"},
    {slots::ET2, "ET2"}, {slots::LUP, "LUP"}, {slots::SUB, "SUB"}, {slots::ZNB, "ZNB"}, {slots::CFP, "CFP"},
    {slots::TMP, "TMP"},
};

// The position in NAMED is itself part of the check: entry i must be slot i + 1, so BCF at index 0
// is slot 1. A new slot therefore has to be added here at its own place, not just anywhere in the
// list.
TEST(Slots, EveryNameIsTheSlotOfItsKeywordInTheUnitRecordOrder) {
    // Ties the list to the count of used slots, so a slot added to the code without an entry here
    // fails at once.
    ASSERT_EQ(std::size(NAMED), static_cast<std::size_t>(IUNIT_USED_SLOTS));
    for (std::size_t i = 0; i < std::size(NAMED); ++i) {
        const NamedSlot& n = NAMED[i];
        EXPECT_EQ(n.slot, static_cast<int>(i) + 1) << n.keyword;
        // Slots count from 1 and the table from 0: slot 12 reads entry 11.
        std::string keyword = PACKAGE_NAME_TABLE[static_cast<std::size_t>(n.slot - 1)];
        // Keywords are padded to four characters; "OC  " has its last non-blank at index 1, so
        // erasing from index 2 leaves "OC".
        keyword.erase(keyword.find_last_not_of(' ') + 1);
        EXPECT_EQ(keyword, n.keyword) << "slot " << n.slot;
    }
}

// True when `line` tests, sets or keeps a slot by its number: a call on(s, 8),
// on(8), slot(8) or iunit(8), a designated .slot = 8, or a constant
// `constexpr int X_SLOT = 8` (or SLOT = 8).
bool names_a_slot_by_number(const std::string& line) {
    // Skips blanks first, so "on(s, 45)" and "on(s,45)" both count. The end of the line gives
    // false.
    auto digit_after = [&line](std::size_t at) {
        while (at < line.size() && line[at] == ' ') ++at;
        return at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0;
    };
    // Rejects a match inside a longer identifier: in "common(3)" the text "on(" follows an "m". A
    // dot or parenthesis before it is accepted, as in "s.iunit(38)".
    auto word_start = [&line](std::size_t at) {
        return at == 0 || !(std::isalnum(static_cast<unsigned char>(line[at - 1])) != 0 || line[at - 1] == '_');
    };
    // "on(s," needs its own entry because after plain "on(" comes the letter s, not a digit. The
    // search resumes one character after each match, so a named slot early in a line does not hide
    // a numbered one later.
    for (const std::string call : {"on(s,", "on(", "slot(", "iunit("})
        for (auto at = line.find(call); at != std::string::npos; at = line.find(call, at + 1))
            if (word_start(at) && digit_after(at + call.size())) return true;
    // The 7 is the length of ".slot =". The leading dot keeps out an ordinary loop variable such
    // as "int slot = 0".
    for (auto at = line.find(".slot ="); at != std::string::npos; at = line.find(".slot =", at + 1))
        if (digit_after(at + 7)) return true;
    // No word start is asked for here, so a prefixed name such as LAKE_SLOT matches too. Requiring
    // "constexpr int" leaves out enumerators like PARAM_FIRST_INSTANCE_SLOT = 4. The 6 is the
    // length of "SLOT =".
    if (line.find("constexpr int") != std::string::npos)
        for (auto at = line.find("SLOT ="); at != std::string::npos; at = line.find("SLOT =", at + 1))
            if (digit_after(at + 6)) return true;
    return false;
}

// Tests the checker itself, since a pattern that stopped matching would let the source scan below
// pass unnoticed. The false cases are near misses: named slots, a loop variable, an enumerator and
// a longer function name.
TEST(Slots, TheSlotCheckFindsEveryFormOfANumberedSlot) {
    const std::pair<const char*, bool> lines[] = {
        {"    if (on(s, 45)) CFP1_SOLVE(s);", true},   {"    if (on(22)) ATO4_ALLOCATE(s);", true},
        {"    /* 7 WEL */ if (slot(2)) WEL1(s);", true}, {"    s.iunit(38) = 0;", true},
        {"    .slot = 7,", true},                       {"constexpr int LAKE_SLOT = 39;", true},
        {"constexpr int SLOT = 26;", true},             {"    if (on(s, slots::CFP)) CFP1_SOLVE(s);", false},
        {"    s.iunit(slots::SFR) = 0;", false},        {"    for (int slot = 0; slot < TUBE_SLOTS; ++slot) {", false},
        {"enum : int { PARAM_FIRST_INSTANCE_SLOT = 4 };", false}, {"    x = common(3);", false},
    };
    for (const auto& [line, expected] : lines) EXPECT_EQ(names_a_slot_by_number(line), expected) << line;
}

// The scan works on raw text, so a numbered slot inside a comment or a string counts as well.
TEST(Slots, NoSourceNamesASlotByItsNumber) {
    const std::filesystem::path src = std::filesystem::path(PELORIN_SOURCE_DIR) / "src";
    std::vector<std::string> found;
    // This iterator throws if the folder does not exist, so a wrong source path fails the test
    // instead of finding nothing.
    for (const auto& e : std::filesystem::recursive_directory_iterator(src)) {
        // The slot header is skipped by file name, because it is where the numbers are given their
        // names.
        if (!e.is_regular_file() || e.path().filename() == "slots.hpp") continue;
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (names_a_slot_by_number(line))
                found.push_back(std::filesystem::relative(e.path(), src).string() + ":" + std::to_string(n) + ": " + line);
    }
    // All hits are joined into one message with path, line number and text, so a single failing
    // run shows every place to change.
    std::ostringstream all;
    for (const auto& f : found) all << f << "\n";
    EXPECT_TRUE(found.empty()) << all.str();
}

}  // namespace test_slots_test
}  // namespace pelorin::test
