LUP ROUGHNESS: 2 X 2 OVERLAND NODES OF 10 BY 10, BED 10, STILL POND AT 10.5,
NO BED LEAKANCE, OVER FIXED CELLS AT HEAD 0; SIX TRANSIENT STEPS OF 25
         1         2         2         1         4

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
     150.0         6       1.0        TR         0
