// Land-use change: options, codes, the property table and the cyclic tables.
#include "landuse/lup1.hpp"

#include <algorithm>
#include <string>

#include "basic/slots.hpp"
#include "boundaries/areal_columns.hpp"
#include "landuse/lup1_io.hpp"

namespace pelorin {
namespace lup1 {


// The three header lines of the property table: slot k is characters
// 10(k-1)+1 to 10k.
const std::string HEADER_TEMPLATES[3] = {
    std::string("   X-FRIC    Y-FRIC     BOTTOM     RILL    OBSTRUC   ") + "CANOPY     LEAF      CROP      ROOT  ",
    std::string("    COEFF     COEFF   LEAKANCE") + "   STORAGE   STORAGE   STORAGE    AREA      COEFF     ZONE  ",
    std::string(30, ' ') + "    HEIGHT    HEIGHT              INDEX              Lay   1",
};

// The update codes, checked as they are read.
void check_codes(const SharedData& s, const LandUsePackage& p) {
    // Properties 7 and 8 (leaf area index and crop coefficient) are checked against an item of
    // their own, because only they have the cyclic codes 2 and 3 beside the constant code 1.
    for (int k = 1; k <= LUP_PROPERTY_COUNT; ++k)
        check_input_value(s, p.unit, (k == 7 || k == 8) ? lup1_items::ILUCP_CYCLIC : lup1_items::ILUCP,
                          p.ILUCP[static_cast<std::size_t>(k - 1)], "ILUCP(" + std::to_string(k) + ")");
}

// The values of one row of the property table (land-use type `type`),
// column by column: the properties of code 1 in property order, the root
// distribution last with one column per layer.
void check_table_row(const SharedData& s, const LandUsePackage& p, int type, std::span<const double> row) {
    // c walks the columns of the row while k walks the properties, so a property without a column
    // must not advance c. With codes 1,0,1,0,0,0,2,0,1 and 3 layers the row holds 5 values:
    // property 1, property 3 and three root layers; property 7 is skipped because its values come
    // from the cyclic table.
    std::size_t c = 0;
    for (int k = 1; k <= LUP_PROPERTY_COUNT && c < row.size(); ++k) {
        const int code = p.ILUCP[static_cast<std::size_t>(k - 1)];
        if (code == 0 || ((k == 7 || k == 8) && code >= 2)) continue;
        const int layers = k == LUP_PROPERTY_COUNT ? s.NLAY : 1;
        for (int layer = 1; layer <= layers && c < row.size(); ++layer, ++c) {
            std::string name(lup1_items::PROPERTY[k - 1].name);
            if (k == LUP_PROPERTY_COUNT) name += " OF LAYER " + std::to_string(layer);
            check_input_value(s, p.unit, lup1_items::PROPERTY[k - 1], row[c],
                              name + " OF LAND USE TYPE " + std::to_string(type));
        }
    }
}

// Must run while NLUCP still counts properties, before LUP1_ALLOCATE widens it by the extra root
// layers; otherwise the echoed count would be table columns.
void echo_options(const SharedData& s, const LandUsePackage& p) {
    put(s, "('  MAXIMUM NUMBER OF LAND USE TYPES .........(NTLUC) =',I5)", p.NTLUC);
    put(s, "('  NUMBER OF PROPERTIES UPDATED .............(NLUCP) =',I5)", p.NLUCP);
    // IAVG has one entry per updated property, not per property, so rank advances only past
    // nonzero codes. If only properties 3 and 6 are updated, they take IAVG[0] and IAVG[1].
    std::size_t rank = 0;
    for (int k = 0; k < LUP_PROPERTY_COUNT; ++k) {
        if (p.ILUCP[static_cast<std::size_t>(k)] == 0) continue;
        put(s, "(4X,A,' WITH IAVG = ',I3)", std::string(LUCNAME[k]), p.IAVG[rank++]);
    }
    if (p.ILUCP[6] == 2) put_line(s, "    LEAF AREA INDEX VALUES ARE READ FOR CYCLIC TIME");
    if (p.ILUCP[6] == 3) put_line(s, "    LEAF AREA INDEX VALUES ARE READ FOR CYCLIC STRESS PERIODS");
    if (p.ILUCP[7] == 2) put_line(s, "    CROP COEFFICIENT VALUES ARE READ FOR CYCLIC TIME");
    if (p.ILUCP[7] == 3) put_line(s, "    CROP COEFFICIENT VALUES ARE READ FOR CYCLIC STRESS PERIODS");
    put(s, "('  INDEX FOR PRINTING CALCULATED VALUES ....(IPRNLU) =',I5)", p.IPRNLU);
    put(s, "('  INDEX FOR USING WATER SUPPLY SYSTEMS ......(IWSS) =',I5)", p.IWSS);
    put(s, "('  OPTION TO HIT TIME VALUES EXACTLY ......(ITHTLUP) =',I5)", p.ITHTLUP);
    put(s, "('  OPTION FOR CHANGING LUP FRACTIONS .....(ILUPCHNG) =',I5)", p.ILUPCHNG);
    put_line(s, "    0=TIME VALUE IS READ FOR NEW FRACTIONS");
    put_line(s, "    1=STRESS PERIOD NUMBER IS READ FOR NEW FRACTIONS");
    put_line(s, "");
}

std::string cannot_update(int property) {
    return std::string(LUCNAME[property - 1]) + " PROPERTY CANNOT BE UPDATED USING LUP PACKAGE";
}

// Each updated property needs its owning package (and, for the
// interception properties, the option that holds the array).
void check_owners(const SharedData& s, const LandUsePackage& p, int ICCEVT, int ICCET2) {
    auto code = [&](int k) { return p.ILUCP[static_cast<std::size_t>(k - 1)]; };
    // The refusal goes to the listing and to unit 0, so that it is also seen outside the listing
    // file.
    auto say = [&](int k) {
        const std::string line = cannot_update(k);
        put_line(s, line);
        fio::write_line(0, line);
    };
    // Properties 1 to 5 belong to overland flow. All offending ones are reported before the run
    // stops, so one run shows the whole list.
    if (s.iunit(slots::OLF) == 0) {
        bool any = false;
        for (int k = 1; k <= 5; ++k)
            if (code(k) != 0) {
                say(k);
                any = true;
            }
        if (any) stop_run(EXIT_INPUT_ERROR, "LUP: overland property without overland flow");
    }
    // With interception active each property still needs the option that holds its array, and the
    // first failure stops the run. The crop coefficient (8) has the widest choice: INDETR, ICCEVT
    // or ICCET2 is enough.
    if (s.iunit(slots::IPT) != 0) {
        auto refuse = [&](int k) {
            say(k);
            stop_run(EXIT_INPUT_ERROR, "LUP: interception property without its option");
        };
        if (code(6) > 0 && s.INDINS == 0) refuse(6);
        if (code(8) >= 1 && s.INDETR == 0 && ICCEVT == 0 && ICCET2 == 0) refuse(8);
        if (code(9) >= 1 && s.INDETR == 0) refuse(9);
    } else {
        bool any = false;
        for (int k = 6; k <= 9; ++k)
            if (code(k) != 0) {
                say(k);
                any = true;
            }
        if (any) stop_run(EXIT_INPUT_ERROR, "LUP: interception property without interception");
    }
}

// ---------------------------------------------------------------- read step

void print_property_table(const SharedData& s, const LandUsePackage& p) {
    put_line(s, "");
    put_line(s, "          TABLE OF LAND USE CODES AND PROPERTIES");
    put_line(s, "          --------------------------------------");
    // Each label is 5 characters wide, like the (I4,1X) type number that starts a row, and each
    // column after it takes 10, so the headers stay above their E10.3 values.
    std::string header[3] = {"LAND ", " USE ", "CODE "};
    for (int k = 1; k <= LUP_PROPERTY_COUNT; ++k) {
        // Only code 1 has a column here. The table is printed before the cyclic columns are put
        // back, so the columns picked here agree with NLUCP in the rule and the rows below.
        if (p.ILUCP[static_cast<std::size_t>(k - 1)] != 1) continue;
        for (int line = 0; line < 3; ++line) header[line] += HEADER_TEMPLATES[line].substr(10 * (k - 1), 10);
    }
    // The header templates already hold root layer 1, so only layers 2 to NLAY are appended.
    if (p.ILUCP[8] == 1)
        for (int layer = 2; layer <= s.NLAY; ++layer) {
            header[0] += "    ROOT  ";
            header[1] += "    ZONE  ";
            header[2] += "   Lay " + fio::format("(I3)", layer);
        }
    for (const std::string& line : header) put_line(s, trimmed(line));
    std::string rule = "---- ";
    for (int c = 0; c < p.NLUCP; ++c) rule += "   -------";
    put_line(s, rule);
    for (int type = 1; type <= p.NTLUC; ++type) {
        std::string row = fio::format("(I4,1X)", type);
        // VALLUI is stored column by column with the land-use type running fastest: with 4 types,
        // column 3 of type 2 is at index 2*4 + 1 = 9.
        for (int c = 1; c <= p.NLUCP; ++c)
            row += fio::format("(E10.3)", p.VALLUI[static_cast<std::size_t>((c - 1) * p.NTLUC + type - 1)]);
        put_line(s, trimmed(row));
    }
}

// Moves columns `column`..NLUCP-1 one place to the right (NLUCP already
// counts the re-inserted column).
void insert_cyclic_column(LandUsePackage& p, int column) {
    // The count grows first, so that NLUCP - 1 below is the last column in use before the
    // insertion. VALLUI itself does not grow: LUP1_ALLOCATE sized it with the cyclic columns
    // included.
    p.NLUCP += 1;
    const auto n = static_cast<std::size_t>(p.NTLUC);
    // Runs from the last column down, so that each column is copied before its place is
    // overwritten; upwards, the first moved column would be repeated to the end. The opened column
    // is not cleared. When `column` is the new last one, nothing moves.
    for (int c = p.NLUCP - 1; c >= column; --c)
        std::copy_n(p.VALLUI.begin() + static_cast<std::ptrdiff_t>((c - 1) * n), n,
                    p.VALLUI.begin() + static_cast<std::ptrdiff_t>(c * n));
}

void print_cyclic_table(const SharedData& s, const LandUsePackage& p, const std::vector<double>& values,
                        const char* title, bool by_period) {
    put_line(s, "");
    put_line(s, std::string(10, ' ') + title);
    put_line(s, std::string(10, ' ') + std::string(std::string_view(title).size(), '-'));
    std::string heading = by_period ? "CYCLE KPER" : "CYCLE TIME";
    // by_period must match how the cycle was read: only the chosen one of ICYCTIM and CYCTIM has
    // been filled with NCYLUP entries.
    for (int j = 0; j < p.NCYLUP; ++j)
        heading += by_period ? fio::format("(I10)", p.ICYCTIM[static_cast<std::size_t>(j)])
                             : fio::format("(E10.3)", p.CYCTIM[static_cast<std::size_t>(j)]);
    put_line(s, heading);
    std::string rule;
    // One dash group more than there are cycle entries, for the 10-character "LUC" label at the
    // start of each row.
    for (int j = 0; j <= p.NCYLUP; ++j) rule += "----------";
    put_line(s, rule);
    for (int type = 1; type <= p.NTLUC; ++type) {
        std::string row = "LUC " + fio::format("(I5,1X)", type);
        for (int j = 0; j < p.NCYLUP; ++j)
            row += fio::format("(E10.3)", values[static_cast<std::size_t>(j * p.NTLUC + type - 1)]);
        put_line(s, row);
    }
}

// Reads the cycle axis, then up to two tables on it, leaf area index before crop coefficient. Both
// share NCYLUP and the one axis, so their codes must agree; LUP1_READ_STATIC refuses a mix of 2
// and 3 before calling this.
void read_cyclic_tables(SharedData& s, LandUsePackage& p) {
    const bool free = s.FREE_FORMAT_FLAG != 0;
    const bool by_period = p.ILUCP[6] == 3 || p.ILUCP[7] == 3;
    std::int32_t count = 0;
    read_values(p.unit, free, std::span<std::int32_t>(&count, 1), "I10");
    // Checked before the count sizes the arrays and before back() is taken, which needs at least
    // one entry.
    check_input_value(s, p.unit, lup1_items::NCYLUP, count);
    p.NCYLUP = count;
    const auto n = static_cast<std::size_t>(count), types = static_cast<std::size_t>(p.NTLUC);
    if (by_period) {
        p.ICYCTIM.assign(n, 0);
        read_list_values(p.unit, std::span<std::int32_t>(p.ICYCTIM));
        if (p.ICYCTIM.back() < 1)
            refuse_input(s, input_place(p.unit),
                         fio::format("('LUP1 ERROR: CYCLIC TABLES, LAST CYCLE PERIOD =',I10,' MUST BE 1 OR MORE')",
                                     p.ICYCTIM.back()));
    } else {
        p.CYCTIM.assign(n, 0.0);
        read_list_values(p.unit, std::span<double>(p.CYCTIM));
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // times.
        if (!(p.CYCTIM.back() > 0.0))
            refuse_input(s, input_place(p.unit),
                         fio::format("('LUP1 ERROR: CYCLIC TABLES, LAST CYCLE TIME =',G15.6,' MUST BE ABOVE 0')",
                                     p.CYCTIM.back()));
    }
    auto read_table = [&](std::vector<double>& table, const char* title, const InputItem& item) {
        table.assign(types * n, 0.0);
        for (std::size_t type = 0; type < types; ++type) {
            std::vector<double> row(n);
            read_list_values(p.unit, std::span<double>(row));
            for (std::size_t j = 0; j < n; ++j)
                check_input_value(s, p.unit, item, row[j],
                                  std::string(item.name) + " OF LAND USE TYPE " + std::to_string(type + 1) +
                                      " AT CYCLE ENTRY " + std::to_string(j + 1));
            // The input has one row per land-use type, but the table is stored with the type
            // running fastest, as in VALLUI. With 3 types, the second type at the third cycle
            // entry goes to 2*3 + 1 = 7.
            for (std::size_t j = 0; j < n; ++j) table[j * types + type] = row[j];
        }
        print_cyclic_table(s, p, table, title, by_period);
    };
    if (p.ILUCP[6] >= 2) read_table(p.VALLAI, "CYCLIC LEAF AREA INDEX VALUES", lup1_items::PROPERTY[6]);
    if (p.ILUCP[7] >= 2) read_table(p.CCVAL, "CYCLIC CROP COEFFICIENT VALUES", lup1_items::PROPERTY[7]);
}

}  // namespace lup1

using namespace lup1;

// FRACLUI holds three equal slots, numbered from 1, each with a value for every land-use type in
// every plan cell. For 100 cells and 4 types a slot has 400 values and slot 2 starts at index 400.
// The span points into FRACLUI and is invalid once that vector is reallocated.
std::span<float> LandUsePackage::fractions(int slot_number) {
    const std::size_t n = FRACLUI.size() / 3;
    return {FRACLUI.data() + static_cast<std::size_t>(slot_number - 1) * n, n};
}
std::span<const float> LandUsePackage::fractions(int slot_number) const {
    const std::size_t n = FRACLUI.size() / 3;
    return {FRACLUI.data() + static_cast<std::size_t>(slot_number - 1) * n, n};
}
// The values of all land-use types for one column, contiguous because the type runs fastest.
// Columns count from 1 in the full numbering, cyclic columns included, once LUP1_READ_STATIC has
// restored them.
std::span<double> LandUsePackage::table_column(int column) {
    const auto n = static_cast<std::size_t>(NTLUC);
    return {VALLUI.data() + static_cast<std::size_t>(column - 1) * n, n};
}

// Reads the options and codes and sizes the arrays; LUP1_READ_STATIC relies on both. NLUCP changes
// meaning on the way: first the updated properties, which size IAVG, then the table columns, which
// size VALLUI.
void LUP1_ALLOCATE(SharedData& s, LandUsePackage& p, int ICCEVT, int ICCET2) {
    p.unit = s.iunit(slots::LUP);
    put(s, BANNER, p.unit);
    if (s.iunit(slots::OLF) == 0 && s.iunit(slots::IPT) == 0) {
        put(s, "('    ***WARNING - LUP1 PACKAGE UNIT',I3,' SET TO 0 SINCE OLF AND IPT PACKAGES ARE INACTIVE')",
            p.unit);
        // Clearing the slot marks the package as off in the shared data. The return comes before
        // the input is opened, so no options are read and no arrays are sized.
        s.iunit(slots::LUP) = 0;
        return;
    }
    areal_open_unit(s, p.unit, "LAND USE CHANGE PACKAGE INPUT ", "LUP", 1, 1);
    p.LUPSTATE = -1;
    p.IWSS = p.ITHTLUP = 0;
    p.NPROPLU = LUP_PROPERTY_COUNT;
    p.ILUCP.fill(0);
    const bool free = s.FREE_FORMAT_FLAG != 0;
    std::int32_t options[5] = {};
    if (free)
        check_input(fio::read(p.unit, "*", std::span<std::int32_t>(options)));
    else
        check_input(fio::read(p.unit, "(7I10)", std::span<std::int32_t>(options)));
    p.NTLUC = options[0];
    p.IPRNLU = options[1];
    p.IWSS = options[2];
    p.ITHTLUP = options[3];
    p.ILUPCHNG = options[4];
    check_input_value(s, p.unit, lup1_items::NTLUC, p.NTLUC);
    check_input_value(s, p.unit, lup1_items::ILUPCHNG, p.ILUPCHNG);
    s.WSS_SWITCH = p.IWSS;
    s.ITHTLUP = p.ITHTLUP;
    read_values(p.unit, free, std::span<int>(p.ILUCP), "I10");
    // Kept so that LUP1_READ_STATIC, which compares the two cyclic codes much later, can still
    // point to the place where they were read.
    p.codes_place = input_place(p.unit);
    check_codes(s, p);

    p.NLUCP = 0;
    p.ILAICOL = p.ICROPCOL = 0;
    for (int k = 1; k <= LUP_PROPERTY_COUNT; ++k) {
        if (p.ILUCP[static_cast<std::size_t>(k - 1)] == 0) continue;
        ++p.NLUCP;
        // Both positions are taken in the full numbering. They stay valid when the root columns
        // are added, because the root distribution comes last.
        if (k == 7) p.ILAICOL = p.NLUCP;
        if (k == 8) p.ICROPCOL = p.NLUCP;
    }
    p.IAVG.assign(static_cast<std::size_t>(p.NLUCP), 0);
    read_values(p.unit, free, std::span<int>(p.IAVG), "I10");
    echo_options(s, p);
    check_owners(s, p, ICCEVT, ICCET2);
    // The root distribution was counted once above but takes a column per layer: 4 updated
    // properties with 3 layers give 6 columns.
    if (p.ILUCP[8] != 0) p.NLUCP += s.NLAY - 1;

    const auto columns = static_cast<std::size_t>(s.NCOL * s.NROW);
    const auto types = static_cast<std::size_t>(p.NTLUC);
    p.VALLUI.assign(types * static_cast<std::size_t>(p.NLUCP), 0.0);
    p.FRACLUI.assign(columns * types * 3, 0.0f);
    if (p.ILUCP[2] > 0) p.OLFLEAK.assign(columns, 0.0);
    if (p.ILUCP[7] >= 1) {
        p.CROPCLUC.assign(columns, 0.0f);
        p.CROPCOLD.assign(columns, 1.0f);
    }
}

void LUP1_READ_STATIC(SharedData& s, LandUsePackage& p) {
    put_line(s, "");
    put(s, BANNER, p.unit);
    const bool free = s.FREE_FORMAT_FLAG != 0;
    // Cyclic properties have no column in the input rows, so NLUCP is lowered for reading and
    // printing, and raised again by insert_cyclic_column. The 6 columns of the example with a
    // cyclic leaf area index are read as 5.
    if (p.ILUCP[6] >= 2) p.NLUCP -= 1;
    if (p.ILUCP[7] >= 2) p.NLUCP -= 1;
    if (p.NLUCP >= 1) {
        const auto types = static_cast<std::size_t>(p.NTLUC);
        for (std::size_t type = 0; type < types; ++type) {
            std::vector<double> row(static_cast<std::size_t>(p.NLUCP));
            read_values(p.unit, free, std::span<double>(row), "F10.0");
            check_table_row(s, p, static_cast<int>(type) + 1, row);
            for (std::size_t c = 0; c < row.size(); ++c) p.VALLUI[c * types + type] = row[c];
        }
        print_property_table(s, p);
    }
    // Keeps a copy of the overland plane as it stands now. check_owners has already stopped a run
    // that updates property 3 without overland flow.
    if (p.ILUCP[2] > 0) {
        const DoubleView conductance = s.OLF_STATIC_PLANE(4);
        for (std::size_t k = 1; k <= p.OLFLEAK.size(); ++k) p.OLFLEAK[k - 1] = conductance.get(k);
    }
    // The lower column goes in first, since both positions refer to the full table. With positions
    // 3 and 4 and a single root column read as column 3, the root moves to 4, then to 5. In the
    // reverse order it would end in 4, the crop column.
    if (p.ILUCP[6] >= 2) insert_cyclic_column(p, p.ILAICOL);
    if (p.ILUCP[7] >= 2) insert_cyclic_column(p, p.ICROPCOL);
    const bool lai_cyclic = p.ILUCP[6] >= 2, crop_cyclic = p.ILUCP[7] >= 2;
    if (lai_cyclic && crop_cyclic && p.ILUCP[6] != p.ILUCP[7])
        refuse_listed(s, p.codes_place, {"CANNOT HAVE DIFFERENT CYCLIC OPTION FOR LAI AND CROPC"});
    if (lai_cyclic || crop_cyclic) read_cyclic_tables(s, p);
    if (p.IWSS != 0) {
        int wss_unit = p.unit;
        // An IWSS above 1 is itself the unit of a separate input file. Otherwise the water-supply
        // input continues on this package's unit, right after the cyclic tables, so the reading
        // order matters.
        if (p.IWSS > 1) {
            wss_unit = p.IWSS;
            areal_open_unit(s, wss_unit, "WSS PACKAGE INPUT             ", "WSS", 1, 1);
        }
        WSS_READ_STATIC(s, p.wss, wss_unit, p.NTLUC);
    }
    put_line(s, "");
}

}  // namespace pelorin
