#pragma once
// The table steps of the channel static input: water bodies, tabulated
// sections, the structure tables of the seven kinds and the direct links,
// with the checks that tie their numbers to the tables they name.
#include <string_view>

#include "basic/shared_data.hpp"
#include "channel/chf1.hpp"

namespace pelorin::chf1 {

void read_water_bodies(SharedData& s, ChannelPackage& p);
void read_sections(SharedData& s, ChannelPackage& p);
// Kinds 1 to 7 in the order of their numbers, then, with ISTRUCTR 1, the
// structure number of every segment.
void read_structures(SharedData& s, ChannelPackage& p);
// The link records (also without structure tables). Both ends of a link
// whose structure is a channel structure must be channel nodes.
void read_links(SharedData& s, ChannelPackage& p);
// The banks of the two sides of every channel-structure link raised to
// clear the bed and the land surface beneath, each raise with its warning.
void check_link_banks(SharedData& s, ChannelPackage& p);

// A property row of section type 3 or 4 (column 1) names a section or a
// water body in column 2; the number must be one of the tables, else it is
// refused at `place`, where the row was read.
void check_section_reference(const SharedData& s, const ChannelPackage& p, std::string_view place, const char* record,
                             int entry, double type_value, double number_value);
// Raises `bank` to max(bed + rill, land + land rill) when either is above
// it, the land and its rill height those of overland node `overland_node`;
// true when it was raised, with the bank before in `old_bank`.
bool raise_bank(SharedData& s, DoubleRef bank, double bed, double rill, int overland_node, double& old_bank);

}  // namespace pelorin::chf1
