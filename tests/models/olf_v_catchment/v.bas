V-CATCHMENT: TWO HILLSLOPES OF 800 BY 1000 (CROSS SLOPE 0.05, MANNING 0.015) AROUND A
MIDDLE COLUMN 20 WIDE (MANNING 0.15), SLOPE 0.02 ALONG IT; FIXED CELLS AT HEAD 0 BENEATH
         1        10        17         2         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
    2000.0       100      1.02        TR         0
   28000.0       700       1.0        TR         0
