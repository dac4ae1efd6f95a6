#include "boundaries/zone_series.hpp"

#include <algorithm>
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

// Reads record r (r = the count of marks: the next record of the file) into
// the hand and echoes it, in the previous-record form when going back.
void load(SharedData& s, ZoneSeries& z, int r) {
    const bool fresh = r == static_cast<int>(z.marks.size());
    const std::int64_t at = fresh ? z.end_position : z.marks[static_cast<std::size_t>(r)].position;
    if (!fio::seek(z.unit, at)) fio::check_read(fio::Io::Error);
    double tstart = 0.0, tend = 0.0;
    z.rates.assign(static_cast<std::size_t>(z.zone_count), 0.0f);
    fio::check_read(fio::read_list(z.unit, tstart, tend, z.FACTR, std::span<float>(z.rates)));
    if (fresh) {
        z.marks.push_back({at, tstart, tend});
        z.end_position = fio::tell(z.unit);
    }
    const bool back = z.in_hand > r;
    z.in_hand = r;
    const int list_unit = s.LIST_UNIT;
    fio::check_write(fio::write(list_unit, back ? texts(z).previous : texts(z).next));
    fio::check_write(fio::write(list_unit, texts(z).columns));
    fio::check_write(fio::write(list_unit, "(G12.6,1X,G12.6,50(1X,G10.3))", tstart, tend, z.FACTR,
                                std::span<const float>(z.rates)));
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

// The series for a step (or sub-step) from t0 to t. The record in hand is
// the first that had not ended when the step began: its rates are written
// when it has come into force by t, else the zero state. A step that runs
// over a record's end thus keeps the record it began in, and the next
// record is taken up by the following step. The next-change time is that
// of the first record not ended at t.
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
    // The first record not ended at x, reading on as far as needed; a
    // record whose end lies within TMIN of x has ended when `at_start`
    // (the step began on its end), not yet otherwise.
    auto first_open = [&](double x, bool at_start, int from) {
        auto ended = [&](int r) { return at_start ? x - mark(r).TEND >= -m : x - mark(r).TEND > -m; };
        int k = from;
        while (k < static_cast<int>(z.marks.size()) && ended(k)) ++k;
        while (k == static_cast<int>(z.marks.size())) {
            load(s, z, k);
            if (!ended(k)) break;
            ++k;
        }
        return k;
    };

    const int k = first_open(t0, true, 0);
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
    const int next = first_open(t, false, k);
    *u.next_time = t - mark(next).TSTART > -m ? mark(next).TEND : mark(next).TSTART;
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
