// Period input of the lakes of version 3, both forms.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "aquifer/bcf4.hpp"
#include "basic/slots.hpp"
#include "boundaries/list_package.hpp"
#include "lakes/lak3/lak3.hpp"
#include "lakes/lak3/lak3_input.hpp"
#include "lakes/lak3/lak3_work.hpp"
#include "utilities/array_readers.hpp"
#include "utilities/input_checks.hpp"

namespace pelorin {
namespace {

// Turns the lake file's records for one stress period into the arrays the formulation works on.
// Both entry points run read_period, which in period 1 takes the starting stages, then reads three
// flags that say, among other things, whether geometry and rates are read anew or kept. Geometry
// goes in a fixed order: lake numbers and bed leakance, the interface list derived from them, the
// elevation check, the lake bottoms, the stage tables and the connected systems. Bottoms, tables
// and starting volumes build on the list or the lake numbers made before them, so the order
// matters.
constexpr float NO_BOTTOM = 999999.0f;

// The period's view of the grid and the lake arrays.
struct Lake : lak3::LakeWork {
    View<float> real(RealSlice& a) { return slice_view(ws, a); }
    View<std::int32_t> integer(IntSlice& a) { return slice_view(ws, a); }
    // Takes column, row, layer, the reverse of the order s.node() wants. The reference writes
    // through to the stored number, and once read_lake_ids has run, 0 means the cell holds no
    // lake.
    std::int32_t& lkarr(int column, int row, int layer) {
        return integer(p.LKARR)(static_cast<std::size_t>(s.node(layer, row, column)));
    }
    float area(int column, int row) { return cell_area(column, row); }
    // Lakes count from 1 here, as in the file, and the reference lets a record be read straight
    // into the stored array.
    float& lake_value(RealSlice& a, int lake) { return at(a, lake); }
};

// An item as the refusals name it: "SS MIN OF LAKE 2".
std::string of_lake(std::string_view item, int lake) { return std::string(item) + " OF LAKE " + std::to_string(lake); }

// The stage bounds of a steady period, as just read on the lake's record.
void check_stage_bounds(const Lake& l, int lake, float low, float high) {
    // Both values pass their own check before the two are compared, so a refusal names the bound
    // at fault first.
    check_input_value(l.s, l.p.unit, lak3_items::SS_MIN, low, of_lake("SS MIN", lake));
    check_input_value(l.s, l.p.unit, lak3_items::SS_MAX, high, of_lake("SS MAX", lake));
    check_not_above(l.s, input_place(l.p.unit), of_lake("SS MIN", lake), low, "SS MAX", high);
}

// ---------------------------------------------------------------- period 1: initial stages

void read_initial_stages(Lake& l) {
    SharedData& s = l.s;
    // The form changes only the wording of this message; the records that follow are the same for
    // both.
    if (l.p.form == 2006) {
        write_listing(s, "(//1X,'LAKE PACKAGE ACTIVE:  CALCULATED LAKE STAGE FOR ',"
                         "'EACH TIME STEP WILL BE STORED IN HNEW ARRAY.')");
    } else {
        write_listing(s, "(//1X,'LAKE PACKAGE ACTIVE:  CALCULATED LAKE STAGE FOR EACHTIME STEP WILL BE STORED "
                         "IN HNEW ARRAY.')");
    }
    const bool steady = s.ISS != 0;
    if (steady) {
        write_listing(s, "(///1X,'INITIAL LAKE STAGE:  LAKE    STAGE    SS MIN    ','SS MAX')");
    } else {
        write_listing(s, "(/1X,'INITIAL LAKE STAGE:  LAKE    STAGE')");
    }
    for (int lake = 1; lake <= l.n; ++lake) {
        float& stage = l.lake_value(l.i.LAK3_STAGE_INITIAL, lake);
        // A steady period 1 carries the stage bounds on the same record as the stage. Later steady
        // periods get theirs from the rates record instead, see read_rates.
        if (steady) {
            float& low = l.lake_value(l.p.LAK3_SS_MIN, lake);
            float& high = l.lake_value(l.p.LAK3_SS_MAX, lake);
            lak3::read_record(s, l.p.unit, "INITIAL STAGE RECORD", "(3F10.4)", stage, low, high);
            check_input_value(s, l.p.unit, lak3_items::STAGE, stage, of_lake("STAGE", lake));
            check_stage_bounds(l, lake, low, high);
            write_listing(s, "(22X,I3,3F10.3)", lake, stage, low, high);
        } else {
            // In a transient period only the stage is taken, and the bounds stay unset here; for
            // the 2006 form write_stage_tables derives them from the geometry.
            lak3::read_record(s, l.p.unit, "INITIAL STAGE RECORD", "(3F10.4)", stage);
            check_input_value(s, l.p.unit, lak3_items::STAGE, stage, of_lake("STAGE", lake));
            write_listing(s, "(22X,I3,3F10.3)", lake, stage);
        }
    }
}

// ---------------------------------------------------------------- configuration

void read_lake_ids(Lake& l) {
    SharedData& s = l.s;
    const int per_layer = s.NCOL * s.NROW;
    View<std::int32_t> lkarr = l.integer(l.p.LKARR);
    for (int k = 1; k <= s.NLAY; ++k) {
        // One layer is a contiguous run of NCOL * NROW values, so layer k starts (k - 1) *
        // per_layer values in: with 20 values per layer, layer 3 starts at offset 40.
        std::span<std::int32_t> layer(lkarr.data() + static_cast<std::ptrdiff_t>(k - 1) * per_layer,
                                      static_cast<std::size_t>(per_layer));
        UTIL_READ_INT_ARRAY_2D(s, layer, "           LAKE ID ARRAY", s.NROW, s.NCOL, k, l.p.unit, s.LIST_UNIT);
    }
    // Numbers outside 1 to NLAKES become 0, no lake. This has to come before the interface list is
    // built, since from there on a nonzero number is used as an index into the per-lake arrays.
    for (std::int32_t& v : lkarr) {
        if (v < 1 || v > l.n) v = 0;
    }
    write_listing(s, "(1X)");
    const View<std::int32_t> ibound = s.IBOUND();
    for (int k = 1; k <= s.NLAY; ++k) {
        for (int j = 1; j <= s.NCOL; ++j) {
            for (int r = 1; r <= s.NROW; ++r) {
                const int id = l.lkarr(j, r, k);
                const int b = ibound(static_cast<std::size_t>(s.node(k, r, j)));
                // A lake cell that is still active in IBOUND is only reported; neither array is
                // changed and the run goes on.
                if (id > 0 && b != 0) {
                    write_listing(s, "(7X,'*** WARNING: IBOUND = ',I2,' & LKARR = ',I2,' at CELL I=',I3,"
                                     "', J=',I3,', K=',I3,' ***')",
                                  b, id, j, r, k);
                }
            }
        }
    }
    write_listing(s, "(1X)");
    View<float> leakance = l.real(l.p.LAK3_BED_LEAKANCE);
    for (int k = 1; k <= s.NLAY; ++k) {
        std::span<float> layer(leakance.data() + static_cast<std::ptrdiff_t>(k - 1) * per_layer,
                               static_cast<std::size_t>(per_layer));
        UTIL_READ_REAL_ARRAY_2D(s, layer, "  LAKEBED LEAKANCE ARRAY", s.NROW, s.NCOL, k, l.p.unit, s.LIST_UNIT);
        check_input_array(s, lak3_items::LAKEBED_LEAKANCE, k, layer, s.NROW, s.NCOL);
    }
}

// Appends one lake-aquifer interface to the list. The layer, row and column name the cell the
// entry sits in, and the lake is the one it exchanges with. Entries count from 1 and keep the
// order of the calls.
void add_entry(Lake& l, int layer, int row, int column, int lake, int type, float leakance) {
    Lak3Package& p = l.p;
    const int at = p.LAK3_INTERFACE_COUNT + 1;
    // The limit is tested before anything is stored, because the entry arrays are filled up to
    // index MXLKND at most.
    if (at > p.MXLKND) {
        stop_with_listing(l.s, "lake interfaces exceed MXLKND",
                          "(/1X,'MAXIMUM NUMBER OF GRID CELLS ADJACENT TO LAKES HAS BEEN EXCEEDED WITH CELL ',3I5,"
                          "/1X,'  REDEFINE VARIABLE MXLKND TO A LARGER VALUE IN MODULE GWF1LAK3ALP')",
                          column, row, layer);
    }
    p.LAK3_INTERFACE_COUNT = at;
    // This order fixes the columns of an entry, and later code relies on it: 1 layer, 2 row, 3
    // column, 4 lake, 5 type.
    const int values[] = {layer, row, column, lake, type};
    for (int c = 1; c <= 5; ++c) p.entry(l.ws, c, at) = values[c - 1];
    l.real(p.LAK3_INTERFACE_LEAKANCE)(static_cast<std::size_t>(at)) = leakance;
    write_listing(l.s, "(5I10,10X,F10.5)", layer, row, column, lake, type, leakance);
}

// Walks each vertical column of cells once. A lake in the top layer gives one type 6 entry for its
// bed, and then each cell from there down is searched for lake cells beside it in the same layer.
// The lake numbers must be final and LAK3_AREA zero on entry, as the areas are summed here.
void build_interface_list(Lake& l) {
    SharedData& s = l.s;
    View<float> bed = l.real(l.p.LAK3_BED_LEAKANCE);
    auto leakance = [&](int column, int row, int layer) { return bed(static_cast<std::size_t>(s.node(layer, row, column))); };
    write_listing(s, "(/7X,'LOCATIONS, LAKE #, INTERFACE TYPE FOR GRID CELLS',' ADJACENT TO LAKES:',/5X,71('-'),"
                     "/5X,'LAYER #',4X,'ROW #',4X,'COLUMN #',3X,'LAKE #',2X,'INTERFACE TYPE',2X,'LAKEBED LEAKANCE')");
    for (int j = 1; j <= s.NCOL; ++j) {
        for (int r = 1; r <= s.NROW; ++r) {
            int first = 1;
            if (l.lkarr(j, r, 1) != 0) {
                // Looks for the first cell under the lake. With lake numbers 2, 2, 0 in three
                // layers, k stops at 3, and the entry sits in layer 3 with the leakance of layer
                // 2, the lowest lake cell. With 2, 2, 2 it runs to 4, so the lake goes through the
                // grid and the entry falls back to layer 3.
                int k = 2;
                while (k <= s.NLAY && l.lkarr(j, r, k) != 0) ++k;
                const bool through = k > s.NLAY;
                if (through) k = s.NLAY;
                const int lake = through ? l.lkarr(j, r, k) : l.lkarr(j, r, k - 1);
                // A lake that goes through the whole grid has no aquifer under it. Its entry gets
                // zero leakance but is still needed, because the lake bottom and the starting
                // volume are summed up from type 6 entries.
                add_entry(l, k, r, j, lake, 6, through ? 0.0f : leakance(j, r, k - 1));
                // Added once per vertical column, whatever number of layers the lake fills, so the
                // sum is the lake's area in plan.
                l.lake_value(l.p.LAK3_AREA, lake) += l.area(j, r);
                // No aquifer cell is left in this column, so there is nothing to search for
                // neighbours.
                if (through) continue;
                first = k;
            }
            for (int m = first; m <= s.NLAY; ++m) {
                bool lake_above = false;
                for (int above = 1; above < m; ++above) lake_above = lake_above || l.lkarr(j, r, above) != 0;
                // A cell under a lake uses the leakance of its own layer. A cell with no lake
                // above it uses the value given for layer 1 of its column, whatever layer it lies
                // in.
                const float leak = lake_above ? leakance(j, r, m) : leakance(j, r, 1);
                // The type tells on which side of the aquifer cell the lake lies: 1 and 2 for the
                // previous and next column, 4 and 3 for the previous and next row. A cell with
                // lake cells on two sides gets two entries.
                struct Neighbour {
                    bool exists;
                    int column, row, type;
                } neighbours[] = {
                    {j > 1, j - 1, r, 1}, {j < s.NCOL, j + 1, r, 2}, {r > 1, j, r - 1, 4}, {r < s.NROW, j, r + 1, 3}};
                for (const Neighbour& nb : neighbours) {
                    // Must come before the lookup, since at the edge of the grid the neighbour's
                    // indices are out of range.
                    if (!nb.exists) continue;
                    const int id = l.lkarr(nb.column, nb.row, m);
                    if (id != 0) add_entry(l, m, r, j, id, nb.type, leak);
                }
            }
        }
    }
    write_listing(s, "(/5X,'NUMBER OF LAKE-AQUIFER CELL INTERFACES = ',I5)", l.p.LAK3_INTERFACE_COUNT);
}

// Every layer that holds a lake cell or an interface cell keeps a top and a
// bottom elevation: the lake bottoms, floors and tables are made of them.
void check_layer_elevations(Lake& l) {
    SharedData& s = l.s;
    // Sized NLAY + 1 so that layers index it from 1; element 0 stays unused.
    std::vector<bool> used(static_cast<std::size_t>(s.NLAY) + 1, false);
    for (int k = 1; k <= s.NLAY; ++k)
        for (int r = 1; r <= s.NROW; ++r)
            for (int j = 1; j <= s.NCOL; ++j)
                if (l.lkarr(j, r, k) != 0) used[static_cast<std::size_t>(k)] = true;
    // The lake cells alone are not enough: the type 6 entry under a lake usually sits one layer
    // below its lowest cell.
    for (int e = 1; e <= l.p.LAK3_INTERFACE_COUNT; ++e) used[static_cast<std::size_t>(l.p.entry(l.ws, 1, e))] = true;
    for (int k = 1; k <= s.NLAY; ++k) {
        if (!used[static_cast<std::size_t>(k)] || (BCF4_TOP_SLAB(s, k) > 0 && BCF4_BOTTOM_SLAB(s, k) > 0)) continue;
        stop_with_listing(s, "lake layer without elevations",
                          "(1X,/1X,'LAK3 -- LAYER',I4,' (TYPE',I3,') HOLDS LAKE OR LAKE-INTERFACE CELLS BUT ',"
                          "'KEEPS NO TOP AND BOTTOM ELEVATIONS: USE LAYER TYPE 3')",
                          k, s.LAYCON[static_cast<std::size_t>(k - 1)]);
    }
}

// Elevation below which a vertical entry holds no lake water: the bottom of
// the lake cell above it, or of the bottom lake cell itself.
float vertical_floor(Lake& l, int entry) {
    Lak3Package& p = l.p;
    // Holds for type 6 entries only. With a lake in layers 1 and 2 of three, the entry is in layer
    // 3 and the floor is the bottom of layer 2; with all three layers lake, it is the bottom of
    // layer 3.
    const int k = p.entry(l.ws, 1, entry), r = p.entry(l.ws, 2, entry), j = p.entry(l.ws, 3, entry);
    const int nlay = l.s.NLAY;
    if (k == nlay && l.lkarr(j, r, nlay) > 0) return l.bottom(j, r, nlay);
    // A type 6 entry in layer 1 arises only in a grid of one layer, which the test above has
    // taken, so k - 1 is at least 1 here.
    return l.bottom(j, r, k - 1);
}


void set_lake_bottoms(Lake& l) {
    // Starts from a value meant to lie above any real floor, so that the minimum below picks the
    // lowest one. A lake without a type 6 entry keeps it.
    for (int lake = 1; lake <= l.n; ++lake) l.lake_value(l.p.LAK3_BOTTOM, lake) = NO_BOTTOM;
    for (int e = 1; e <= l.p.LAK3_INTERFACE_COUNT; ++e) {
        if (l.p.entry(l.ws, 5, e) != 6) continue;
        float& b = l.lake_value(l.p.LAK3_BOTTOM, l.p.entry(l.ws, 4, e));
        b = std::min(b, vertical_floor(l, e));
    }
}

// Prints the stage-volume relation of each lake and, for the 2006 form, fills the stage and area
// tables with it. The area table is added to, so it must be zero on entry, and layer 2 is read, so
// the grid needs at least two layers.
void write_stage_tables(Lake& l) {
    SharedData& s = l.s;
    Lak3Package& p = l.p;
    const bool newer = p.form == 2006;
    for (int lake = 1; lake <= l.n; ++lake) {
        const float base = l.lake_value(p.LAK3_BOTTOM, lake);
        struct Cell {
            float floor, area;
            bool has_aquifer;
        };
        std::vector<Cell> cells;
        // The top of the table is estimated from the layer elevations: the highest bottom of layer
        // 1 under the lake plus the greatest thickness of layer 2.
        float top_max = base, thick_max = 0.0f;
        for (int r = 1; r <= s.NROW; ++r) {
            for (int j = 1; j <= s.NCOL; ++j) {
                if (l.lkarr(j, r, 1) != lake) continue;
                top_max = std::max(top_max, l.bottom(j, r, 1));
                thick_max = std::max(thick_max, l.bottom(j, r, 1) - l.bottom(j, r, 2));
                int k = 2;
                while (k <= s.NLAY && l.lkarr(j, r, k) != 0) ++k;
                const bool full = k > s.NLAY;
                // The forms take the floor from different surfaces: the 2006 form uses the top of
                // the aquifer cell under the lake, the other the bottom of the lowest lake cell.
                const float floor = full ? l.bottom(j, r, s.NLAY) : newer ? l.top(j, r, k) : l.bottom(j, r, k - 1);
                cells.push_back({floor, l.area(j, r), !full});
            }
        }
        // With a base of 80, a highest bottom of 90 and a thickness of 10, the step is (90 + 10 -
        // 80) / 100 = 0.2.
        const float step = (top_max + thick_max - base) / 100.0f;
        // Each cell holds a prism of water above its own floor. At stage 82, floors of 80 and 81
        // with areas of 100 give 200 + 100 = 300.
        auto volume = [&](float stage) {
            float v = 0.0f;
            for (const Cell& c : cells)
                if (c.floor < stage) v += (stage - c.floor) * c.area;
            return v;
        };
        write_listing(s, "(//1X,'STAGE/VOLUME RELATION FOR LAKE',I3,/)", lake);
        if (newer) {
            write_listing(s, "(7X,'STAGE',7X,'VOLUME',9X,'AREA',/)");
        } else {
            write_listing(s, "(3X,'STAGE',4X,'VOLUME',/)");
        }
        float stage = base;
        for (int point = 1; point <= LAK3_TABLE_POINTS; ++point) {
            if (point > 1) stage += step;
            if (newer) {
                float& area = l.table(p.LAK3_AREA_TABLE, point, lake);
                for (const Cell& c : cells) {
                    if (!c.has_aquifer) continue;
                    // At the first point the stage equals the base, so no floor at the base would
                    // lie below it and the row would have no area. Looking one step ahead gives it
                    // the lowest beds: a floor of 80 counts at stage 80 because 80 < 80.2.
                    if (c.floor < stage || (point == 1 && c.floor < stage + step)) {
                        area += c.area;
                        l.table(p.LAK3_STAGE_TABLE, point, lake) = stage;
                    }
                }
                write_listing(s, "(3(1X,1PE12.4))", stage, volume(stage), area);
            } else {
                write_listing(s, "(F10.4,1X,1PE10.3)", stage, point == 1 ? 0.0f : volume(stage));
            }
        }
        write_listing(s, "(A)", std::string(120, ' '));
        // A transient period reads no bounds, so they are set to the lake bottom and one step
        // above the last stage of the table.
        if (newer && s.ISS == 0) {
            l.lake_value(p.LAK3_SS_MIN, lake) = base;
            l.lake_value(p.LAK3_SS_MAX, lake) = stage + step;
        }
    }
}

void read_systems(Lake& l) {
    SharedData& s = l.s;
    Lak3Package& p = l.p;
    // Cleared first, so that systems of an earlier configuration do not outlive a new one.
    p.LAK3_MAX_SYSTEM_LAKES = 0;
    p.LAK3_SYSTEM_COUNT = 0;
    int count = 0;
    lak3::read_record(s, p.unit, "NUMBER OF CONNECTED LAKE SYSTEMS", "(I5)", count);
    write_listing(s, "(/1X,'NUMBER OF CONNECTED LAKE SYSTEMS IN SIMULATION IS ',I3)", count);
    View<std::int32_t> size = l.integer(p.LAK3_SYSTEM_SIZE);
    View<std::int32_t> lakes = l.integer(p.LAK3_SYSTEM_LAKES);
    View<float> sills = l.real(p.LAK3_SILL_ELEVATION);
    int read = 0;
    for (int system = 1; system <= count; ++system) {
        // The lake count leads the record; the lake numbers follow on it.
        const std::int64_t at = fio::tell(p.unit);
        int members = 0;
        // The end of the file is accepted only here, where a new system would begin; inside a
        // system it stops the run. A lake count below 1 ends the list too.
        if (lak3::read_record_or_end(s, p.unit, "CONNECTED LAKE SYSTEM RECORD", "(I5)", members) ==
            lak3::RecordRead::End)
            break;
        if (members < 1) break;
        // The system number indexes arrays laid out with NLAKES systems per position, so a larger
        // one would run into the next position.
        if (system > l.n) {
            refuse_layout(s, input_place(p.unit),
                              "(1X,/1X,'LAK3 -- CONNECTED LAKE SYSTEM',I4,': MORE SYSTEMS THAN NLAKES (',I4,')')",
                              system, l.n);
        }
        if (members > l.n) {
            refuse_layout(s, input_place(p.unit),
                              "(1X,/1X,'LAK3 -- CONNECTED LAKE SYSTEM',I4,': NUMBER OF LAKES (',I6,"
                              "') IS ABOVE NLAKES (',I4,')')",
                              system, members, l.n);
        }
        // Back to the start of the record: the count just read is now known to be in range, and
        // the whole record is read again with a list of the right length.
        fio::seek(p.unit, at);
        std::vector<std::int32_t> numbers(static_cast<std::size_t>(members));
        lak3::read_record(s, p.unit, "CONNECTED LAKE SYSTEM RECORD", "(16I5)", members,
                          std::span<std::int32_t>(numbers));
        // A number past NLAKES, or a centre lake below 1, would index the
        // per-lake arrays out of range when the connected lakes are levelled;
        // a later number below 1 ends the lakes of the system.
        for (int k = 1; k <= members; ++k) {
            const int lake = numbers[static_cast<std::size_t>(k - 1)];
            if (lake > l.n || (k == 1 && lake < 1)) {
                refuse_layout(s, input_place(p.unit),
                                  "(1X,/1X,'LAK3 -- CONNECTED LAKE SYSTEM',I4,', POSITION',I4,': LAKE NUMBER (',I6,"
                                  "') IS OUTSIDE 1 TO NLAKES (',I4,')')",
                                  system, k, lake, l.n);
            }
        }
        p.LAK3_MAX_SYSTEM_LAKES = std::max(p.LAK3_MAX_SYSTEM_LAKES, members);
        size(static_cast<std::size_t>(system)) = members;
        // Stored by position, with a stride of NLAKES: for 3 lakes, position 3 of system 2 goes to
        // (3 - 1) * 3 + 2 = 8.
        for (int k = 1; k <= members; ++k)
            lakes(static_cast<std::size_t>((k - 1) * l.n + system)) = numbers[static_cast<std::size_t>(k - 1)];
        // The first lake is the centre and has no sill, so sill k belongs to the lake at position
        // k + 1. A system of one lake still uses up this record, with no values to take from it.
        std::vector<float> sill(static_cast<std::size_t>(members - 1));
        lak3::read_record(s, p.unit, "SILL ELEVATION RECORD", "(100F10.2)", std::span<float>(sill));
        for (int k = 2; k <= members; ++k)
            check_input_value(s, p.unit, lak3_items::SILL_ELEVATION, sill[static_cast<std::size_t>(k - 2)],
                              "SILL ELEVATION OF LAKE " + std::to_string(numbers[static_cast<std::size_t>(k - 1)]) +
                                  " IN SYSTEM " + std::to_string(system));
        for (int k = 1; k < members; ++k)
            sills(static_cast<std::size_t>((k - 1) * l.n + system)) = sill[static_cast<std::size_t>(k - 1)];
        write_listing(s, "(/10X,'SYSTEM',I3,//2X,'NUMBER OF LAKES IN SYSTEM',I5,'  CENTER LAKE NUMBER',I5,"
                         "//1X,'SUBLAKE NUMBER',3X,'SILL ELEVATION',/)",
                      system, members, numbers[0]);
        for (int k = 2; k <= members; ++k)
            write_listing(s, "(8X,I2,8X,F10.2)", numbers[static_cast<std::size_t>(k - 1)],
                          sill[static_cast<std::size_t>(k - 2)]);
        // Counts a system only once both its records are stored, so a list that ends early leaves
        // the number actually read.
        read = system;
    }
    if (count >= 1) {
        p.LAK3_SYSTEM_COUNT = read;
        write_listing(s, "(/1X,'READ DATA FOR',I5,' LAKE SYSTEMS',/)", read);
    }
}

void read_configuration(Lake& l) {
    SharedData& s = l.s;
    Lak3Package& p = l.p;
    // Areas and tables are built by addition, so a new configuration in a later period would
    // otherwise add to the old one.
    for (float& v : l.real(p.LAK3_AREA)) v = 0.0f;
    if (p.form == 2006) {
        for (float& v : l.real(p.LAK3_STAGE_TABLE)) v = 0.0f;
        for (float& v : l.real(p.LAK3_AREA_TABLE)) v = 0.0f;
    }
    read_lake_ids(l);
    build_interface_list(l);
    // Has to precede the next two calls, which take their floors from the layer elevations checked
    // here.
    check_layer_elevations(l);
    set_lake_bottoms(l);
    if (s.NLAY > 1) write_stage_tables(l);
    const int nss = l.i.NSS;
    if (nss >= 1) {
        View<std::int32_t> in = l.integer(p.LAK3_INFLOW_SEGMENTS), out = l.integer(p.LAK3_OUTFLOW_SEGMENTS);
        // NSS may ask for more entries than the array holds, so the smaller count limits the
        // clearing.
        const std::size_t entries = std::min(in.size(), static_cast<std::size_t>(l.n) * static_cast<std::size_t>(nss));
        for (std::size_t e = 1; e <= entries; ++e) in(e) = out(e) = 0;
    }
    if (s.iunit(slots::SFR) < 1) p.LAK3_MAX_INFLOW_SEGMENTS = p.LAK3_MAX_OUTFLOW_SEGMENTS = 0;
    read_systems(l);
}

// ---------------------------------------------------------------- rates and volumes

void check_rates(const Lake& l, int lake, float precip, float evap, float runoff, float withdraw) {
    check_input_value(l.s, l.p.unit, lak3_items::PRECIP, precip, of_lake("PRECIP", lake));
    check_input_value(l.s, l.p.unit, lak3_items::EVAP, evap, of_lake("EVAP", lake));
    check_input_value(l.s, l.p.unit, lak3_items::RUNOFF, runoff, of_lake("RUNOFF", lake));
    check_input_value(l.s, l.p.unit, lak3_items::WITHDRAW, withdraw, of_lake("WITHDRAW", lake));
}

void read_rates(Lake& l) {
    SharedData& s = l.s;
    Lak3Package& p = l.p;
    // In period 1 the bounds came with the initial stages; only later steady periods carry them at
    // the end of this record.
    const bool bounds = s.ISS != 0 && s.KPER > 1;
    if (bounds) {
        write_listing(s, "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,"
                         "'SS MIN',3X,'SS MAX',/1X,90('-'))");
    } else {
        write_listing(s, "(/1X,'LAKE',7X,'PRECIP',5X,'EVAP',5X,'RUNOFF',3X,'WITHDRAW',3X,'BOTTOM',5X,'AREA',5X,"
                         "/1X,70('-'))");
    }
    for (int lake = 1; lake <= l.n; ++lake) {
        float& precip = l.lake_value(p.LAK3_PRECIP, lake);
        float& evap = l.lake_value(p.LAK3_EVAP, lake);
        // The formulation reads a negative runoff as a fraction of the rain on the lake: -0.1 with
        // a precipitation of 0.01 and an area of 5000 becomes an inflow of 5.
        float& runoff = l.lake_value(p.LAK3_RUNOFF, lake);
        float& withdraw = l.lake_value(p.LAK3_WITHDRAW, lake);
        const float bottom = l.lake_value(p.LAK3_BOTTOM, lake), area = l.lake_value(p.LAK3_AREA, lake);
        if (bounds) {
            float& low = l.lake_value(p.LAK3_SS_MIN, lake);
            float& high = l.lake_value(p.LAK3_SS_MAX, lake);
            lak3::read_record(s, p.unit, "LAKE RATES RECORD", "(6F10.4)", precip, evap, runoff, withdraw, low, high);
            check_rates(l, lake, precip, evap, runoff, withdraw);
            check_stage_bounds(l, lake, low, high);
            write_listing(s, "(1X,I3,4X,1P,3E10.3,1X,5E10.3)", lake, precip, evap, runoff, withdraw, bottom, area,
                          low, high);
        } else {
            lak3::read_record(s, p.unit, "LAKE RATES RECORD", "(6F10.4)", precip, evap, runoff, withdraw);
            check_rates(l, lake, precip, evap, runoff, withdraw);
            write_listing(s, "(1X,I3,4X,1P,3E10.3,1X,3E10.3)", lake, precip, evap, runoff, withdraw, bottom, area);
        }
    }
    write_listing(s, "(1X)");
}

// Sums the water standing over each bed at the initial stage. For stage 105 over floors of 100 and
// 103, each with an area of 200, that is 1000 + 400 = 1400. The formulation later takes
// LAK3_VOLUME as the volume a step starts from.
void compute_initial_volumes(Lake& l) {
    Lak3Package& p = l.p;
    for (float& v : l.real(l.i.LAK3_VOLUME)) v = 0.0f;
    for (RealSlice& a : p.LAK3_CUMULATIVE)
        for (float& v : l.real(a)) v = 0.0f;
    for (int e = 1; e <= p.LAK3_INTERFACE_COUNT; ++e) {
        // Type 6 entries stand for one vertical column each; counting the side entries as well
        // would add the same water again.
        if (p.entry(l.ws, 5, e) != 6) continue;
        const int lake = p.entry(l.ws, 4, e);
        const float floor = vertical_floor(l, e);
        const float stage = l.lake_value(l.i.LAK3_STAGE_INITIAL, lake);
        // A bed at or above the stage holds nothing, and without this test it would take volume
        // away.
        if (stage <= floor) continue;
        float& volume = l.lake_value(l.i.LAK3_VOLUME, lake);
        volume += (stage - floor) * l.area(p.entry(l.ws, 3, e), p.entry(l.ws, 2, e));
        // Rewritten with the running sum at each bed, so the last wet bed leaves the full volume.
        l.lake_value(p.LAK3_VOLUME_INITIAL, lake) = volume;
    }
}

void read_period(SharedData& s, Lak3Package& p) {
    // With no room for interfaces the package does not touch its file.
    if (p.MXLKND < 1) return;
    Lake l{{s, p}};
    if (s.KPER == 1) read_initial_stages(l);
    write_listing(s, "(//1X,'If any subsequent steady-state stress periods, min. and max. stages for each lake "
                     "will be read in Record 9a.',//)");
    lak3::read_record(s, p.unit, "PERIOD RECORD", "(3I10)", p.LAK3_CONFIG_FLAG, p.LAK3_RATES_FLAG,
                      p.LAK3_PRINT_FLAG);
    if (p.LAK3_CONFIG_FLAG < 0) {
        write_listing(s, "(//1X,'REUSING LAKE CONFIGURATION DATA FROM LAST STRESS PERIOD',/)");
    } else {
        // A count of zero makes LAK3_FORMULATE return at once, so a flag of 0 switches the lakes
        // off for the period, and no rates record is read. A positive flag builds the list again
        // from the start.
        p.LAK3_INTERFACE_COUNT = 0;
        if (p.LAK3_CONFIG_FLAG == 0) return;
        read_configuration(l);
    }
    if (p.LAK3_RATES_FLAG < 0) {
        write_listing(s, "('0','REUSING RECH,ET,WITHDRAWAL RATES FROM LAST STRESS PERIOD',/)");
        return;
    }
    read_rates(l);
    // Needs the stages read above and the interface list; later periods carry on from the volumes
    // the steps leave.
    if (s.KPER == 1) compute_initial_volumes(l);
}

}  // namespace

// Both entry points do the same work; p.form, not the function called, selects what differs
// between the forms.
void LAK3_READ_PERIOD(SharedData& s, Lak3Package& p) { read_period(s, p); }
void LAK3_99_READ_PERIOD(SharedData& s, Lak3Package& p) { read_period(s, p); }

}  // namespace pelorin
