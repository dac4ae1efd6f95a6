// Restart from saved heads and concentrations: the first record set saved
// at or after TRESTART in the layer-array files of an earlier run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "basic/ato4.hpp"
#include "basic/bas5_io.hpp"
#include "utilities/fortran_io.hpp"
#include "utilities/stop.hpp"

namespace pelorin {

using bas5_io::put;

namespace {

constexpr std::size_t HEADER_BYTES = 44;   // step, period, 2 times, 16-character label, ncol, nrow, layer
constexpr std::size_t LABEL_LENGTH = 16;
const std::string WL5_HEAD_LABEL = "       FWL5 HEAD";
const std::string NAPL_LABEL = " NAPL SATURATION";
const std::string ENVHEAD_LABEL = "ENVIRONMENTAL HD";

struct LayerHeader {
    std::int32_t kstp = 0, kper = 0;
    float pertim = 0.0f, totim = 0.0f;
    std::string label;
    std::int32_t ncol = 0, nrow = 0, layer = 0;
};

// The label the transport's saver gives the multi-node-well concentrations
// of species m.
std::string wl5_concentration_label(int m) {
    std::string code = "? ";
    if (m >= 1 && m <= 9) code = std::to_string(m) + " ";
    else if (m >= 10 && m <= 35) code = std::to_string(m);
    return "WL5 CONC SPEC " + code;
}

[[noreturn]] void stop_on_read_error() {
    fio::check_write(fio::write_line(0, " Error: in reading input file"));
    fio::report_read_failure(fio::Io::Error);
    fio::console_wait();
    stop_run(EXIT_INPUT_ERROR, "restart file read error");
}

void check(fio::Io r) {
    if (r == fio::Io::Ok) return;
    if (r == fio::Io::End) {
        // The file ended before a record set at or after the restart time.
        fio::check_write(fio::write_line(0, " Error: End of the file"));
        fio::report_read_failure(r);
        stop_run(EXIT_INPUT_ERROR, "restart file ended");
    }
    stop_on_read_error();
}

// One record of exactly `bytes` bytes: in a framed file the record must
// have that length; in a raw file that many bytes are taken.
void read_exact(int unit, std::vector<std::byte>& buffer, std::size_t bytes) {
    if (fio::connected_form(unit) == fio::Form::Framed) {
        check(fio::read_record(unit, buffer));
        if (buffer.size() != bytes) stop_on_read_error();
        return;
    }
    buffer.resize(bytes);
    check(fio::read_record(unit, std::span<std::byte>(buffer)));
}

// Reads the record pairs of the restart files and keeps the header read
// last, whose time decides which record set stays.
class RestartReader {
public:
    explicit RestartReader(const SharedData& s) : s_(s) {}

    // One header and its record of values.size() values; the header must
    // give that many values (NCOL x NROW) and, for a subsurface layer
    // (layer above 0), that layer's number.
    void read_pair(int unit, std::span<float> values, int layer = 0) {
        read_header(unit);
        const long long count = static_cast<long long>(last_.ncol) * last_.nrow;
        if (count != static_cast<long long>(values.size())) stop_on_mismatch(unit, values.size(), layer);
        if (layer > 0 && last_.layer != layer) stop_on_mismatch(unit, values.size(), layer);
        read_values(unit, values);
    }

    // Record pairs up to the first whose label is `label`, into values; the
    // records passed over are skipped whatever their length.
    void read_labelled(int unit, const std::string& label, std::span<float> values) {
        for (;;) {
            read_header(unit);
            const long long count = static_cast<long long>(last_.ncol) * last_.nrow;
            if (last_.label == label) {
                if (count != static_cast<long long>(values.size())) stop_on_mismatch(unit, values.size(), 0);
                read_values(unit, values);
                return;
            }
            if (count < 0) stop_on_read_error();
            read_exact(unit, buffer_, static_cast<std::size_t>(count) * sizeof(float));
        }
    }

