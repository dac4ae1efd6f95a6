// The per-column rate arrays that the driver hands to the ET and recharge
// routines.
#include "driver/packages.hpp"
#include "utilities/not_built.hpp"

namespace pelorin {

View<float> rate_array(SharedData& s, Packages& pk, RateArray which) {
    switch (which) {
        case RateArray::RECHARGE_RATE: return pk.rsf4.RECH(s);
        case RateArray::EVT_RATE: return pk.evt1.EVTR(s);
        case RateArray::ETS_RATE: return pk.et2.ETSR(s);
        default: stop_not_available(s, "IPT1 RATE ARRAYS");
    }
}

}  // namespace pelorin
