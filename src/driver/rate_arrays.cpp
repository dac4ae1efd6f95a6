// The per-column rate arrays that the driver hands to the ET, recharge,
// land-use and interception routines.
#include "driver/packages.hpp"

namespace pelorin {

View<float> rate_array(SharedData& s, Packages& pk, RateArray which) {
    switch (which) {
        case RateArray::RECHARGE_RATE: return pk.rsf4.RECH(s);
        case RateArray::EVT_RATE: return pk.evt1.EVTR(s);
        case RateArray::ETS_RATE: return pk.et2.ETSR(s);
        case RateArray::IPT_PRECIPITATION: return pk.ipt1.IPT_PRECIPITATION(s);
        case RateArray::IPT_PET: return pk.ipt1.IPT_PET(s);
        case RateArray::IPT_ET_RATE: return pk.ipt1.IPT_PET_BELOW_CANOPY(s);
    }
    return {};
}

}  // namespace pelorin
