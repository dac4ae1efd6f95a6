POND DRAIN: ONE OVERLAND NODE OF 10 BY 10, BED 10, PONDED TO 12, BED CONDUCTANCE 0.1
OVER ONE FIXED CELL AT HEAD 0; TEN TRANSIENT STEPS OF 10
         1         1         1         1         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
     100.0        10       1.0        TR         0
