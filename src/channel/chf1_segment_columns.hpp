#pragma once
// The eleven columns of the segment property table SEGPROP (SharedData::
// SEGPROP, 8-byte, segment fastest). The two sides of each channel
// structure (ChannelPackage::STRCHNL) use the same columns.
namespace pelorin {

enum : int {
    CHF_SEG_SECTION_TYPE = 1,  // 0 trapezoid, 1 rectangle, 2 circular pipe, 3 tabulated section, 4 water body
    CHF_SEG_SIDE_SLOPE_1 = 2,  // type 3: the number of the tabulated section; type 4: of the water body
    CHF_SEG_SIDE_SLOPE_2 = 3,
    CHF_SEG_BOTTOM_WIDTH = 4,  // type 2: the pipe radius; type 3: the first perimeter of its section
    CHF_SEG_BED = 5,           // bed elevation less DATUM_ADJUSTMENT
    CHF_SEG_ROUGHNESS = 6,
    CHF_SEG_CONDUCTANCE = 7,   // bed leakance as read; after the static input a conductance factor
    CHF_SEG_BANK = 8,          // bank elevation less DATUM_ADJUSTMENT, raised by the bank check
    CHF_SEG_LENGTH = 9,
    CHF_SEG_RILL = 10,         // rill storage height, at least 1.0E-6
    CHF_SEG_OBSTRUCTION = 11,  // obstruction height, at least 1.0E-9
    CHF_SEG_COLUMNS = 11,
};

// Section types, column 1 truncated to an integer.
enum : int {
    CHF_SECTION_TRAPEZOID = 0,
    CHF_SECTION_RECTANGLE = 1,
    CHF_SECTION_PIPE = 2,
    CHF_SECTION_TABULATED = 3,
    CHF_SECTION_WATER_BODY = 4,
};

}  // namespace pelorin
