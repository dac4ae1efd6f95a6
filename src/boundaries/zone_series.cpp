#include "boundaries/zone_series.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "utilities/fortran_io.hpp"
#include "utilities/opener.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin {
namespace {

struct Texts {
    const char* prompt;
    const char* type;
    const char* next;
    const char* previous;
    const char* columns;
    const char* update;
    const char* zero;
};

const Texts RECHARGE_TEXTS = {
    "RECHARGE ZONES TIME-SERIES PACKAGE INPUT     ",
    "RTS",
    "(10X,'*** READING NEXT ZONAL-RECHARGE VALUES***')",
    "(10X,'*** READING PREVIOUS ZONAL-RECHARGE VALUES***')",
    "(4X,'TSTART',11X,'TEND',7X,'FACTR',6X,'ZNRCH FOR ALL ZONES')",
    "** RECHARGE UPDATED FROM ZONAL VALUES **",
    "** ZERO RECHARGE APPLIED TO ZONES **",
};
const Texts ET_TEXTS = {
    "      ET ZONES TIME-SERIES PACKAGE INPUT     ",
    "ETS",
    "(10X,'***- READING NEXT ZONAL-ET VALUES -***')",
    "(10X,'***- READING PREVIOUS ZONAL-ET VALUES -***')",
    "(4X,'TSTART',11X,'TEND',7X,'FACTR',6X,'ZNETS FOR ALL ZONES')",
    "**- ET UPDATED FROM ZONAL VALUES -**",
    "**- ZERO ET APPLIED TO ZONES -**",
};

const Texts& texts(const ZoneSeries& z) { return z.recharge ? RECHARGE_TEXTS : ET_TEXTS; }

void open_series(SharedData& s, ZoneSeries& z) {
    if (!fio::is_connected(z.unit)) UTIL_OPEN_FILE(s, texts(z).prompt, texts(z).type, 1, 1, z.unit);
    z.opened = true;
    z.end_position = fio::tell(z.unit);
}

// Reads the record that starts at file position `at` into the buffers; a
// record read for the first time (at the end of what has been read) gets
// its mark.
fio::Io read_record(ZoneSeries& z, std::int64_t at, double& tstart, double& tend, float& factr,
                    std::span<float> rates) {
    if (!fio::seek(z.unit, at)) return fio::Io::Error;
    const fio::Io io = fio::read_list(z.unit, tstart, tend, factr, rates);
    if (io == fio::Io::Ok && at == z.end_position) {
        z.marks.push_back({at, tstart, tend});
        z.end_position = fio::tell(z.unit);
    }
    return io;
}

// Reads record r (r = the count of marks: the next record of the file) into
// the hand and echoes it, in the previous-record form when going back.
void load(SharedData& s, ZoneSeries& z, int r) {
    const bool fresh = r == static_cast<int>(z.marks.size());
    const std::int64_t at = fresh ? z.end_position : z.marks[static_cast<std::size_t>(r)].position;
    double tstart = 0.0, tend = 0.0;
    z.rates.assign(static_cast<std::size_t>(z.zone_count), 0.0f);
    fio::check_read(read_record(z, at, tstart, tend, z.FACTR, std::span<float>(z.rates)));
    const bool back = z.in_hand > r;
    z.in_hand = r;
    const int list_unit = s.LIST_UNIT;
    fio::check_write(fio::write(list_unit, back ? texts(z).previous : texts(z).next));
    fio::check_write(fio::write(list_unit, texts(z).columns));
    fio::check_write(fio::write(list_unit, "(G12.6,1X,G12.6,50(1X,G10.3))", tstart, tend, z.FACTR,
                                std::span<const float>(z.rates)));
}

// Reads the next record of the file for its times only, neither taking it
// in hand nor echoing it; false when the file holds no further record.
bool read_ahead(ZoneSeries& z) {
    double tstart = 0.0, tend = 0.0;
    float factr = 0.0f;
    std::vector<float> rates(static_cast<std::size_t>(z.zone_count), 0.0f);
    const fio::Io io = read_record(z, z.end_position, tstart, tend, factr, std::span<float>(rates));
    if (io == fio::Io::End) return false;
    fio::check_read(io);
    return true;
}

// Takes record r in hand as the next record of the series: read and echoed
// once, the first time; a record taken up before is not echoed again.
void take_up(SharedData& s, ZoneSeries& z, int r) {
    if (r < z.taken_up) return;
    load(s, z, r);
    z.taken_up = r + 1;
}

void notice(const SharedData& s, const char* text) { fio::check_write(fio::write_list(s.LIST_UNIT, std::string(text))); }

// The zonal rates of the record in hand into the user's target.
void write_rates(SharedData& s, const ZoneSeries& z, const ZoneSeriesUser& u) {
    if (u.written) u.written->assign(u.target.size(), 1);
    std::copy(z.rates.begin(), z.rates.end(), u.zone_rates.begin());
    const View<float> delr = s.DELR(), delc = s.DELC();
    for (std::size_t c = 1; c <= u.target.size(); ++c) {
        const int zone = u.zone_index(c);
        const float zonal = zone != 0 ? z.rates[static_cast<std::size_t>(zone - 1)] * delc(c) * delr(c) * z.FACTR : 0.0f;
        if (z.recharge) {
            u.target(c) = u.base(c) + zonal;
        } else if (zone != 0) {
            u.target(c) = u.crop_flag == 1 ? zonal * u.crop(c) : zonal;
        }
    }
}

// No record in force: ET zones to 0; recharge to its base in every column,
// so that columns outside the zones have their base also before the first
// record comes into force.
void write_zero(const ZoneSeries& z, const ZoneSeriesUser& u) {
    if (u.written) u.written->assign(u.target.size(), 1);
    for (std::size_t c = 1; c <= u.target.size(); ++c) {
        if (z.recharge)
            u.target(c) = u.base(c);
        else if (u.zone_index(c) != 0)
            u.target(c) = 0.0f;
    }
}

// The record in hand at the start t0 of a step: that of the last step's
// start for a repeated attempt or a further user of that step, that taken
// up for the following step when t0 is the last step's end; otherwise (the
// first call, or the time has gone back or jumped ahead) the first record
// that had not ended at t0, reading on as far as needed. A record whose end
// lies within TMIN of t0 has ended there.
int record_at_start(SharedData& s, ZoneSeries& z, double t0) {
    const double m = s.TMIN;
    auto distance = [t0](const ZoneSeries::Hand& h) {
        return h.record < 0 ? std::numeric_limits<double>::infinity() : std::abs(t0 - h.time);
    };
    // The step times pass through t - length (and through 4-byte clocks in
    // decoupled runs): equal within TMIN or a relative 1e-6.
    const double tolerance = std::max(m, 1e-6 * std::abs(t0));
    const double to_last = distance(z.last_step), to_following = distance(z.following_step);
    if (std::min(to_last, to_following) <= tolerance)
        return to_last < to_following ? z.last_step.record : z.following_step.record;
    for (int k = 0;; ++k) {
        take_up(s, z, k);
        if (t0 - z.marks[static_cast<std::size_t>(k)].TEND < -m) return k;
    }
}

// The series for a step (or sub-step) from t0 to t. The record in hand at
// t0 is written when it has come into force by t, else the zero state; when
// it has ended by t, the next record is taken in hand for the following
// step, one record a step.
void read_series(SharedData& s, ZoneSeries& z, const ZoneSeriesUser& u, double t0, double t) {
    const double m = s.TMIN;
    if (!z.opened) {
        open_series(s, z);
        z.zone_count = u.zone_count;
    }
    if (u.zone_count != z.zone_count) {
        fio::check_write(fio::write(s.LIST_UNIT, "(1X,/1X,'ZONAL SERIES ON UNIT',I4,' HAS',I6,' ZONES; A USER ASKS FOR',I6)",
                                    z.unit, z.zone_count, u.zone_count));
        stop_run(EXIT_INPUT_ERROR, "zonal series zone counts differ");
    }
    auto mark = [&z](int r) -> const ZoneSeries::Mark& { return z.marks[static_cast<std::size_t>(r)]; };
    // A record whose end lies within TMIN of t (or on t) has ended there.
    auto ended = [&](int r) { return t - mark(r).TEND >= -m; };

    const int k = record_at_start(s, z, t0);
    int& written = z.written.try_emplace(u.slot, ZoneSeries::NOTHING_WRITTEN).first->second;
    const int cover = t - mark(k).TSTART > m ? k : ZoneSeries::ZERO_WRITTEN;
    if (cover == ZoneSeries::ZERO_WRITTEN) {
        if (written != cover) {
            notice(s, texts(z).zero);
            write_zero(z, u);
        }
    } else if (written != cover) {
        if (z.in_hand != cover) load(s, z, cover);
        notice(s, texts(z).update);
        write_rates(s, z, u);
    }
    written = cover;

    const int following = ended(k) ? k + 1 : k;
    take_up(s, z, following);
    z.last_step = {t0, k};
    z.following_step = {t, following};

    // The next change, from the record taken in hand; when that has ended
    // by t as well (the step ran over more than one record end), from the
    // first later record not ended at t, read ahead for its times.
    int n = following;
    while (ended(n)) {
        if (n + 1 == static_cast<int>(z.marks.size()) && !read_ahead(z)) {
            *u.next_time = NO_NEXT_TIME;
            return;
        }
        ++n;
    }
    *u.next_time = t - mark(n).TSTART > -m ? mark(n).TEND : mark(n).TSTART;
}

}  // namespace

void RSF4_READ_ZONE_SERIES(SharedData& s, ZoneSeries& series, const ZoneSeriesUser& user, double time,
                           double length) {
    read_series(s, series, user, time - length, time);
}

void ETZ_READ_ZONE_SERIES(SharedData& s, ZoneSeries& series, const ZoneSeriesUser& user) {
    read_series(s, series, user, s.TOTIM - s.DELT, s.TOTIM);
}

}  // namespace pelorin
