// Gage start-up in period 1: every gage located on its stream reach or
// lake, the table corrected, and the head of every gage file written. The
// two start-up routines differ only in their header and initial-record
// layouts (the tables below).
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/gage/gage.hpp"
#include "utilities/fortran_io.hpp"

namespace pelorin {

namespace gage_start_detail {

// The layouts of one start-up routine. An empty header: the OUTTYPE has none.
struct HeaderLayouts {
    std::array<const char*, 8> stream;   // by stream OUTTYPE 0..7
    std::array<const char*, 4> lake;     // by lake OUTTYPE 0..3
    std::array<const char*, 4> initial;  // initial lake record by OUTTYPE 0..3
};

// Values in the initial lake record by OUTTYPE: time, stage and volume make 3, ten budget terms
// bring OUTTYPE 1 to 13, four changes bring OUTTYPE 2 to 7, and both together bring OUTTYPE 3 to
// 17. The counts must agree with the formats in `initial`, for example 1 + 1 + 11 = 13 for OUTTYPE
// 1.
constexpr std::array<int, 4> INITIAL_VALUES = {3, 13, 7, 17};

// Adjacent literals join into one format, so a comma between them would shift the later OUTTYPEs.
// Lake OUTTYPE 1 has fourteen titles but thirteen initial values, because only the step records
// add the percent error.
const HeaderLayouts NEWER = {
    {
        "(1X,'\"DATA:   Time',7X,'Stage',8X,'Flow\"')",
        "(1X,'\"DATA:   Time',7X,'Stage',8X,'Flow',8X,'Depth',8X,'Width',7X,'M-P Flow\"')",
        "(1X,'\"DATA:   Time',7X,'Stage',8X,'Flow',8X,'Cond.',7X,'HeadDiff',5X,'Hyd.Grad.\"')",
        "(1X,'\"DATA:   Time',7X,'Stage',8X,'Flow\"')",
        "(1X,'\"DATA:   Time',8X,'Stage',8X,'Flow',9X,'Depth',8X,'Width',8X,'M-P Flow',6X,'Cond.',6X,"
        "'HeadDiff',5X,'Hyd.Grad.\"')",
        "(1X,'\"DATA:   Time',7X,'Stage',6X,'Max. Rate',7X,'Rate Diverted',3X,'Upstream Flow\"')",
        "(1X,'\"DATA:   Time',6X,'Stage',8X,'Depth',7X,'GW Head',6X,'M-P Flow',3X,'Stream Loss',4X,"
        "'GW Rech.',5X,'Chnge UZ Stor.',3X,'Vol. UZ Stor.\"')",
        "(1X,'\"DATA:  Time',8X,'Depth',6X,'Width Ave. Water Content',4X,'Cell 1 Water Content\"')",
    },
    {
        "(1X,'\"DATA:   Time',6X,'Stage(H)',5X,'Volume \"')",
        "(1X,'\"DATA:   Time',6X,'Stage(H)',4X,'Volume',6X,'Precip.',6X,'Evap.',6X,'Runoff',5X,'GW-Inflw',4X,"
        "'GW-Outflw',3X,'SW-Inflw',4X,'SW-Outflw',2X,'Withdrawal',2X,'Lake-Inflx',2X,'Total-Cond',1X,"
        "'Percent-Err\"')",
        "(1X,'\"DATA:   Time',6X,'Stage(H)',4X,'Volume',6X,'Del-H-TS',4X,'Del-V-TS',3X,'Del-H-Cum',3X,"
        "'Del-V-Cum \"')",
        "(1X,'\"DATA:   Time',6X,'Stage(H)',4X,'Volume',6X,'Precip.',6X,'Evap.',7X,'Runoff',4X,'GW-Inflw',4X,"
        "'GW-Outflw',3X,'SW-Inflw',4X,'SW-Outflw',2X,'Withdrawal',2X,'Lake-Inflx',2X,'Total-Cond ',3X,"
        "'Del-H-TS',4X,'Del-V-TS',3X,'Del-H-Cum',3X,'Del-V-Cum \"')",
    },
    {
        "(4X,1P,E12.5,0P,F12.5,1X,1P,E12.5)",
        "(4X,1P,E12.5,0P,F12.5,1X,1P,11E12.5)",
        "(4X,1P,E12.5,0P,F12.5,1X,1P,5E12.5)",
        "(4X,1P,E12.5,0P,F12.5,1X,1P,15E12.5)",
    },
};

// The older step writer has no records for stream OUTTYPEs 6 and 7, so their headers are empty. A
// located gage of these types still gets its identifying line.
const HeaderLayouts OLDER = {
    {
        "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow\"')",
        "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',7X,'Depth',7X,'Width',6X,'M-P Flow\"')",
        "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',7X,'Cond.',5X,'HeadDiff',4X,'Hyd.Grad.\"')",
        "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow\"')",
        "(1X,'\"DATA:  Time',7X,'Stage',8X,'Flow',8X,'Depth',7X,'Width',6X,'M-P Flow',5X,'Cond.',5X,"
        "'HeadDiff',4X,'Hyd.Grad.\"')",
        "(1X,'\"DATA:  Time',7X,'Stage',4X,'Max. Rate',4X,'Rate Diverted',2X,'Upstream Flow\"')",
        "",
        "",
    },
    {
        "(1X,'\"DATA:  Time',6X,'Stage(H)',4X,'Volume \"')",
        "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume',5X,'Precip.',5X,'Evap.',5X,'Runoff',4X,'GW-Inflw',3X,"
        "'GW-Outflw',2X,'SW-Inflw',3X,'SW-Outflw',1X,'Withdrawal',1X,'Lake-Inflx',1X,'Total-Cond \"')",
        "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume',5X,'Del-H-TS',3X,'Del-V-TS',2X,'Del-H-Cum',2X,"
        "'Del-V-Cum \"')",
        "(1X,'\"DATA:  Time',6X,'Stage(H)',2X,'Volume',5X,'Precip.',5X,'Evap.',5X,'Runoff',4X,'GW-Inflw',3X,"
        "'GW-Outflw',2X,'SW-Inflw',3X,'SW-Outflw',1X,'Withdrawal',1X,'Lake-Inflx',1X,'Total-Cond ',2X,"
        "'Del-H-TS',3X,'Del-V-TS',2X,'Del-H-Cum',2X,'Del-V-Cum \"')",
    },
    {
        "(4X,1P,E11.3,0P,F11.3,1P,E11.3)",
        "(4X,1P,E11.3,0P,F11.3,1P,11E11.3)",
        "(4X,1P,E11.3,0P,F11.3,1P,5E11.3)",
        "(4X,1P,E11.3,0P,F11.3,1P,15E11.3)",
    },
};

template <class... A>
void put(int unit, const char* format, const A&... items) {
    fio::check_write(fio::write(unit, format, items...));
}

void warn_not_located(const SharedData& s, int gage, const char* what, int unit) {
    write_listing(s, "(/2X,'*** WARNING ***   GAGE ',I3,' NOT LOCATED ON ACTIVE ',A/10X,"
                     "'NO DATA WILL BE WRITTEN TO UNIT ',I3/)",
                  gage, std::string(what), unit);
}

// Position of reach `reach` of segment `segment` in the reach list, 0 when
// no reach has them.
int find_reach(SharedData& s, int segment, int reach) {
    StreamLakeInterface& i = s.stream_lake;
    // The first match is returned. Positions count from 1, which leaves 0 free to mean that no
    // reach matches.
    for (int l = 1; l <= i.NSTRM; ++l)
        if (i.reach_index(s.ws, 4, l) == segment && i.reach_index(s.ws, 5, l) == reach) return l;
    return 0;
}

// Finds the gage's reach, replaces the reach number in the table row by the list position, marks
// the gage located, then writes the identifying line and the titles. The step writer relies on
// both the replaced entry and the flag.
void start_stream_gage(SharedData& s, GagePackage& g, const HeaderLayouts& layouts, int j, View<std::int32_t> table) {
    StreamLakeInterface& i = s.stream_lake;
    // A reference is returned, so assigning to value(n) changes the shared gage table. Rows hold
    // four entries: the second entry of gage 3 is element 4 * 2 + 2 = 10.
    auto value = [&](int n) -> std::int32_t& { return table(static_cast<std::size_t>(4 * (j - 1) + n)); };
    const int segment = value(1), reach = value(2), unit = std::abs(value(3));
    const int l = find_reach(s, segment, reach);
    if (l == 0) {
        // The row keeps its reach number and the located flag stays 0; the step writer tests that
        // flag before it uses the second entry as a list position.
        warn_not_located(s, j, "STREAM REACH", unit);
        return;
    }
    // From here on the table holds a list position, while the local `reach` keeps the number
    // within the segment that the diversion test below needs. A second run on the same table would
    // search for the position as if it were a reach number.
    value(2) = l;
    g.located[static_cast<std::size_t>(j - 1)] = 1;
    put(unit, "(1X,'\"GAGE No.',I3,':  K,I,J Coord. = ',I3,',',I3,',',I3,';  STREAM SEGMENT = ',I3,';  REACH = ',"
              "I3,' \"')",
        j, i.reach_index(s.ws, 1, l), i.reach_index(s.ws, 2, l), i.reach_index(s.ws, 3, l), i.reach_index(s.ws, 4, l),
        i.reach_index(s.ws, 5, l));
    if (value(4) == 5) {
        // Two entries per segment: for segment 3 the upstream segment is entry 5 and IPRIOR is
        // entry 6.
        View<std::int32_t> diversion = i.DIVERSION_INDEX(s.ws);
        const int upstream = diversion(static_cast<std::size_t>(2 * segment - 1));
        const int iprior = diversion(static_cast<std::size_t>(2 * segment));
        if (upstream < 1 || iprior > 0) {
            put(unit, "(/2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,' NOT A DIVERSION AS THERE IS NO "
                      "UPSTREAM SEGMENT OR  DIVERSION TYPE (IPRIOR)'/10X,' RESETTING OUTTYPE FROM 5 TO 0')",
                j, segment);
            // The reset comes before the header is chosen, so titles and step records both follow
            // OUTTYPE 0.
            value(4) = 0;
        } else if (reach == 1) {
            put(unit, "(/2X,'STREAM SEGMENT ',I3,' IS DIVERTED FROM SEGMENT ',I3,' DIVERSION TYPE IS IPRIOR OF ',I3)",
                segment, upstream, iprior);
        } else {
            put(unit, "(/2X,'*** WARNING ***  GAGE ',I3,' ON STREAM SEGMENT ',I3,' REACH NO. ',I3,' IS NOT LOCATED "
                      "ON FIRST REACH OF A DIVERSION'/10X,' RESETTING OUTTYPE FROM 5 TO 0')",
                j, segment, reach);
            value(4) = 0;
        }
    }
    const int type = value(4);
    if (type >= 0 && type < static_cast<int>(layouts.stream.size()) && layouts.stream[static_cast<std::size_t>(type)][0])
        put(unit, layouts.stream[static_cast<std::size_t>(type)]);
}

// Unlike the stream case, the table is only read and no located flag is set: the lake writer tests
// the lake number itself against the lake count.
void start_lake_gage(SharedData& s, const HeaderLayouts& layouts, int j, View<std::int32_t> table) {
    StreamLakeInterface& i = s.stream_lake;
    auto value = [&](int n) { return table(static_cast<std::size_t>(4 * (j - 1) + n)); };
    // value(1) is negative and not INT32_MIN (the read step refuses no
    // lake number, but -value(1) of INT32_MIN is beyond every NLAKES test).
    const long long lake = -static_cast<long long>(value(1));
    const int unit = std::abs(value(3));
    // Without the lake package of version 3 the lake arrays are
    // placeholders of one value, whatever NLAKES counts (the lakes of
    // version 2 keep it too): no lake gage is located then.
    if (s.iunit(slots::LK3) < 1 || lake > i.NLAKES) {
        warn_not_located(s, j, "LAKE", unit);
        return;
    }
    const int l = static_cast<int>(lake);
    put(unit, "(1X,'\"GAGE No.',I3,':  Lake No. = ',I3,' \"')", j, l);
    const int type = value(4);
    // Guards the arrays indexed by OUTTYPE below. Such a gage has its identifying line but no
    // titles, and the step writer skips it as well.
    if (type < 0 || type > 3) return;
    const auto t = static_cast<std::size_t>(type);
    put(unit, layouts.lake[t]);
    // Element 0 is time 0, and the elements after stage and volume stay 0: an OUTTYPE 2 gage
    // writes 0, stage, volume and four zeros.
    std::vector<float> record(static_cast<std::size_t>(INITIAL_VALUES[t]), 0.0f);
    record[1] = slice_view(s.ws, i.LAK3_STAGE_INITIAL)(static_cast<std::size_t>(l));
    record[2] = slice_view(s.ws, i.LAK3_VOLUME)(static_cast<std::size_t>(l));
    put(unit, layouts.initial[t], std::span<const float>(record));
}

void start_gages(SharedData& s, GagePackage& g, const HeaderLayouts& layouts) {
    View<std::int32_t> table = slice_view(s.ws, s.stream_lake.GAGE_TABLE);
    // Sized and cleared before the loop because start_stream_gage writes element j - 1. A flag
    // left at 0 keeps the stream writer off that gage.
    g.located.assign(static_cast<std::size_t>(s.NUMGAGE), 0);
    for (int j = 1; j <= s.NUMGAGE; ++j) {
        // The sign of the first entry picks the kind: a segment number is positive, a lake number
        // is stored negated, so -2 means lake 2.
        if (table(static_cast<std::size_t>(4 * (j - 1) + 1)) > 0) start_stream_gage(s, g, layouts, j, table);
        else start_lake_gage(s, layouts, j, table);
    }
}

}  // namespace gage_start_detail

// Has to run before the stream step writer, which skips gages without a located flag and takes the
// second table entry as a list position.
void GAGE_INIT_OUTPUT(SharedData& s, GagePackage& g) { gage_start_detail::start_gages(s, g, gage_start_detail::NEWER); }

void GAGE_A_INIT_OUTPUT(SharedData& s, GagePackage& g) {
    gage_start_detail::start_gages(s, g, gage_start_detail::OLDER);
}

}  // namespace pelorin
