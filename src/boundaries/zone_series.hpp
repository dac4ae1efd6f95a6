#pragma once
// Zonal time series of recharge and evapotranspiration: a file of records,
// each a time interval (TSTART, TEND), a factor FACTR and one rate per zone,
// from which the recharge rate or the maximum ET rate of every column is
// built at the start of every time-step attempt. A record is in force at a
// time t when TSTART < t <= TEND (times within TMIN of each other count as
// equal). The series keeps one record in hand and moves on by at most one
// record a step: a step takes the record in hand at its start as soon as
// that record has come into force by its end; before that (and before the
// first record) no rates: zero ET, the base recharge. When the record in
// hand has ended by the end of the step, the next record is read and taken
// in hand for the following step. A step that runs over a record's end thus
// keeps that record's rates, and one that runs over several record ends
// leaves the records behind it to the following steps, one each. Each call
// also gives the time of the next change (the end of the first record
// taken in hand or later that is under way at the step's end, or the start
// of one still to come), on which adaptive time stepping ends steps, so
// that there a step never runs over a record boundary.
//
// A repeated attempt of a step (after a cut) and a further user of the same
// step take the record that the step's first call took. When the time goes
// back further (a decoupled run), or jumps ahead of the last step's end, the
// record in hand is the first that had not ended at the step's start. The
// file position of the start of every record read is kept, and a record met
// again is read again from there. Records may span several lines.
#include <cstdint>
#include <map>
#include <vector>

#include "basic/shared_data.hpp"

namespace pelorin {

// What one user of a series hands to the reader.
struct ZoneSeriesUser {
    int slot = 0;                      // slots::RCH; slots::IPT, ET2 and EVT, the evapotranspiration users
    int zone_count = 0;
    View<float> target;                // RECH, IPT_PET, ETSR or EVTR (NCOL x NROW)
    View<std::int32_t> zone_index;     // zone of every column, 0 none
    View<float> zone_rates;            // ZNRCH or ZNETS: the rates of the record written
    View<float> base;                  // recharge: RECHARGE_BASE
    View<float> crop;                  // evapotranspiration: the crop coefficients
    int crop_flag = 0;                 // 1: the crop coefficients multiply the rates
    double* next_time = nullptr;       // the user's next-change time
    std::vector<std::uint8_t>* written = nullptr;   // per target column: 1 where the series wrote it
};

// One series file and the records read from it.
struct ZoneSeries {
    struct Mark {
        std::int64_t position = 0;     // start of the record in the file
        double TSTART = 0.0, TEND = 0.0;
    };
    int unit = 0;                      // 96 recharge, 112 evapotranspiration
    bool recharge = true;
    bool opened = false;
    int zone_count = -1;               // of the first user; every user must agree
    std::vector<Mark> marks;           // every record read, in file order
    std::int64_t end_position = 0;     // after the last record read
    int in_hand = -1;                  // record whose values are below
    int taken_up = 0;                  // records echoed on being taken in hand, in file order
    // The record in hand for a step that starts at `time`: for the last
    // step (its start) and for the one following it (the last step's end).
    struct Hand {
        double time = 0.0;
        int record = -1;               // -1: no step yet
    };
    Hand last_step, following_step;
    float FACTR = 0.0f;
    std::vector<float> rates;          // zone rates of the record in hand
    // Per user slot: the record last written into the target, or one of the
    // states below.
    static constexpr int NOTHING_WRITTEN = -1, ZERO_WRITTEN = -2;
    std::map<int, int> written;
};

// The two series files: recharge on unit 96, evapotranspiration on unit 112.
inline ZoneSeries recharge_zone_series() {
    ZoneSeries z;
    z.unit = 96;
    z.recharge = true;
    return z;
}
inline ZoneSeries et_zone_series() {
    ZoneSeries z;
    z.unit = 112;
    z.recharge = false;
    return z;
}

// The recharge series for the step ending at `time` (TOTIM, or the
// sub-step's end time in decoupled runs) whose length is `length` (DELT or
// the sub-step's length).
void RSF4_READ_ZONE_SERIES(SharedData& s, ZoneSeries& series, const ZoneSeriesUser& user, double time,
                           double length);
// The evapotranspiration series of one user for the step of DELT ending at TOTIM.
void ETZ_READ_ZONE_SERIES(SharedData& s, ZoneSeries& series, const ZoneSeriesUser& user);

}  // namespace pelorin
