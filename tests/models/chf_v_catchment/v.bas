V-CATCHMENT WITH A CHANNEL REACH OF TEN SEGMENTS UNDER ITS MIDDLE COLUMN, 20 WIDE,
MANNING 0.15, SLOPE 0.02, BED 0.5 BELOW THE LAND SURFACE; FIXED CELLS AT HEAD 0 BENEATH
         1        10        17         2         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
    3000.0       300       1.0        TR         0
    3200.0       160       1.0        TR         0
