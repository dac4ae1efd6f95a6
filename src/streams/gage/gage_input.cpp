// Gage define and read steps: the gage input file, the table and its
// reservation, the gage files opened, the gage lists on the listing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "streams/gage/gage.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/input_checks.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

namespace gage_input_detail {

constexpr int PROMPT_LENGTH = 45;

// One record of the gage file in free form, continued on the following
// lines while it holds too few values. Each read starts again from the
// record's first line, so a record may be read for one value first and
// then for all the values its kind needs. Its refusals name the file and
// the line where the record begins (at the end of the file, the last line).
class GageRecord {
public:
    GageRecord(const SharedData& s, int unit, std::string name) : s_(s), unit_(unit), name_(std::move(name)) {}

    // The place of the record's first line.
    const std::string& place() const { return place_; }

    std::vector<std::int32_t> values(std::size_t count) {
        std::vector<std::int32_t> v(count, 0);
        if (text_.empty() && !next_line()) end_of_file();
        for (;;) {
            const fio::Io r = fio::read_from(text_, "*", std::span<std::int32_t>(v));
            if (r == fio::Io::Ok) return v;
            if (r == fio::Io::Error) {
                refuse_layout(s_, place_, "(1X,/1X,'GAGE -- ',A,': A VALUE CANNOT BE READ FROM \"',A,'\"')", name_,
                              text_);
            }
            if (!next_line()) end_of_file();
        }
    }

private:
    bool next_line() {
        std::string line;
        if (fio::read_line(unit_, line) != fio::Io::Ok) return false;
        if (started_) text_ += '\n';
        else place_ = input_place(unit_);
        text_ += line;
        started_ = true;
        return true;
    }
    [[noreturn]] void end_of_file() {
        if (!started_) refuse_layout(s_, input_place(unit_), "(1X,/1X,'GAGE -- ',A,': END OF FILE')", name_);
        refuse_layout(s_, place_, "(1X,/1X,'GAGE -- ',A,': END OF FILE AFTER \"',A,'\"')", name_, text_);
    }

