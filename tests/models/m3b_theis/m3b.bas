M3B RADIAL TRANSIENT FLOW TO A WELL (THEIS)
60 RINGS, NO FIXED HEADS, WELL OF 1000 IN RING 1
         1         1        60         1         4

         1         0
CONSTANT 1
    -999.0       0.0
CONSTANT 0.0
       1.0        40       1.2        TR         0
