#pragma once
// Concentration output at the end of a transport step: the listing prints
// and the binary layer records on CONC_SAVE_UNIT of the mobile and
// immobile-domain concentrations of a species, of its overland, channel and
// multi-node-well concentrations, of the immobile species and of the NAPL
// saturation, wherever the IOFLG columns 5 (print) and 6 (save) ask for
// them. Every value is written as a 4-byte real.
//
// IOFLG rows: 1..NLAY the layers, then one row for each domain present in
// the order overland, channel, multi-node wells. A layer is printed when its
// print flag is not 0 and saved when its save flag is above 0; a domain row
// is saved when its save flag is not 0.
#include <string>
#include <string_view>

#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// The 16-character record labels of a species: the layer labels are `stem`
// (8 characters) + "SPECI " + the species field ("n " for 1..9, "nn" for
// 10..35, "? " otherwise); the overland, channel and well labels are `stem`
// (9 characters) + the species word cut to four letters + " " + the field.
std::string tra1_species_field(int species);
std::string tra1_layer_label(std::string_view stem8, int species);
std::string tra1_domain_label(std::string_view stem9, int species);

// All output of one mobile species: with print switch 0 only the closing
// record "1".
void TRA1_OUTPUT(SharedData& s, TransportPackage& p, int species, int print_switch);
// Print and save passes over the layers of column `species` of a cell
// array with leading dimension `ld`.
void TRA1_SAVE_CONC(SharedData& s, DoubleView values, int ld, int species, std::string_view label);
// Print and save of the multi-node-well concentrations of one species.
void TRA1_SAVE_FWL5_CONC(SharedData& s, int species);
// Heading, layers and closing record of immobile species j of an array of
// leading dimension `ld`.
void TRA1_OUTPUT_IMMOBILE(SharedData& s, DoubleView values, int ld, int j, int print_switch);
// Print and save passes of the NAPL saturation (no closing record).
void TRA1_SAVE_NAPL(SharedData& s, DoubleView napl_saturation);

}  // namespace pelorin