    const SharedData& s_;
    int unit_;
    std::string name_;
    std::string text_;
    std::string place_;
    bool started_ = false;
};

void turn_off(SharedData& s) {
    s.iunit(slots::GAG) = 0;
    s.stream_lake.GAGE_TABLE = IntSlice{};
    s.NUMGAGE = 0;
}

std::string gage_record_name(int k) { return "GAGE RECORD " + std::to_string(k); }

// The three-character type of the n-th gage file opened: "001" ... "999".
std::string file_type(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

void write_heading(const SharedData& s) {
    write_listing(s, "(//)");
    if (s.NUMGAGE == 1) {
        write_listing(s, "(I4,' GAGING STATION WAS SPECIFIED.')", s.NUMGAGE);
        write_listing(s, "(5X,'(Lakes are identified by a negative value of the Lake Number)')");
        write_listing(s, "(5X,'RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILE REPRESENTED BY FOLLOWING UNIT "
                         "NUMBER:')");
    } else {
        write_listing(s, "(I4,' GAGING STATIONS WERE SPECIFIED.')", s.NUMGAGE);
        write_listing(s, "(5X,'(Lakes are identified by a negative value of the Lake Number)')");
        write_listing(s, "(5X,'RECORDS WILL BE WRITTEN TO SEPARATE OUTPUT FILES REPRESENTED BY FOLLOWING UNIT "
                         "NUMBERS:')");
        write_listing(s, "()");
    }
}

// Reads gage k's record into its four table values; the place of the record.
std::string read_gage(SharedData& s, GagePackage& g, int k, View<std::int32_t> table) {
    GageRecord record(s, g.unit, gage_record_name(k));
    const std::int32_t first = record.values(1)[0];
    std::int32_t v[4] = {0, 0, 0, 0};
    if (first >= 1) {
        const auto r = record.values(4);
        for (int n = 0; n < 4; ++n) v[n] = r[static_cast<std::size_t>(n)];
    } else if (first < 0) {
        const auto r = record.values(2);
        v[0] = r[0];
        v[2] = r[1];
        if (v[2] < 0) v[3] = record.values(3)[2];
    } else {
        refuse_layout(s, record.place(),
                      "(/'*** ERROR *** Expected non-zero value for segment no.'/25X,'EXECUTION STOPPING')");
    }
    for (int n = 0; n < 4; ++n) table(static_cast<std::size_t>(4 * (k - 1) + n + 1)) = v[n];
    return record.place();
}

// Opens the file of a gage's unit unless the unit is connected already
// (a unit of the name file, or one shared with an earlier gage). A unit
// refused is refused at `place`, that of the gage's record.
void open_gage_file(SharedData& s, GagePackage& g, int k, std::int32_t value, int& files_opened,
                    std::string_view place) {
    if (value == 0 || value == INT32_MIN) {
        // Unit 0 is the console: a file there would take the run's messages.
        refuse_layout(s, place, "(1X,/1X,'GAGE -- ',A,': UNIT ',A,' IS NOT A FILE UNIT')", gage_record_name(k),
                      std::to_string(value));
    }
    const int unit = std::abs(value);
    g.file_units.push_back(unit);
    if (fio::is_connected(unit)) return;
    if (files_opened == GAGE_FILE_LIMIT) {
        // The file types run out at "999": a further file would be opened
        // on a name that an earlier gage file already has.
        refuse_layout(s, place,
                      "(1X,/1X,'GAGE -- ',A,': UNIT ',A,' WOULD BE GAGE FILE ',A,', MORE THAN THE ',A,"
                      "' GAGE FILES ALLOWED')",
                      gage_record_name(k), std::to_string(unit), std::to_string(files_opened + 1),
                      std::to_string(GAGE_FILE_LIMIT));
    }
    ++files_opened;
    open_package_unit(s, unit, "OUTPUT FILE NAME FOR GAGE (GAGE) PACKAGE", PROMPT_LENGTH,
                      file_type(files_opened).c_str(), 2, 1);
}

void write_gage_lists(const SharedData& s, View<std::int32_t> table) {
    auto value = [&](int k, int n) { return table(static_cast<std::size_t>(4 * (k - 1) + n)); };
    bool streams = false, lakes = false;
    for (int k = 1; k <= s.NUMGAGE; ++k) (value(k, 1) > 0 ? streams : lakes) = true;
    if (streams) {
        write_listing(s, "(1X,'Stream Gages:')");
        write_listing(s, "('  GAGE #   SEGMENT   REACH   UNIT   OUTTYPE')");
        for (int k = 1; k <= s.NUMGAGE; ++k)
            if (value(k, 1) > 0) write_listing(s, "(5I8)", k, value(k, 1), value(k, 2), value(k, 3), value(k, 4));
    }
    if (lakes) {
        write_listing(s, "(1X,'Lake Gages:')");
        write_listing(s, "('  GAGE #    LAKE     UNIT   OUTTYPE')");
        for (int k = 1; k <= s.NUMGAGE; ++k) {
            if (value(k, 1) > 0) continue;
            if (value(k, 3) < 0) write_listing(s, "(4I8)", k, value(k, 1), value(k, 3), value(k, 4));
            else write_listing(s, "(3I8)", k, value(k, 1), value(k, 3));
        }
    }
    write_listing(s, "(///)");
}

}  // namespace gage_input_detail

void GAGE_ALLOCATE(SharedData& s, GagePackage& g) {
    using namespace gage_input_detail;
    g.unit = s.iunit(slots::GAG);
    open_package_unit(s, g.unit, "INPUT FILE NAME FOR GAGE (GAGE) PACKAGE", PROMPT_LENGTH, "GAG", 1, 1);
    const bool streams = s.iunit(slots::SFR) >= 1, lakes = s.iunit(slots::LK3) >= 1;
    if (!streams && !lakes) {
        write_listing(s, "(1X,' GAGE PACKAGE ACTIVE EVEN THOUGH SFR AND LAK3 PACKAGES ARE INACTIVE: GAGE PACKAGE "
                         "IS BEING TURNED OFF')");
        turn_off(s);
        return;
    }
    GageRecord record(s, g.unit, "NUMGAGE");
    s.NUMGAGE = record.values(1)[0];
    if (s.NUMGAGE < 1) {
        write_listing(s, "(1X,' NUMGAGE=0, SO GAGE IS BEING TURNED OFF')");
        turn_off(s);
        return;
    }
    const long long ir_count = 4LL * s.NUMGAGE + (streams ? 0 : 7);
    if (ir_count > INT32_MAX - s.ws.IR_NEXT_FREE - 10LL) {
        stop_with_listing(s, "gage table too large",
                          "(1X,/1X,'GAGE -- NUMGAGE (',A,') NEEDS MORE ELEMENTS OF IR THAN THE WORKSPACE CAN HOLD')",
                          std::to_string(s.NUMGAGE));
    }
    Workspaces& ws = s.ws;
    reserve_slice(ws, s.stream_lake.GAGE_TABLE, 4 * s.NUMGAGE);
    if (!streams) {
        reserve_slice(ws, g.GAGE_REACH_PLACEHOLDER, 5);
        reserve_slice(ws, g.GAGE_DIVERSION_PLACEHOLDER, 2);
    }
    const int rx_count = lakes ? 0 : 3;
    if (!lakes) reserve_slice(ws, g.GAGE_LAKE_PLACEHOLDERS, rx_count);
    write_listing(s, "(1X,I10,' ELEMENTS IN RX ARRAY ARE USED BY GAGE')", rx_count);
    write_listing(s, "(1X,I10,' ELEMENTS IN IR ARRAY ARE USED BY GAGE')", static_cast<int>(ir_count));
}

void GAGE_READ_STATIC(SharedData& s, GagePackage& g) {
    using namespace gage_input_detail;
    View<std::int32_t> table = slice_view(s.ws, s.stream_lake.GAGE_TABLE);
    write_heading(s);
    g.located.assign(static_cast<std::size_t>(s.NUMGAGE), 0);
    g.file_units.clear();
    int files_opened = 0;
    for (int k = 1; k <= s.NUMGAGE; ++k) {
        const std::string place = read_gage(s, g, k, table);
        open_gage_file(s, g, k, table(static_cast<std::size_t>(4 * (k - 1) + 3)), files_opened, place);
    }
    write_gage_lists(s, table);
}

void GAGE_CLOSE_FILES(GagePackage& g) {
    for (int unit : g.file_units) fio::close(unit);
}

}  // namespace pelorin
