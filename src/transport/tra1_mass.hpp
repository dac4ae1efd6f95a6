#pragma once
// The total mass of every species in the subsurface at stress-period
// boundaries: the sum, the message at the start of a transient period, and
// the comparison at the start of a steady period with the mass kept at the
// end of the previous period.
//
// SPECIES_MASS_RECORD holds two 8-byte values per species: slot BCF the mass
// now (the transport step writes it), slot WEL the mass at the end of the
// previous stress period (the driver writes it at every period end).
#include "basic/shared_data.hpp"
#include "transport/tra1.hpp"

namespace pelorin {

// record(slot, species) of species 1..NSPECI.
DoubleView tra1_species_mass_record(SharedData& s, const TransportPackage& p);
// Sums the water, air, NAPL, sorbed and immobile-domain mass of every
// species over the active cells into `slot`.
void TRA1_SPECIES_MASS(SharedData& s, TransportPackage& p, int slot);
// The mass of every species at the start of a transient period.
void TRA1_PRINT_START_MASS(SharedData& s, TransportPackage& p);
// At the first step of a steady period after the first: the mass now, the
// mass at the end of the previous period and their difference.
void TRA1_PRINT_MASS_CHANGE(SharedData& s, TransportPackage& p);

}  // namespace pelorin