    // Passes over every record pair whose label is `label` that comes next,
    // whatever its size, and stops before the first pair of another label
    // (or at the end of the file).
    void skip_labelled(int unit, const std::string& label) {
        for (;;) {
            const std::int64_t at = fio::tell(unit);
            const LayerHeader kept = last_;
            if (!try_read_header(unit)) {
                fio::seek(unit, at);
                return;
            }
            if (last_.label != label) {
                last_ = kept;
                fio::seek(unit, at);
                return;
            }
            const long long count = static_cast<long long>(last_.ncol) * last_.nrow;
            if (count < 0) stop_on_read_error();
            read_exact(unit, buffer_, static_cast<std::size_t>(count) * sizeof(float));
        }
    }

    const LayerHeader& last() const { return last_; }
    // The set read last lies before the restart time.
    bool before(double totim) const { return static_cast<double>(last_.totim) < totim; }

private:
    // A header when one follows; false at the end of the file or before a
    // record that is not a header.
    bool try_read_header(int unit) {
        if (fio::connected_form(unit) == fio::Form::Framed) {
            if (fio::read_record(unit, buffer_) != fio::Io::Ok || buffer_.size() != HEADER_BYTES) return false;
        } else {
            buffer_.resize(HEADER_BYTES);
            if (fio::read_record(unit, std::span<std::byte>(buffer_)) != fio::Io::Ok) return false;
        }
        decode_header();
        return true;
    }

    void read_header(int unit) {
        read_exact(unit, buffer_, HEADER_BYTES);
        decode_header();
    }

    void decode_header() {
        const std::byte* b = buffer_.data();
        const auto i4 = [&](std::size_t at) {
            std::int32_t v;
            std::memcpy(&v, b + at, 4);
            return v;
        };
        const auto r4 = [&](std::size_t at) {
            float v;
            std::memcpy(&v, b + at, 4);
            return v;
        };
        last_.kstp = i4(0);
        last_.kper = i4(4);
        last_.pertim = r4(8);
        last_.totim = r4(12);
        last_.label.assign(reinterpret_cast<const char*>(b + 16), LABEL_LENGTH);
        last_.ncol = i4(32);
        last_.nrow = i4(36);
        last_.layer = i4(40);
    }

    void read_values(int unit, std::span<float> values) {
        read_exact(unit, buffer_, values.size() * sizeof(float));
        if (!values.empty()) std::memcpy(values.data(), buffer_.data(), values.size() * sizeof(float));
    }

    // A record of another grid (or another layer) would be read as wrong values.
    [[noreturn]] void stop_on_mismatch(int unit, std::size_t expected, int layer) const {
        const int lst = s_.LIST_UNIT;
        put(lst, "(/,1X,'RESTART FILE ON UNIT',I4,': RECORD \"',A,'\" OF TIME STEP',I6,"
                 "' OF STRESS PERIOD',I6)",
            unit, last_.label, last_.kstp, last_.kper);
        if (layer > 0 && last_.layer != layer)
            put(lst, "(1X,'IS OF LAYER',I6,' WHERE LAYER',I6,' IS EXPECTED.  STOPPING!')", last_.layer, layer);
        else
            put(lst, "(1X,'HOLDS',I8,' x',I8,' VALUES WHERE',I10,' ARE EXPECTED.  STOPPING!')", last_.ncol,
                last_.nrow, static_cast<std::int32_t>(expected));
        stop_run(EXIT_INPUT_ERROR, "restart record of another size");
    }

