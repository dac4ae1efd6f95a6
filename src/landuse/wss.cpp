// Water-supply systems: the input, its echo and the checks of its tables.
#include "landuse/wss.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "boundaries/list_package.hpp"
#include "landuse/lup1_io.hpp"
#include "utilities/array_readers.hpp"

namespace pelorin {
namespace wss_input {

using lup1::check_input;
using lup1::put;
using lup1::put_line;
using lup1::read_list_values;

// Must agree with the 16I10 format and with the entries o[0] to o[15] unpacked in read_options.
constexpr int OPTION_COUNT = 16;

// Also turns 1-based numbers into offsets, as count(w - 1). A negative value becomes 0 instead of
// wrapping round to a huge size.
std::size_t count(long long n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// The size of a signed count (the lowest integer keeps the highest size).
int magnitude(std::int32_t v) {
    // Negating the lowest integer would overflow, so it is caught before the sign is changed.
    return v == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : (v < 0 ? -v : v);
}

constexpr std::size_t TOO_MANY = std::numeric_limits<std::size_t>::max();

// The product of array extents; 0 when any is 0 or below, TOO_MANY when
// it does not fit.
std::size_t extent(std::initializer_list<long long> sizes) {
    std::size_t n = 1;
    for (long long v : sizes) {
        if (v <= 0) return 0;
        const auto m = static_cast<std::size_t>(v);
        // Tested by division before multiplying, since the product itself would wrap round and
        // look like a small, valid size.
        if (n > TOO_MANY / m) return TOO_MANY;
        n *= m;
    }
    return n;
}

// n zeroed values, or "allocating <name> failed" and the stop (also for a
// count no array can hold).
template <class T>
void create(SharedData& s, const WaterSupplyPackage& p, std::vector<T>& array, std::size_t n, const char* name) {
    if (n > array.max_size()) report_allocation_failure(s, name);
    allocate_package_array(s, array, n, name, p.allocation_fails);
}

// A refusal of the record read at `place`, naming the record, the item and
// its value, on the listing and the console.
[[noreturn]] void refuse(const SharedData& s, std::string_view place, const std::string& record,
                         const std::string& item, long long value, const std::string& rule) {
    lup1::refuse_listed(s, place,
                        {fio::format("('WSS ERROR: ',A,', ',A,' =',I10,1X,A)", record, item,
                                     static_cast<std::int32_t>(value), rule)});
}

// ---------------------------------------------------------------- options

void read_options(SharedData& s, WaterSupplyPackage& p, int unit) {
    std::array<std::int32_t, OPTION_COUNT> o{};
    if (s.FREE_FORMAT_FLAG != 0)
        check_input(fio::read(unit, "*", std::span<std::int32_t>(o)));
    else
        check_input(fio::read(unit, "(16I10)", std::span<std::int32_t>(o)));
    p.NWSS = o[0];
    // A zone array count of 0 is taken as 1, so a record that leaves it at 0 still reads one zone
    // array.
    p.NINDXWSS = o[1] == 0 ? 1 : o[1];
    p.NWSSTIM = o[2];
    // The sign of this entry is a switch and its size the count: -12 means 12 cycle entries given
    // as stress periods, 12 means 12 entries given as times.
    p.WSS_CYCLE_BY_PERIOD_FLAG = o[3] < 0 ? 1 : 0;
    p.NCYWSS = magnitude(o[3]);
    p.IMPWSS = o[4];
    p.IMPWSSC = o[5];
    p.ILOSWSSD = o[6];
    p.ILOSWSSF = o[7];
    p.NLOSWSSTIM = o[8];
    p.ICBWSS = o[9];
    p.ITHTWSS = o[10];
    p.ICCWSS = o[11];
    p.LADDMOUT = o[12];
    // Signed like the cycle count: -3 means three reapplication nodes with volumetric rates, 3
    // means three nodes with fractions.
    p.WSS_REAPPLY_RATES_FLAG = o[13] < 0 ? 1 : 0;
    p.NREAPPLY = magnitude(o[13]);
    p.NREAPPLYTIM = o[14];
    p.LADDMIN = o[15];
}

// Counts the tables and the duty update rely on, refused at the option
// record just read from `unit`.
void check_options(const SharedData& s, const WaterSupplyPackage& p, int unit) {
    const std::string record = "OPTION RECORD";
    // Taken before anything else is read from the unit, so that the refusals below point to the
    // option record.
    const std::string at = input_place(unit);
    if (p.NWSS < 0) refuse(s, at, record, "NWSS", p.NWSS, "MUST NOT BE NEGATIVE");
    if (p.NINDXWSS < 0) refuse(s, at, record, "NINDXWSS", p.NINDXWSS, "MUST NOT BE NEGATIVE");
    if (p.NWSSTIM < 1) refuse(s, at, record, "NWSSTIM", p.NWSSTIM, "MUST BE 1 OR MORE");
    // NCYWSS has already lost its sign, so this refuses a count of 0. read_cycle relies on it when
    // it looks at the last cycle entry.
    if (p.NCYWSS < 1) refuse(s, at, record, "NCYWSS", p.NCYWSS, "MUST BE 1 OR MORE");
    if (p.ILOSWSSF > 0 && p.NLOSWSSTIM < 1) refuse(s, at, record, "NLOSWSSTIM", p.NLOSWSSTIM, "MUST BE 1 OR MORE");
    if (p.NREAPPLY != 0 && p.NREAPPLYTIM < 1)
        refuse(s, at, record, "NREAPPLYTIM", p.NREAPPLYTIM, "MUST BE 1 OR MORE");
    // The outdoor added-solute table is given at the indoor duty-fraction times.
    if (p.species > 0 && p.LADDMOUT != 0 && p.ILOSWSSF <= 0)
        refuse(s, at, record, "LADDMOUT", p.LADDMOUT, "NEEDS ILOSWSSF > 0 FOR ITS TIMES");
    // The extraction points enter the mixing at the start-of-step (0) or the current (1) concentrations.
    if (p.species > 0 && p.IMPWSSC != 0 && p.IMPWSSC != 1)
        refuse(s, at, record, "IMPWSSC", p.IMPWSSC, "MUST BE 0 OR 1");
    // The outdoor water goes onto the overland nodes of the served cells:
    // without overland flow it would be lost without a trace.
    if (p.NWSS >= 1 && s.OLF_NODE_COUNT < 1)
        refuse(s, at, record, "NWSS", p.NWSS, "NEEDS OVERLAND FLOW (OLF) FOR THE LAND APPLICATION");
}

// Sizes every table from the checked options. Extents are listed with the fastest-varying index
// first, and the readers compute their offsets in that same order: in DUTYFACT {C, U, W} the
// values of type u in system w start at ((w-1)*U + (u-1))*C, so with C = 12 and U = 3 system 2
// starts at 36. A new extent or a changed order here must be matched in the readers and printers.
void create_tables(SharedData& s, WaterSupplyPackage& p) {
    const long long W = p.NWSS, U = p.NTLUC, C = p.NCYWSS, K = p.species, cells = 1LL * s.NCOL * s.NROW;
    const long long Z = p.NINDXWSS, TL = p.NLOSWSSTIM, J = p.NREAPPLY, TR = p.NREAPPLYTIM;
    const bool transport = K > 0;
    create(s, p, p.NEN, extent({W}), "NEN");
    create(s, p, p.INDXWSS, extent({cells, Z}), "INDXWSS");
    create(s, p, p.TWSS, extent({p.NWSSTIM}), "TWSS");
    // One of the two cycle arrays is created, chosen by the flag; code that uses the cycle has to
    // test the same flag first.
    if (p.WSS_CYCLE_BY_PERIOD_FLAG == 1)
        create(s, p, p.ICYCTIMWSS, extent({C}), "ICYCTIMWSS");
    else
        create(s, p, p.CYCTIMWSS, extent({C}), "CYCTIMWSS");
    create(s, p, p.DUTYFACT, extent({C, U, W}), "DUTYFACT");
    create(s, p, p.DUTYFAC, extent({U, W}), "DUTYFAC");
    create(s, p, p.DUTYFRAC, extent({U, W}), "DUTYFRAC");
    create(s, p, p.AREATOT, extent({U, W}), "AREATOT");
    create(s, p, p.FTOTLUC, extent({cells, U, Z}), "FTOTLUC");
    if (p.ILOSWSSD > 0) {
        create(s, p, p.DUTYFACIT, extent({C, U, W}), "DUTYFACIT");
        create(s, p, p.DUTYFACI, extent({U, W}), "DUTYFACI");
        create(s, p, p.DUTYFRACI, extent({U, W}), "DUTYFRACI");
    }
    // The outdoor solute table shares these times, so they are also created when LADDMOUT is set
    // without indoor duty fractions.
    if (p.ILOSWSSF > 0 || p.LADDMOUT != 0) create(s, p, p.TIMLOSWSS, extent({TL}), "TIMLOSWSS");
    if (p.ILOSWSSF > 0) {
        create(s, p, p.FRACLOSWSST, extent({TL, W}), "FRACLOSWSST");
        create(s, p, p.FRACLOSWSS, extent({W}), "FRACLOSWSS");
    }
    if (p.LADDMOUT != 0) create(s, p, p.IADDMOUT, extent({W}), "IADDMOUT");
    create(s, p, p.QLUC, extent({U, W}), "QLUC");
    create(s, p, p.QINSIDE, extent({W}), "QINSIDE");
    create(s, p, p.QINDF, extent({W}), "QINDF");
    if (transport && p.LADDMOUT != 0) {
        create(s, p, p.CADDMOT, extent({TL, U, W, K}), "CADDMOT");
        create(s, p, p.CADDMO, extent({U, W, K}), "CADDMO");
    }
    if (J != 0) {
        create(s, p, p.NDREAPPLY, extent({J}), "NDREAPPLY");
        create(s, p, p.TREAPPLY, extent({TR}), "TREAPPLY");
        // Both reapplication tables are created whichever kind of indoor loss is in use; a table
        // whose records are not read keeps its zeros.
        create(s, p, p.FREAPPLYFT, extent({TR, J, W}), "FREAPPLYFT");
        create(s, p, p.FREAPPLYF, extent({J, W}), "FREAPPLYF");
        create(s, p, p.FREAPPLYDFT, extent({TR, J, W}), "FREAPPLYDFT");
        create(s, p, p.FREAPPLYDF, extent({J, W}), "FREAPPLYDF");
        if (transport) create(s, p, p.QREAPPLY, extent({J, W}), "QREAPPLY");
        create(s, p, p.QSUMINWSS, extent({W}), "QSUMINWSS");
    }
    if (transport && J != 0 && p.LADDMIN != 0) {
        create(s, p, p.IADDMIN, extent({W}), "IADDMIN");
        if (p.LADDMIN == 1) {
            create(s, p, p.CADDMIT, extent({TR, W, K}), "CADDMIT");
            create(s, p, p.CADDMI, extent({W, K}), "CADDMI");
        }
        // The per-node arrays report under the names of the per-system ones.
        if (p.LADDMIN == 2 || p.LADDMIN == 3) {
            // Here the system varies faster than the node, the reverse of FREAPPLYFT {TR, J, W}.
            // An offset copied from one table to the other would pick the wrong series.
            create(s, p, p.CADDMNT, extent({TR, W, J, K}), "CADDMIT");
            create(s, p, p.CADDMN, extent({W, J, K}), "CADDMI");
        }
        if (p.LADDMIN == 3) {
            create(s, p, p.CNOTEXCDT, extent({TR, W, J, K}), "CNOTEXCD");
            create(s, p, p.CNOTEXCD, extent({W, J, K}), "CNOTEXCD");
        }
    }
}

// Shows the options as stored, after a zero zone count became 1 and the signs were taken off
// NCYWSS and NREAPPLY; what the signs meant appears in the wording chosen by the two flags.
void echo_options(const SharedData& s, const WaterSupplyPackage& p) {
    put(s, "('  MAXIMUM NUMBER OF WATER SUPLY SYSTEMS .....(NWSS) =',I5)", p.NWSS);
    put(s, "('  NUMBER OF WSS ZONE ARRAYS .............(NINDXWSS) =',I5)", p.NINDXWSS);
    put(s, "('  NUMBER OF TIME VALUES FOR Q(t) TABLE ...(NWSSTIM) =',I5)", p.NWSSTIM);
    if (p.WSS_CYCLE_BY_PERIOD_FLAG == 1)
        put(s, "('  NUMBER OF CYCLIC PERIODS FOR DUTY FACT ..(NCYWSS) =',I5)", p.NCYWSS);
    else
        put(s, "('  NUMBER OF CYCLIC TIMES FOR DUTY FACTORS .(NCYWSS) =',I5)", p.NCYWSS);
    put(s, "('  IMPLICITNESS OPTION FLAG FOR FLOW .......(IMPWSS) =',I5)", p.IMPWSS);
    put(s, "('  IMPLICITNESS OPTION FLAG FOR TRANSPORT .(IMPWSSC) =',I5)", p.IMPWSSC);
    put(s, "('  INDEX FOR READING INDOOR DUTY FACTORS .(ILOSWSSD) =',I5)", p.ILOSWSSD);
    put(s, "('  INDEX FOR READING INDOOR DUTY FRACTIONS(ILOSWSSF) =',I5)", p.ILOSWSSF);
    put(s, "('  NUMBER OF TIME VALUES FOR DUTY FRACTIONS (NLOSWSSTIM) =',I5)", p.NLOSWSSTIM);
    put(s, "('  INDEX FOR SAVING WSS CELL-BY-CELL FLOW ..(ICBWSS) =',I5)", p.ICBWSS);
    put(s, "('  INDEX FOR FHB TIME INTERPOLATION ...... (ITHTWSS) =',I5)", p.ITHTWSS);
    put_line(s, "        = 1 INTERPOLATE AND HIT TIME VALUES EXACTLY");
    put_line(s, "        = 2 USE STEP FUNCTION OF VALUE TILL NEXT THIT");
    put(s, "('  INDEX FOR SAVING WSS CBC MASS FLUX ......(ICCWSS) =',I5)", p.ICCWSS);
    put(s, "('  OPTION FOR ADDING SOLUTE MASS TO OUTDOOR APPLICATION','(LADDMOUT) = ',I5)", p.LADDMOUT);
    put(s, "('  NUMBER OF NODES FOR REAPPLICATION OF INDOOR WATER ','(NREAPPLY) = ',I5)", p.NREAPPLY);
    put(s, "('  NUMBER OF TIME VALUES FOR CHANGING REAPPLICATION ','FRACTIONS ...(NREAPPLYTIM) = ',I5)",
        p.NREAPPLYTIM);
    put(s, "('  OPTION FOR ADDING SOLUTE MASS TO INDOOR REAPPLICATION','(LADDMIN) = ',I5)", p.LADDMIN);
    put_line(s, "        =1 ADDED TO WSS");
    put_line(s, "        =2 ADDED TO EACH NODE OF EACH WSS");
    put_line(s, "        =3 ADDED TO EACH NODE OF EACH WSS NOT TO EXCEED CNOTEXCD");
    if (p.WSS_REAPPLY_RATES_FLAG == 1)
        put_line(s, "  REAPPLICATION VOLUMETRIC RATES IN FREAPPLYFT AND FREAPPLYDFT SINCE NREAPPLY WAS NEGATIVE");
    else
        put_line(s, "  REAPPLICATION FRACTIONS IN FREAPPLYFT AND FREAPPLYDFT SINCE NREAPPLY WAS POSITIVE");
    put_line(s, "");
}

// ---------------------------------------------------------------- tables

// The first time must be 0 and no time may fall below the one before it:
// one listing line per failure over the whole table, each at `place`, the
// record (or array control record) that gave the times, then the stop.
void test_times(const SharedData& s, std::string_view place, std::span<const double> times, const char* first_line,
                const char* order_line) {
    // Keeps the first failure as the text of the stop, while the later ones still reach the
    // listing, so that one run shows the whole table's failures.
    std::string failed;
    auto fail = [&](const char* text) {
        const std::string line = refusal_line(place, text);
        put_line(s, line);
        if (failed.empty()) failed = line;
    };
    if (!times.empty() && times[0] != 0.0) fail(first_line);
    // Equal neighbours pass, which allows a jump at one time: 0, 5, 5, 9 is accepted, while 0, 5,
    // 3, 4 gives one failure, at the 3.
    for (std::size_t i = 1; i < times.size(); ++i)
        if (times[i] < times[i - 1]) fail(order_line);
    if (!failed.empty()) stop_run(EXIT_INPUT_ERROR, failed);
}

constexpr const char* DUTY_FRACTION_START = "STARTING TIME FOR DUTY FRACTIONS MUST BE ZERO. ABORTING.";
// Shared, like the text above, by the duty fraction times and the extraction flow times; a change
// of wording shows up for both tables.
constexpr const char* FLOW_TIMES_ORDER = "TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.";

// Reads the cycle in the form the flag selects. Both forms must rise strictly, so unlike in
// test_times a repeated entry is refused, and the last entry must be positive. The first bad entry
// stops the run.
void read_cycle(const SharedData& s, WaterSupplyPackage& p, int unit) {
    const std::string record = "CYCLE ENTRIES";
    if (p.WSS_CYCLE_BY_PERIOD_FLAG == 1) {
        read_list_values(unit, std::span<std::int32_t>(p.ICYCTIMWSS));
        const std::string at = input_place(unit);
        for (std::size_t i = 1; i < p.ICYCTIMWSS.size(); ++i)
            if (p.ICYCTIMWSS[i] <= p.ICYCTIMWSS[i - 1])
                refuse(s, at, record, "ICYCTIMWSS(" + std::to_string(i + 1) + ")", p.ICYCTIMWSS[i],
                       "MUST BE ABOVE THE ENTRY BEFORE IT");
        // Earlier entries may be 0 or below, as they are tested for order alone. The call to
        // back() needs at least one entry, which check_options has ensured.
        if (p.ICYCTIMWSS.back() < 1)
            refuse(s, at, record, "LAST CYCLE PERIOD", p.ICYCTIMWSS.back(), "MUST BE 1 OR MORE");
        return;
    }
    read_list_values(unit, std::span<double>(p.CYCTIMWSS));
    for (std::size_t i = 0; i < p.CYCTIMWSS.size(); ++i) {
        const bool last = i + 1 == p.CYCTIMWSS.size();
        const bool rises = i == 0 || p.CYCTIMWSS[i] > p.CYCTIMWSS[i - 1];
        // Passes an entry that rises and, if it is the last, lies above 0: 0, 90, 365 is accepted,
        // a single 0 is refused. When an entry fails both tests, the message about the order is
        // given.
        if (rises && (!last || p.CYCTIMWSS[i] > 0.0)) continue;
        lup1::refuse_listed(s, input_place(unit),
                            {fio::format("('WSS ERROR: CYCLE ENTRIES, CYCTIMWSS(',A,') =',G15.6,1X,A)",
                                         std::to_string(i + 1), p.CYCTIMWSS[i],
                                         std::string(rises ? "LAST CYCLE TIME MUST BE ABOVE 0"
                                                           : "MUST BE ABOVE THE ENTRY BEFORE IT"))});
    }
}

// Reads one NCYWSS x NTLUC x NWSS duty table, a record per system and type.
void read_duty_table(const WaterSupplyPackage& p, int unit, std::vector<float>& table) {
    const auto n = count(p.NCYWSS);
    // Systems form the outer order and types the inner one, so the record number times n is
    // directly the offset in the table: with 3 types, record 4 (counted from 0) is system 2, type
    // 2.
    for (std::size_t row = 0; row < count(p.NTLUC) * count(p.NWSS); ++row)
        read_list_values(unit, std::span<float>(table).subspan(row * n, n));
}

// Prints one row per system and type under the cycle entries. The argument period_heading sets
// just the line above the columns; how the entries themselves are written follows the cycle flag.
// The cycle must have been read before this is called.
void print_duty_table(const SharedData& s, const WaterSupplyPackage& p, const std::vector<float>& table,
                      const char* title, bool period_heading) {
    put_line(s, "");
    put_line(s, std::string(10, ' ') + title);
    put_line(s, std::string(10, ' ') + std::string(std::string_view(title).size(), '-'));
    put_line(s, period_heading ? "              CYCLE STRESS PERIOD NUMBER" : "              CYCLE TIME VALUES");
    std::string heading = "WSS #  LUC #  ", rule = "-----  -----  ";
    for (int e = 0; e < p.NCYWSS; ++e) {
        heading += p.WSS_CYCLE_BY_PERIOD_FLAG == 1 ? fio::format("(I10)", p.ICYCTIMWSS[count(e)])
                                                   : fio::format("(E10.3)", p.CYCTIMWSS[count(e)]);
        rule += std::string(10, '-');
    }
    put_line(s, heading);
    put_line(s, rule);
    const auto n = count(p.NCYWSS);
    for (int w = 1; w <= p.NWSS; ++w)
        for (int u = 1; u <= p.NTLUC; ++u) {
            std::string row = fio::format("(I5,2X,I5,2X)", w, u);
            // The same offset the reader used: system first, then type, then n entries in a row.
            const std::size_t first = (count(w - 1) * count(p.NTLUC) + count(u - 1)) * n;
            for (std::size_t e = 0; e < n; ++e) row += fio::format("(E10.3)", table[first + e]);
            put_line(s, row);
        }
}

void print_duty_fractions(const SharedData& s, const WaterSupplyPackage& p) {
    put_line(s, "");
    put_line(s, "          CYCLIC INDOOR DUTY FRACTIONS");
    put_line(s, "          ----------------------------");
    put_line(s, "              CYCLE TIME VALUES");
    std::string heading = "WSS #  ", rule = "-----  ";
    for (double t : p.TIMLOSWSS) {
        heading += fio::format("(E10.3)", t);
        rule += std::string(10, '-');
    }
    put_line(s, heading);
    put_line(s, rule);
    const auto n = count(p.NLOSWSSTIM);
    for (int w = 1; w <= p.NWSS; ++w) {
        std::string row = fio::format("(I5,2X)", w);
        // FRACLOSWSST holds NLOSWSSTIM values per system, one system after another, matching the
        // times in the heading.
        for (std::size_t i = 0; i < n; ++i) row += fio::format("(E10.3)", p.FRACLOSWSST[count(w - 1) * n + i]);
        put_line(s, row);
    }
}

// The values of one table column: `indent` blanks, then 15-column
// exponent fields with 5 digits, all on one line.
template <class T>
void print_values(const SharedData& s, std::span<const T> values, int indent = 11) {
    std::string line(static_cast<std::size_t>(indent), ' ');
    for (T v : values) line += fio::format("(E15.5)", static_cast<double>(v));
    put_line(s, line);
}

// The underline has a fixed length given by the caller and does not follow the text, whose length
// varies with its numbers.
void print_heading(const SharedData& s, const std::string& text, int dashes = 63) {
    put_line(s, std::string(8, ' ') + text);
    put_line(s, std::string(8, ' ') + std::string(static_cast<std::size_t>(dashes), '-'));
}

std::string i6(int v) { return fio::format("(I6)", v); }
std::string i10(int v) { return fio::format("(I10)", v); }

// The three openings of the added-solute headings by code; empty for a
// code without a heading.
std::string solute_opening(int code, const char* place) {
    switch (code) {
        case 1: return std::string("CONC ADDED TO ") + place + " FOR SPECIES";
        case 2: return std::string("MASS ADDED TO ") + place + " FOR SPECIES";
        case 3: return std::string("CONC OF ") + place + " FOR SPECIES";
        default: return {};
    }
}

// One record of n values into `values` and its echo.
void read_and_echo(const SharedData& s, int unit, std::span<float> values) {
    read_list_values(unit, values);
    print_values(s, std::span<const float>(values));
}

// Reads one code per system, then a series of NLOSWSSTIM values for each species, system and type,
// with the type changing fastest. The number of records does not depend on the codes, which affect
// the headings alone.
void read_outdoor_solute(const SharedData& s, WaterSupplyPackage& p, int unit) {
    read_list_values(unit, std::span<std::int32_t>(p.IADDMOUT));
    const auto n = count(p.NLOSWSSTIM);
    for (int k = 1; k <= p.species; ++k)
        for (int w = 1; w <= p.NWSS; ++w)
            for (int u = 1; u <= p.NTLUC; ++u) {
                const int code = p.IADDMOUT[count(w - 1)];
                const std::string opening = solute_opening(code, "OUTDOOR APPLICATION");
                if (!opening.empty())
                    print_heading(s, opening + i6(k) + " TO WSS " + i6(w) + "AND LUC" + i6(u) +
                                         " FOR THE NLOSWSSTIM INTERPOLATION TIMES" +
                                         (code == 3 ? " CHANGED TO VALUES" : ""));
                // Matches the extents {TL, U, W, K}. With 4 times, 2 types and 3 systems, species
                // 2 starts at ((1*3 + 0)*2 + 0)*4 = 24.
                const std::size_t column = ((count(k - 1) * count(p.NWSS) + count(w - 1)) * count(p.NTLUC) +
                                            count(u - 1)) * n;
                read_and_echo(s, unit, std::span<float>(p.CADDMOT).subspan(column, n));
            }
}

void read_reapplication(const SharedData& s, WaterSupplyPackage& p, int unit) {
    put_line(s, "");
    put_line(s, "          REAPPLICATION OF INDOOR USE WATER");
    put_line(s, "          " + std::string(33, '='));
    put_line(s, "");
    read_list_values(unit, std::span<std::int32_t>(p.NDREAPPLY));
    // Kept in the package, so that a refusal of these nodes made later can still name their record
    // after other records have been read.
    p.reapply_place = input_place(unit);
    put_line(s, "     NODE NUMBERS OF REAPPLICATION");
    std::string nodes(11, ' ');
    for (int node : p.NDREAPPLY) nodes += i10(node);
    put_line(s, nodes);
    // The nodes are listed before they are tested, so the listing already shows the whole record
    // when one of them is refused.
    for (std::size_t j = 0; j < p.NDREAPPLY.size(); ++j) {
        const int node = p.NDREAPPLY[j];
        if (node < 1 || node > s.TOTAL_NODE_COUNT)
            refuse(s, p.reapply_place, "REAPPLICATION NODES", "NDREAPPLY(" + std::to_string(j + 1) + ")", node,
                   "MUST BE A NODE FROM 1 TO " + std::to_string(s.TOTAL_NODE_COUNT));
    }
    read_list_values(unit, std::span<double>(p.TREAPPLY));
    // Noted right after the read, as the place belongs to the latest record of the unit.
    const std::string times_place = input_place(unit);
    put_line(s, "     TIME VALUES AT WHICH FRACTIONS OF REAPPLICATION ARE VARIED");
    print_values(s, std::span<const double>(p.TREAPPLY));
    test_times(s, times_place, p.TREAPPLY, "STARTING TIME FOR REAPPLICATION MUST BE ZERO. ABORTING.",
               "TIMES FOR REAPPLICATION MUST INCREASE.  ABORTING.");
    // Changes the wording of the echo alone; the records have the same layout for rates and
    // fractions.
    const bool rates = p.WSS_REAPPLY_RATES_FLAG == 1;
    const auto n = count(p.NREAPPLYTIM);
    for (int w = 1; w <= p.NWSS; ++w)
        for (int j = 1; j <= p.NREAPPLY; ++j) {
            print_heading(s, "INDOOR LOSS WATER FOR WSS" + i10(w) + " REAPPLIED TO NODE " + i10(p.NDREAPPLY[count(j - 1)]),
                          61);
            // Node inside system, as in the extents {TR, J, W}. With 2 times and 3 nodes, system 2
            // and node 1 start at (1*3 + 0)*2 = 6; both tables below use this offset.
            const std::size_t column = (count(w - 1) * count(p.NREAPPLY) + count(j - 1)) * n;
            // For each system and node the file gives the series for the duty fractions first,
            // then the one for the duty factors, and a series is present just when its option is
            // not 0. With both options 0 nothing is read here and the tables stay zero.
            if (p.ILOSWSSF != 0) {
                put_line(s, std::string(11, ' ') + (rates ? "VOL. RATE(t)" : "FRACTION(t)") +
                                " APPLIED FROM INDOOR-LOSS-FRACTION LOSSES");
                std::span<float> values = std::span<float>(p.FREAPPLYFT).subspan(column, n);
                read_list_values(unit, values);
                print_values(s, std::span<const float>(values), 0);
            }
            if (p.ILOSWSSD != 0) {
                put_line(s, std::string(11, ' ') + (rates ? "VOL. RATE(t)" : "FRACTION(t)") +
                                " APPLIED FROM INDOOR-DUTY-FACTOR LOSSES");
                read_and_echo(s, unit, std::span<float>(p.FREAPPLYDFT).subspan(column, n));
            }
        }
}

// Reads one code per system and then the series the option calls for: one per species and system
// for LADDMIN 1, one per node as well for 2 and 3. Another nonzero option reads the codes and
// nothing more. Needs NDREAPPLY to be read already, as the headings name the nodes.
void read_indoor_solute(const SharedData& s, WaterSupplyPackage& p, int unit) {
    read_list_values(unit, std::span<std::int32_t>(p.IADDMIN));
    const auto n = count(p.NREAPPLYTIM), W = count(p.NWSS), J = count(p.NREAPPLY);
    const std::string times = " FOR THE NREAPPLYTIM INTERPOLATION TIMES";
    for (int k = 1; k <= p.species; ++k)
        for (int w = 1; w <= p.NWSS; ++w) {
            const int code = p.IADDMIN[count(w - 1)];
            const std::string opening = solute_opening(code, "INDOOR REAPPLICATION");
            const std::string tail = times + (code == 3 ? " CHANGED TO VALUES" : "");
            if (p.LADDMIN == 1) {
                if (!opening.empty()) print_heading(s, opening + i6(k) + " TO WSS " + i6(w) + tail);
                read_and_echo(s, unit, std::span<float>(p.CADDMIT).subspan((count(k - 1) * W + count(w - 1)) * n, n));
            } else if (p.LADDMIN == 2 || p.LADDMIN == 3) {
                for (int j = 1; j <= p.NREAPPLY; ++j) {
                    if (!opening.empty())
                        print_heading(s, opening + i6(k) + "TO NODE" + i6(p.NDREAPPLY[count(j - 1)]) + " TO WSS " +
                                             i6(w) + tail);
                    // The file gives the nodes of a system together, but the table keeps the
                    // systems of a node together. With 2 times, 3 systems and 4 nodes, species 1,
                    // system 2, node 3 starts at ((0*4 + 2)*3 + 1)*2 = 14.
                    const std::size_t column = ((count(k - 1) * J + count(j - 1)) * W + count(w - 1)) * n;
                    read_and_echo(s, unit, std::span<float>(p.CADDMNT).subspan(column, n));
                }
            }
        }
    // The concentration limits form a second block after the added-solute series of all species,
    // not pairs with them, hence the separate loop.
    if (p.LADDMIN != 3) return;
    for (int k = 1; k <= p.species; ++k)
        for (int w = 1; w <= p.NWSS; ++w)
            for (int j = 1; j <= p.NREAPPLY; ++j) {
                print_heading(s, "MAX CONC FOR SPECIES" + i6(k) + "TO NODE" + i6(p.NDREAPPLY[count(j - 1)]) +
                                     " TO WSS " + i6(w) + times);
                const std::size_t column = ((count(k - 1) * J + count(j - 1)) * W + count(w - 1)) * n;
                read_and_echo(s, unit, std::span<float>(p.CNOTEXCDT).subspan(column, n));
            }
}

// Reads the number of points of each system, sizes the flow tables from their sum, then reads the
// flow times and, system by system, the points with their flow series, the imported flow and its
// concentrations. These tables cannot be created with the others because their size is known only
// once NEN has been read.
void read_extraction_points(SharedData& s, WaterSupplyPackage& p, int unit) {
    read_list_values(unit, std::span<std::int32_t>(p.NEN));
    const std::string counts_place = input_place(unit);
    // Summed in 64 bits, since valid single counts may add up to more than NENTOT can hold; the
    // limit is tested before the sum is narrowed.
    long long total = 0;
    for (int w = 1; w <= p.NWSS; ++w) {
        const int nen = p.NEN[count(w - 1)];
        if (nen < 0)
            refuse(s, counts_place, "EXTRACTION POINTS", "NEN(" + std::to_string(w) + ")", nen,
                   "MUST NOT BE NEGATIVE");
        total += nen;
    }
    if (total > std::numeric_limits<std::int32_t>::max()) report_allocation_failure(s, "IWELWSS");
    p.NENTOT = static_cast<int>(total);
    // One flow column per extraction point and one more per system for imported water. Systems
    // with 2, 0 and 3 points have NENTOT = 5 and 8 columns.
    const long long W = p.NWSS, K = p.species, T = p.NWSSTIM, columns = 1LL * p.NWSS + p.NENTOT;
    create(s, p, p.IWELWSS, extent({p.NENTOT}), "IWELWSS");
    p.point_places.assign(p.IWELWSS.size(), std::string());
    create(s, p, p.QWSST, extent({T, columns}), "QWSST");
    create(s, p, p.QWSS, extent({columns}), "QWSS");
    if (K > 0) {
        create(s, p, p.CWSST, extent({T, W, K}), "CWSST");
        create(s, p, p.CWSS, extent({W, K}), "CWSS");
        create(s, p, p.QWSSFIN, extent({columns}), "QWSSFIN");
        create(s, p, p.QLUCNOD, extent({1LL * s.NCOL * s.NROW, p.NINDXWSS}), "QLUCNOD");
        create(s, p, p.COUTWSS, extent({W, K}), "COUTWSS");
    }
    UTIL_READ_DOUBLE_ARRAY_1D(s, DoubleView(p.TWSS.data(), p.TWSS.size()), "WSS Q(T) TIME INTERP PTS", p.NWSSTIM,
                              unit, s.LIST_UNIT);
    // The place comes from the array reader here, because the times are read as an array with its
    // own control record.
    test_times(s, last_array_place(), p.TWSS, DUTY_FRACTION_START, FLOW_TIMES_ORDER);

    put_line(s, "");
    const auto n = count(p.NWSSTIM);
    auto column = [&](std::size_t c) { return std::span<float>(p.QWSST).subspan(c * n, n); };
    // The two counters drift apart: the imported-water column advances next_column and not
    // next_point, so a point's flow column lies ahead of its own number by the count of systems
    // already finished.
    std::size_t next_column = 0, next_point = 0;
    for (int w = 1; w <= p.NWSS; ++w) {
        const int nen = p.NEN[count(w - 1)];
        put(s, "('NUMBER OF EXTRACTION POINTS (NEN) FOR WSS # ',I5,' = ',I5)", w, nen);
        for (int e = 1; e <= nen; ++e) {
            std::int32_t node = 0;
            check_input(s.FREE_FORMAT_FLAG != 0 ? fio::read(unit, "*", node) : fio::read(unit, "(I10)", node));
            // Stored for point_place() as well as for the refusal below, before the array reader
            // moves on to further records.
            p.point_places[next_point] = input_place(unit);
            // Tests the lower bound alone; an upper bound on the node is not applied at this step.
            if (node < 1)
                refuse(s, p.point_places[next_point], "EXTRACTION POINTS OF WSS " + std::to_string(w),
                       "IWELWSS(" + std::to_string(e) + ")", node, "MUST BE A NODE NUMBER OF 1 OR MORE");
            p.IWELWSS[next_point++] = node;
            UTIL_READ_REAL_ARRAY_1D(s, column(next_column++), "Q FROM NODE # " + i10(node), p.NWSSTIM, unit,
                                    s.LIST_UNIT);
        }
        // Closes the system's group of columns and is read even when the system has no extraction
        // points.
        UTIL_READ_REAL_ARRAY_1D(s, column(next_column++), "Q FROM IMPORTED WATER   ", p.NWSSTIM, unit, s.LIST_UNIT);
        for (int k = 1; k <= p.species; ++k)
            UTIL_READ_REAL_ARRAY_1D(s,
                                    std::span<float>(p.CWSST).subspan((count(k - 1) * count(p.NWSS) + count(w - 1)) * n, n),
                                    "C FROM IMPORTED WATER   ", p.NWSSTIM, unit, s.LIST_UNIT);
    }
}

}  // namespace wss_input

using namespace wss_input;

// The 1-based QWSS column where the group of system w starts: its points first, then its imported
// water. With 2, 0 and 3 points the groups start at 1, 4 and 5, and the imported columns, at the
// start plus NEN, are 3, 4 and 8. Needs NEN to be filled.
int WaterSupplyPackage::first_column(int w) const {
    int column = 1;
    for (int v = 1; v < w; ++v) column += NEN[static_cast<std::size_t>(v - 1)] + 1;
    return column;
}

namespace {
// Takes a 1-based number and answers an empty view outside the list. The view points into the
// stored string, so it must not outlive the package's list of places.
std::string_view entry_or_empty(const std::vector<std::string>& places, int k) {
    return k >= 1 && static_cast<std::size_t>(k) <= places.size() ? std::string_view(places[count(k - 1)])
                                                                   : std::string_view();
}
}  // namespace

std::string_view WaterSupplyPackage::zone_place(int z) const { return entry_or_empty(zone_places, z); }
std::string_view WaterSupplyPackage::point_place(int k) const { return entry_or_empty(point_places, k); }

// Reads the whole static input in the fixed order of the file: options, zone arrays, cycle, duty
// tables, duty fractions, outdoor solute, reapplication, indoor solute, extraction points. The
// options are checked before a table is created, as the extents depend on them, and each reader
// relies on the tables made under the same conditions. Moving a call would shift the meaning of
// the records after it.
void WSS_READ_STATIC(SharedData& s, WaterSupplyPackage& p, int unit, int NTLUC) {
    p.NTLUC = NTLUC;
    // Set ahead of the option checks and table creation, which both depend on it. A run without
    // transport gets 0 species, and that alone switches off the solute tables and their records.
    p.species = s.RUN_MODE != 0 ? std::max(s.NSPECI, 0) : 0;
    p.ICBWSS = p.ITHTWSS = p.ICCWSS = 0;
    read_options(s, p, unit);
    check_options(s, p, unit);
    create_tables(s, p);
    echo_options(s, p);
    s.WSS_SYSTEM_COUNT = p.NWSS;

    p.zone_places.assign(count(p.NINDXWSS), std::string());
    for (int z = 1; z <= p.NINDXWSS; ++z) {
        const auto cells = count(s.NCOL) * count(s.NROW);
        UTIL_READ_INT_ARRAY_2D(s, std::span<std::int32_t>(p.INDXWSS).subspan(count(z - 1) * cells, cells),
                               "   WSS ZONE ARRAY (LUP1)", s.NROW, s.NCOL, 0, unit, s.LIST_UNIT);
        // Taken after each array, because the next one replaces the last place; zone_place()
        // serves it later by zone number.
        p.zone_places[count(z - 1)] = last_array_place();
    }
    read_cycle(s, p, unit);
    read_duty_table(p, unit, p.DUTYFACT);
    if (p.ILOSWSSD > 0) read_duty_table(p, unit, p.DUTYFACIT);
    if (p.ILOSWSSF > 0) {
        read_list_values(unit, std::span<double>(p.TIMLOSWSS));
        // Saved before the fraction records are read, since the times are tested after them and a
        // failure must still name the record of the times.
        const std::string times_place = input_place(unit);
        const auto n = count(p.NLOSWSSTIM);
        for (int w = 1; w <= p.NWSS; ++w)
            read_list_values(unit, std::span<float>(p.FRACLOSWSST).subspan(count(w - 1) * n, n));
        test_times(s, times_place, p.TIMLOSWSS, DUTY_FRACTION_START, FLOW_TIMES_ORDER);
    }
    // The echo waits until the duty tables and fractions have been read, so a failed read among
    // them stops the run before any of these tables is printed.
    print_duty_table(s, p, p.DUTYFACT, "CYCLIC OUTDOOR DUTY FACTORS", p.WSS_CYCLE_BY_PERIOD_FLAG == 1);
    put_line(s, "");
    if (p.ILOSWSSD > 0) print_duty_table(s, p, p.DUTYFACIT, "CYCLIC INDOOR DUTY FACTORS", false);
    if (p.ILOSWSSF > 0) print_duty_fractions(s, p);
    if (p.species > 0 && p.LADDMOUT != 0) read_outdoor_solute(s, p, unit);
    if (p.NREAPPLY != 0) read_reapplication(s, p, unit);
    if (p.species > 0 && p.NREAPPLY != 0 && p.LADDMIN != 0) read_indoor_solute(s, p, unit);
    read_extraction_points(s, p, unit);
}

}  // namespace pelorin
