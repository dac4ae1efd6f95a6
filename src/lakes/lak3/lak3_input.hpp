#pragma once
// Reading the records of the lake file: fixed columns or list-directed as
// FREE_FORMAT_FLAG says, a record continued on the following lines when it
// holds too few values. A record that cannot be read stops the run with a
// message naming the package, the record and the text read.
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"
#include "boundaries/list_package.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin::lak3 {

enum class RecordRead { Ok, End };

// Reads the record into the items; End when the file ends before the first
// line of the record (the caller decides), a stop for every other failure.
template <class... A>
RecordRead read_record_or_end(const SharedData& s, int unit, const char* record, std::string_view fixed_format,
                              A&&... items) {
    const std::string_view format = s.FREE_FORMAT_FLAG != 0 ? std::string_view("*") : fixed_format;
    std::string text, line;
    if (fio::read_line(unit, line) != fio::Io::Ok) return RecordRead::End;
    text = line;
    for (;;) {
        const fio::Io r = fio::read_from(text, format, items...);
        if (r == fio::Io::Ok) return RecordRead::Ok;
        if (r == fio::Io::Error) {
            stop_with_listing(s, "lake record cannot be read",
                              "(1X,/1X,'LAK3 -- ',A,': A VALUE CANNOT BE READ FROM \"',A,'\"')", std::string(record),
                              text);
        }
        if (fio::read_line(unit, line) != fio::Io::Ok) {
            stop_with_listing(s, "lake file ends inside a record",
                              "(1X,/1X,'LAK3 -- ',A,': END OF FILE AFTER \"',A,'\"')", std::string(record), text);
        }
        text += '\n';
        text += line;
    }
}

// The same; the end of the file is an error too.
template <class... A>
void read_record(const SharedData& s, int unit, const char* record, std::string_view fixed_format, A&&... items) {
    if (read_record_or_end(s, unit, record, fixed_format, items...) == RecordRead::End) {
        stop_with_listing(s, "lake file ends before a record", "(1X,/1X,'LAK3 -- ',A,': END OF FILE')",
                          std::string(record));
    }
}

}  // namespace pelorin::lak3