    const SharedData& s_;
    LayerHeader last_;
    std::vector<std::byte> buffer_;
};

// The restart clock and the print times its first step passes. A first
// step that reaches the period's end is cut to end on it and ends the
// period.
void set_restart_clock(SharedData& s) {
    s.PERTIM = static_cast<double>(s.TRESTART) - s.TOTIM;
    s.TOTIM = static_cast<double>(s.TRESTART);
    s.DELT = static_cast<double>(s.RESTART_DELT);
    // What the period set-up decided for its own first step does not hold
    // for the restart's.
    if (s.PRINT_STEP_FLAG == 1) {
        s.PRINT_STEP_FLAG = 0;
        s.IATOEND = 0;
        s.NEXT_PRINT_TIME_INDEX = 1;
    }
    DoubleView pt = s.PRINT_TIMES();
    while (s.NEXT_PRINT_TIME_INDEX <= s.NPRTS && !(pt.get(s.NEXT_PRINT_TIME_INDEX) > s.PERTIM + s.DELT))
        s.NEXT_PRINT_TIME_INDEX += 1;
    if (s.NEXT_PRINT_TIME_INDEX > s.NPRTS) {
        s.DELT = std::min(s.DELT, static_cast<double>(s.PERLEN) - s.PERTIM);
        s.PRINT_STEP_FLAG = 1;
    }
}

std::size_t cells_per_layer(const SharedData& s) {
    return static_cast<std::size_t>(s.NCOL) * static_cast<std::size_t>(s.NROW);
}

// NLAY layer records into values (NCOL x NROW x NLAY).
void read_layers(const SharedData& s, RestartReader& r, int unit, std::vector<float>& values) {
    const std::size_t ncr = cells_per_layer(s);
    values.resize(ncr * static_cast<std::size_t>(s.NLAY));
    for (int k = 1; k <= s.NLAY; ++k)
        r.read_pair(unit, std::span<float>(values.data() + (k - 1) * ncr, ncr), k);
}

// values widened into view(first + 1 ...), less `offset`, when the view holds them.
void store(DoubleView view, std::size_t first, const std::vector<float>& values, double offset = 0.0) {
    if (view.size() < first + values.size()) return;
    for (std::size_t i = 0; i < values.size(); ++i)
        view.set(first + i + 1, static_cast<double>(values[i]) - offset);
}

bool has_well_records(const SharedData& s) { return s.WL5_NODE_COUNT > 0 && s.WL5_RESTART_UNIT > 0; }

// One record set of heads into HNEW. Saved heads carry the datum
// adjustment, which the model's heads do not.
void read_head_set(SharedData& s, RestartReader& r, std::vector<float>& well_buffer) {
    DoubleView hnew = s.HNEW();
    const double datum = static_cast<double>(s.DATUM_ADJUSTMENT);
    const int unit = s.RESTART_HEAD_UNIT;
    std::vector<float> values;
    if (s.INOGWS == 0) {
        read_layers(s, r, unit, values);
        store(hnew, 0, values, datum);
    }
    const auto surface = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    if (s.OLF_NODE_COUNT > 0) {
        values.assign(cells_per_layer(s), 0.0f);
        r.read_pair(unit, values);
        store(hnew, surface, values, datum);
    }
    const auto channels = surface + static_cast<std::size_t>(s.OLF_NODE_COUNT);
    if (s.MXCHN > 0) {
        values.assign(static_cast<std::size_t>(s.MXCHN), 0.0f);
        r.read_pair(unit, values);
        store(hnew, channels, values, datum);
    }
    if (has_well_records(s)) {
        r.read_labelled(s.WL5_RESTART_UNIT, WL5_HEAD_LABEL, well_buffer);
        store(hnew, channels + static_cast<std::size_t>(s.MXCHN), well_buffer);
    }
}

// One record set of concentrations of every species.
void read_concentration_set(SharedData& s, RestartReader& r, const RestartTargets& t,
                            std::vector<float>& well_buffer) {
    const int unit = s.RESTART_CONC_UNIT;
    const auto nodes = static_cast<std::size_t>(s.TOTAL_NODE_COUNT);
    const auto cells = static_cast<std::size_t>(s.SUBSURFACE_NODE_COUNT);
    std::vector<float> values;
    for (int m = 1; m <= s.NSPECI; ++m) {
        const auto species = static_cast<std::size_t>(m - 1);
        if (s.NOBOY != 0 && m > 1) r.skip_labelled(unit, ENVHEAD_LABEL);
        if (s.IDUAL != 0) {
            read_layers(s, r, unit, values);
            store(t.immobile_concentration, species * cells, values);
        }
        read_layers(s, r, unit, values);
        if (r.last().label == NAPL_LABEL) {
            for (float& v : values) v = std::max(0.0f, v);
            store(t.napl_saturation, 0, values);
            store(t.napl_saturation_old, 0, values);
            read_layers(s, r, unit, values);
        }
        store(t.concentration, species * nodes, values);
        std::size_t first = species * nodes + cells;
        if (s.OLF_NODE_COUNT > 0) {
            values.assign(cells_per_layer(s), 0.0f);
            r.read_pair(unit, values);
            store(t.concentration, first, values);
        }
        first += static_cast<std::size_t>(s.OLF_NODE_COUNT);
        if (s.MXCHN > 0) {
            values.assign(static_cast<std::size_t>(s.MXCHN), 0.0f);
            r.read_pair(unit, values);
            store(t.concentration, first, values);
        }
        first += static_cast<std::size_t>(s.MXCHN);
        if (has_well_records(s)) {
            r.read_labelled(s.WL5_RESTART_UNIT, wl5_concentration_label(m), well_buffer);
            store(t.concentration, first, well_buffer);
        }
    }
    // Environmental heads, saved after the last density species, are not used.
    if (s.NOBOY != 0) r.skip_labelled(unit, ENVHEAD_LABEL);
}

void report(const SharedData& s, const LayerHeader& h, const char* format) {
    put(s.LIST_UNIT, format, h.totim, h.kper, h.kstp);
}

}  // namespace

void ATO4_READ_RESTART(SharedData& s, const RestartTargets& targets) {
    set_restart_clock(s);
    std::vector<float> well_buffer;
    try {
        well_buffer.assign(static_cast<std::size_t>(std::max(s.WL5_NODE_COUNT, 0)), 0.0f);
    } catch (const std::bad_alloc&) {
        fio::check_write(fio::write_list(s.LIST_UNIT, std::string("allocating BUFF2_1D failed")));
        stop_run(EXIT_INPUT_ERROR, "allocating BUFF2_1D failed");
    }
    RestartReader reader(s);
    if (s.RESTART_HEAD_UNIT > 0) {
        put(s.LIST_UNIT, "('0','ATO4 -- RESTART OPTION OF ATO PACKAGE VER 1 ','INPUT READ FROM UNIT',I3,/)",
            s.RESTART_HEAD_UNIT);
        do {
            read_head_set(s, reader, well_buffer);
        } while (reader.before(s.TOTIM));
        report(s, reader.last(),
               "(10X,'HEAD VALUES READ FROM RESTART FILE',/,10X,34('-'),/,"
               "10X,'RESTART HEADS ARE FROM TIME = ',E12.6,' STRESS PERIOD = ',I10,"
               "' AND TIME-STEP = ',I10,' OF PREVIOUS SIMULATION')");
    }
    if (s.RESTART_CONC_UNIT > 0 && s.RUN_MODE > 0) {
        // The well records of the concentrations are searched from the
        // start of the well file.
        if (s.WL5_RESTART_UNIT > 0 && fio::is_connected(s.WL5_RESTART_UNIT)) fio::rewind(s.WL5_RESTART_UNIT);
        do {
            read_concentration_set(s, reader, targets, well_buffer);
        } while (reader.before(s.TOTIM));
        report(s, reader.last(),
               "(/,10X,'CONC VALUES READ FROM RESTART FILE',/,10X,34('-'),/,"
               "10X,'RESTART CONCS ARE FROM TIME = ',E12.6,' STRESS PERIOD = ',I10,"
               "' AND TIME-STEP = ',I10,' OF PREVIOUS SIMULATION')");
    }
}

}  // namespace pelorin
