/*
 * Ends the run with a fixed console text when a channel record or listing line fails, and refuses
 * values read that break a rule. The reading helpers pass their result through check_record and
 * the listing writers through check_listing_write, so their callers go on without testing for
 * failure. Nothing is kept between calls.
 */
#include "channel/chf1_input.hpp"

#include "boundaries/list_package.hpp"
#include "utilities/stop.hpp"
#include "utilities/word_parser.hpp"

namespace pelorin::chf1 {

void check_listing_write(bool ok) {
    if (ok) return;
    console(std::string("ERROR: IN WRITING THE OUTPUT FILE"));
    console(std::string("OUTPUT FILE WRITING ERROR"));
    stop_run(EXIT_INPUT_ERROR, "channel listing write failed");
}

void check_record(fio::Io result) {
    if (result == fio::Io::Ok) return;
    if (result == fio::Io::End) {
        console(std::string("ERROR: END OF THE FILE"));
        console(std::string("INPUT FILE END REACHED"));
    } else {
        console(std::string("ERROR: IN READING THE INPUT FILE"));
        console(std::string("INPUT FILE READING ERROR"));
    }
    fio::report_read_failure(result);
    stop_run(EXIT_INPUT_ERROR, "channel input read failed");
}

std::string read_record(int unit) {
    std::string line;
    check_record(fio::read_line(unit, line));
    // The padding lets a short line be parsed as a full-width record.
    return blank_padded(line, RECORD_LENGTH);
}

void check_range(const SharedData& s, std::string_view place, const char* record, int entry, const char* name,
                 int value, int low, const char* limit_name, int high) {
    // Both bounds are accepted; with low 1 and a limit of 0, no value passes.
    if (value >= low && value <= high) return;
    // The entry takes eight columns, so entry 3 of POINT SOURCE gives the name, seven blanks and
    // 3.
    const std::string where = entry > 0 ? fio::format("(A,I8)", std::string(record), entry) : std::string(record);
    refuse_layout(s, place, "(A,1X,A,': ',A,'(',I8,') IS OUTSIDE ',A,' TO ',A,'(',I8,')')", std::string(ID), where,
                  std::string(name), value, std::to_string(low), std::string(limit_name), high);
}

void stop_given_twice(const SharedData& s, std::string_view place, const char* record, int entry, const char* name,
                      int value) {
    refuse_layout(s, place, "(A,1X,A,I8,': ',A,'(',I8,') IS GIVEN TWICE')", std::string(ID), std::string(record),
                  entry, std::string(name), value);
}

std::string label(std::string_view text) { return blank_padded(text, LABEL_LENGTH); }

}  // namespace pelorin::chf1
